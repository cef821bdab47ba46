// Everything of the host's drawing database, in one include.
//
//   status.h      Acad::ErrorStatus, acadErrorStatusText
//   heap.h        acHeapAlloc, acHeapFree
//   rx.h          AcRxObject, AcRxClass (desc, isA, cast)
//   ge.h          points, vectors, matrices, tolerance, acutDistance
//   extents.h     AcDbExtents
//   array.h       AcArray and the point arrays
//   dbid.h        AcDbHandle, AcDbObjectId, AcDb:: modes and enumerations
//   dbobject.h    AcDbObject, acdbOpenObject
//   database.h    AcDbDatabase
//   dictionary.h  AcDbDictionary
//   datatable.h   AcDbDataTable, AcDbDataCell
//   symtab.h      symbol tables and records (layers, blocks, views, viewports)
//   entity.h      AcDbEntity, generic entities and objects
//   dbents.h      lines, circles, arcs, polylines, texts, block references
#pragma once

#include "arx/array.h"
#include "arx/database.h"
#include "arx/datatable.h"
#include "arx/dbents.h"
#include "arx/dbid.h"
#include "arx/dbobject.h"
#include "arx/dictionary.h"
#include "arx/entity.h"
#include "arx/extents.h"
#include "arx/ge.h"
#include "arx/heap.h"
#include "arx/rx.h"
#include "arx/status.h"
#include "arx/symtab.h"
