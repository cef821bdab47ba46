// The export document: the project's identity and two GeoJSON feature
// collections (planning boundaries, buildings and basements), built as a cJSON
// tree and printed compactly as UTF-8.
//
// The builders read the store and the outline entities; they never show
// anything. The export action decides when the document is built, where it is
// written and what the user is told.
#pragma once

#include <cjson/cJSON.h>

#include "arx/dbents.h"
#include "store/projectstore.h"

class AcDbDatabase;

// A new "PrjInfo" object {"reviewnum": code, "CensorPrjName": name}; the
// caller attaches or frees it. Null only when memory runs out.
cJSON* buildPrjInfo(const ProjectInfo& info);

// Attaches "RedLineInfo" to `root`: one feature per boundary, in list order.
// A boundary whose object no longer opens keeps its feature with an empty
// geometry; one of another kind than polyline or block reference is left out.
// Answers false (and attaches nothing) only when an outline cannot be
// written (its ring too long for an int, a position that is not finite) or
// memory runs out, also part way through a geometry.
bool buildRedLineInfo(const ProjectInfo& info, cJSON* root);

// Attaches "SubPrjInfo" to `root` from the store's building table: one feature
// per building that still opens, in row order (erased ones are left out).
// An empty building list attaches nothing and answers false, as does an
// outline that cannot be written or memory running out.
bool buildSubPrjInfo(AcDbDatabase* database, cJSON* root);

// The same from a building list already read from the store (the export
// action reads it once, for its check and for the document).
bool buildSubPrjInfo(const BoundaryItemArray& items, cJSON* root);

// Fills an empty geometry object with "type":"Polygon" and one ring made from
// the polyline's point ring, closed with the first position when the ring
// does not already end on it. The ring is held as one raw node whose text is
// what cJSON would print for the array of [x, y] positions. A polyline
// without a ring (fewer than two vertex entries) leaves the geometry empty
// and answers false; so does a ring too long for an int, one holding a
// position that is not finite, and memory running out (the geometry may then
// be half filled, and the builders above fail their collection).
bool fillPolygonGeometry(cJSON* geometry, const AcDbPolyline& polyline);

// Fills the geometry from the outline polyline of the block reference's
// definition, placed by the reference's block transform: the outline itself
// transformed where the polyline takes the transform, and otherwise (a
// reference that scales arcs unequally) the outline's ring made in the
// block's own units with each point transformed. Answers false and leaves
// the geometry empty when the definition holds no outline, and false also
// when the outline cannot be written or memory runs out.
bool fillBlockGeometry(cJSON* geometry, const AcDbBlockReference& reference);

// Adds `text` as a UTF-8 string member `key` to `object`. The whole text is
// converted, however long; characters that have no UTF-8 form (such as lone
// surrogate code points) come out as U+FFFD, so the member is always valid
// UTF-8. The key is not copied: it must outlive the object (the export's
// keys are literals). Answers false when memory runs out.
bool toUtf8Field(cJSON* object, const char* key, const wchar_t* text);

// Prints `root` (compact unless `formatted`) and writes it to `path` by the
// rules of writeBytesToFile. The compact text is written as it is printed,
// never held whole in memory, byte for byte what cJSON_PrintUnformatted
// gives (numbers by writeJsonNumber's rule). A tree that cannot be printed
// (a raw node without text, a node of no known type) answers false and
// touches no file.
bool writeDocumentFile(const wchar_t* path, const cJSON* root, bool formatted);

// Writes `length` bytes to `path`. The bytes go to a new file beside the
// target (`path` + ".part", or ".1.part" and on when a file of that name is
// already there, which is left alone), which replaces the target only once
// every byte has been written and the file closed without error; on any failure the target keeps what it
// held (or stays absent) and the new file is removed. Answers true only when
// the target holds exactly the bytes.
bool writeBytesToFile(const wchar_t* path, const char* bytes, size_t length);
