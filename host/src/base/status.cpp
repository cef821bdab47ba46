// Names of the status codes.
#include "arx/status.h"

#include "arx/rx.h"

const ACHAR* acadErrorStatusText(Acad::ErrorStatus status)
{
    switch (status) {
#define ARX_STATUS_NAME(name) \
    case Acad::name:          \
        return ARX_RX_WIDE(ARX_RX_STR(name));
        ARX_STATUS_NAME(eOk)
        ARX_STATUS_NAME(eNotImplementedYet)
        ARX_STATUS_NAME(eNotApplicable)
        ARX_STATUS_NAME(eInvalidInput)
        ARX_STATUS_NAME(eOutOfMemory)
        ARX_STATUS_NAME(eBufferTooSmall)
        ARX_STATUS_NAME(eInvalidOpenState)
        ARX_STATUS_NAME(eHandleExists)
        ARX_STATUS_NAME(eNullHandle)
        ARX_STATUS_NAME(eUnknownHandle)
        ARX_STATUS_NAME(eNullObjectPointer)
        ARX_STATUS_NAME(eNullObjectId)
        ARX_STATUS_NAME(eNullEntityPointer)
        ARX_STATUS_NAME(eIllegalEntityType)
        ARX_STATUS_NAME(eKeyNotFound)
        ARX_STATUS_NAME(eDuplicateKey)
        ARX_STATUS_NAME(eInvalidIndex)
        ARX_STATUS_NAME(eAlreadyInDb)
        ARX_STATUS_NAME(eInvalidExtents)
        ARX_STATUS_NAME(eInvalidKey)
        ARX_STATUS_NAME(eInvalidSymbolTableName)
        ARX_STATUS_NAME(eWrongObjectType)
        ARX_STATUS_NAME(eWrongDatabase)
        ARX_STATUS_NAME(eNotOpenForRead)
        ARX_STATUS_NAME(eNotOpenForWrite)
        ARX_STATUS_NAME(eNotThatKindOfClass)
        ARX_STATUS_NAME(eNoDatabase)
        ARX_STATUS_NAME(eNotInDatabase)
        ARX_STATUS_NAME(eWasErased)
        ARX_STATUS_NAME(eWasNotErased)
        ARX_STATUS_NAME(eWasOpenForRead)
        ARX_STATUS_NAME(eWasOpenForWrite)
        ARX_STATUS_NAME(eWasOpenForNotify)
        ARX_STATUS_NAME(eWasNotOpenForWrite)
        ARX_STATUS_NAME(eAtMaxReaders)
        ARX_STATUS_NAME(eNotAnEntity)
        ARX_STATUS_NAME(eHadMultipleReaders)
        ARX_STATUS_NAME(eDuplicateRecordName)
        ARX_STATUS_NAME(eCannotBeErasedByCaller)
        ARX_STATUS_NAME(eNotInBlock)
        ARX_STATUS_NAME(eLockViolation)
        ARX_STATUS_NAME(eLockConflict)
        ARX_STATUS_NAME(eNoDocument)
        ARX_STATUS_NAME(eNotFromThisDocument)
        ARX_STATUS_NAME(eInvalidContext)
        ARX_STATUS_NAME(eCannotScaleNonUniformly)
        ARX_STATUS_NAME(eDegenerateGeometry)
        ARX_STATUS_NAME(eFileAccessErr)
        ARX_STATUS_NAME(eFileNotFound)
        ARX_STATUS_NAME(eInvalidDxfCode)
        ARX_STATUS_NAME(eBadDxfSequence)
        ARX_STATUS_NAME(eMissingDxfField)
        ARX_STATUS_NAME(eDwgRecoverFailed)
        ARX_STATUS_NAME(eEndOfFile)
        ARX_STATUS_NAME(eInvalidResBuf)
        ARX_STATUS_NAME(eInvalidFieldValue)
        ARX_STATUS_NAME(eInetBadPath)
        ARX_STATUS_NAME(eCreateFailed)
        ARX_STATUS_NAME(eNotAllowedForThisProxy)
#undef ARX_STATUS_NAME
    }
    return L"eUnknownStatus";
}
