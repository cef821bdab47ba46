// Opening drawing files as documents and saving documents to files, and
// the advisory locks that keep a drawing to one process while locks are in
// use.
#include "editor/editorsys.h"

#include "arx/database.h"
#include "base/tr.h"
#include "base/utf8.h"
#include "db/access.h"
#include "drawinglock.h"
#include "dxf/dxf.h"

namespace arx::editor {

namespace {

bool gLocksInUse = false;

// What the person is told about drawings other processes hold.
namespace texts {

std::wstring openedReadOnly(const std::wstring& title, int holder)
{
    return arx::tr(L"%1 is open in process %2; opened read-only.", {title, std::to_wstring(holder)});
}

std::wstring notSavedReadOnly(const std::wstring& title, int holder)
{
    return arx::tr(L"%1 was opened read-only, as process %2 held it; save it under another name (Save As).",
                   {title, std::to_wstring(holder)});
}

std::wstring targetHeld(const std::wstring& path, int holder)
{
    return arx::tr(L"cannot save '%1': it is open in process %2", {path, std::to_wstring(holder)});
}

std::wstring lockTaken(const std::wstring& title, int holder)
{
    return arx::tr(L"The lock on %1 was taken by process %2; the drawing is read-only now.",
                   {title, std::to_wstring(holder)});
}

} // namespace texts

std::filesystem::path fileOf(const std::wstring& path) { return std::filesystem::path(arx::toUtf8(path)); }

// Why a drawing file could not be read, in the person's language where the
// file itself is the trouble; what is wrong inside a damaged drawing is the
// DXF reader's diagnostic and stays as it wrote it.
std::wstring openFailure(const DxfReadResult& read, const std::filesystem::path& file)
{
    const std::wstring shown = arx::fromUtf8(file.native());
    switch (read.errorCode) {
    case DxfErrorCode::NoSuchFile: return arx::tr(L"no such file: '%1'", {shown});
    case DxfErrorCode::CannotRead: return arx::tr(L"cannot read '%1'", {shown});
    case DxfErrorCode::IsAFolder: return arx::tr(L"'%1' is a folder, not a drawing", {shown});
    case DxfErrorCode::NotARegularFile: return arx::tr(L"'%1' is not a regular file, not a drawing", {shown});
    default: break;
    }
    return read.errorText.empty() ? std::wstring(acadErrorStatusText(read.status)) : read.errorText;
}

} // namespace

void useDrawingLocks(bool on)
{
    gLocksInUse = on;
    if (!on)
        releaseAllHoldings();
}

bool drawingLocksInUse() { return gLocksInUse; }

int drawingHolder(const AcApDocument* doc) { return holderOf(doc); }

std::wstring readOnlyNotice(const AcApDocument* doc)
{
    const int holder = holderOf(doc);
    return holder == 0 ? std::wstring() : texts::openedReadOnly(doc->docTitle(), holder);
}

std::vector<AcApDocument*> keepDrawingLocks()
{
    std::vector<AcApDocument*> lost;
    for (AcApDocument* doc : documents()) {
        const Held held = heldBy(doc);
        if (!held)
            continue;
        const int holder = held->retake();
        if (holder <= 0)
            continue; // held again, or not lockable now: kept as it is
        setHolding(doc, nullptr, holder);
        print(L"\n" + texts::lockTaken(doc->docTitle(), holder) + L"\n");
        lost.push_back(doc);
    }
    return lost;
}

Acad::ErrorStatus openDrawing(const std::wstring& path, std::wstring& why)
{
    const std::filesystem::path file = fileOf(path);
    // Locked before it is read, and read through the locked descriptor:
    // reading through a descriptor of its own and closing it would drop
    // the lock.
    const LockAttempt attempt = gLocksInUse ? lockFile(file) : LockAttempt{};
    DxfReadResult read = attempt.held ? readDxfDescriptor(attempt.held->fd(), file) : readDxfFile(file);
    if (read.database == nullptr) {
        why = openFailure(read, file);
        return read.status == Acad::eOk ? Acad::eFileAccessErr : read.status;
    }
    for (const arx::DxfReadWarning& w : read.warnings)
        print(L"\n" + w.text);
    AcApDocument* doc = addDocument(std::move(read.database), path);
    setHolding(doc, attempt.held, attempt.holder);
    print(L"\n" + arx::tr(L"Opened %1.", {doc->docTitle()}) + L"\n");
    if (attempt.holder != 0)
        print(readOnlyNotice(doc) + L"\n");
    return Acad::eOk;
}

namespace {

// Saves through the file operations that keep this process's locks, and
// hands the document the lock on the file the save leaves at `file`.
Acad::ErrorStatus saveHolding(AcApDocument* doc, const std::filesystem::path& file, std::wstring& error)
{
    FileReplaceIo* const previous = setDxfSaveIo(nullptr);
    HoldingIo io(previous);
    setDxfSaveIo(&io);
    const Acad::ErrorStatus es = saveDxfFile(doc->database(), file, &error);
    setDxfSaveIo(previous);
    if (es == Acad::eOk)
        setHolding(doc, io.lockAt(file), 0); // the old file's lock goes with the last owner
    return es;
}

} // namespace

Acad::ErrorStatus saveDrawing(AcApDocument* doc, const std::wstring& path, std::wstring& why)
{
    if (doc == nullptr) {
        why = arx::tr(L"no drawing is open");
        return Acad::eNoDocument;
    }
    const std::wstring target = path.empty() ? std::wstring(doc->fileName()) : path;
    if (target.empty()) {
        why = arx::tr(L"the drawing has no file yet; use saveas");
        return Acad::eInvalidInput;
    }
    const std::filesystem::path file = fileOf(target);
    std::wstring error;
    Acad::ErrorStatus es = Acad::eOk;
    if (gLocksInUse) {
        // A read-only document is not saved over its file, even once the
        // other process has let go: that process may have saved the file
        // meanwhile, and this copy would undo its work.
        const bool own = target == doc->fileName();
        if (own && holderOf(doc) != 0) {
            why = texts::notSavedReadOnly(doc->docTitle(), holderOf(doc));
            return Acad::eLockConflict;
        }
        // The target held for the save: the document's own lock, or taken
        // now (another document of this process may hold it too). Another
        // process's file is not written over.
        const LockAttempt attempt = lockFile(file);
        if (attempt.holder != 0 && own) {
            // Its lock was taken from it since the last look: read-only now.
            setHolding(doc, nullptr, attempt.holder);
            why = texts::notSavedReadOnly(doc->docTitle(), attempt.holder);
            return Acad::eLockConflict;
        }
        if (attempt.holder != 0) {
            why = texts::targetHeld(target, attempt.holder);
            return Acad::eLockConflict;
        }
        es = saveHolding(doc, file, error);
    } else {
        es = saveDxfFile(doc->database(), file, &error);
    }
    if (es != Acad::eOk) {
        why = error.empty() ? std::wstring(acadErrorStatusText(es)) : error;
        return es;
    }
    arx::db::DatabaseAccess::setSaved(*doc->database());
    setDocumentPath(doc, target);
    print(L"\n" + arx::tr(L"Saved %1.", {doc->docTitle()}) + L"\n");
    if (!error.empty())
        print(arx::tr(L"Warning: %1", {error}) + L"\n"); // saved, but no backup was kept
    return Acad::eOk;
}

} // namespace arx::editor
