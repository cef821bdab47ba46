// Status codes that every host call answers, and their names as text.
//
// The host never throws across its interface: each call that can fail answers
// an Acad::ErrorStatus, eOk (0) meaning success. acadErrorStatusText turns a
// status into its name ("eOk", "eKeyNotFound", ...) for messages.
#pragma once

using ACHAR = wchar_t;

namespace Acad {

enum ErrorStatus : int {
    eOk = 0,
    eNotImplementedYet,
    eNotApplicable,
    eInvalidInput,
    eOutOfMemory,
    eBufferTooSmall,
    eInvalidOpenState,
    eHandleExists,
    eNullHandle,
    eUnknownHandle,
    eNullObjectPointer,
    eNullObjectId,
    eNullEntityPointer,
    eIllegalEntityType,
    eKeyNotFound,
    eDuplicateKey,
    eInvalidIndex,
    eAlreadyInDb,
    eInvalidExtents,
    eInvalidKey,
    eInvalidSymbolTableName,
    eWrongObjectType,
    eWrongDatabase,
    eNotOpenForRead,
    eNotOpenForWrite,
    eNotThatKindOfClass,
    eNoDatabase,
    eNotInDatabase,
    eWasErased,
    eWasNotErased,
    eWasOpenForRead,
    eWasOpenForWrite,
    eWasOpenForNotify,
    eWasNotOpenForWrite,
    eAtMaxReaders,
    eNotAnEntity,
    eHadMultipleReaders,
    eDuplicateRecordName,
    eCannotBeErasedByCaller,
    eNotInBlock,
    eLockViolation,
    eLockConflict,
    eNoDocument,
    eNotFromThisDocument,
    eInvalidContext,
    eCannotScaleNonUniformly,
    eDegenerateGeometry,
    eFileAccessErr,
    eFileNotFound,
    eInvalidDxfCode,
    eBadDxfSequence,
    eMissingDxfField,
    eDwgRecoverFailed,
    eEndOfFile,
    eInvalidResBuf,
    eInvalidFieldValue,
    eInetBadPath,
    eCreateFailed,
    eNotAllowedForThisProxy,
};

} // namespace Acad

// The status's own name ("eOk", "eLockViolation"); "eUnknownStatus" for a
// value outside the enumeration. The text is static: never free it.
const ACHAR* acadErrorStatusText(Acad::ErrorStatus status);
