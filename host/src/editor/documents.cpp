// Documents, their locks, the working database, and the write-access check
// that makes an unlocked document refuse writes.
#include "editor/editorsys.h"

#include <algorithm>
#include <cstdint>
#include <typeinfo>

#include "arx/database.h"
#include "drawinglock.h"
#include "internal.h"
#include "win/winsys.h"

namespace arx::editor {

namespace {

// Keeps the open documents, their lock stacks, the current document and the working database in
// one static record, which the platform's document classes read and change. Public document
// pointers are looked up in the list by address, so one for a closed document gives an error or an
// empty result instead of being followed. A change of current document goes through makeCurrent()
// and then announceCurrent(). Reactors may close or switch documents while being told, so code
// that goes on after a notification checks the state again.
class Document : public AcApDocument {
public:
    std::unique_ptr<AcDbDatabase> db;
    std::wstring path;
    std::wstring title;
    std::vector<AcAp::DocLockMode> locks; // innermost last
    std::uint64_t lastCurrent = 0;        // when it last became current
    ~Document() override = default;
};

// The list owns the documents; current, working and the reactors are plain pointers. working can
// differ from the current document's database after setWorkingDatabase().
struct Documents {
    std::vector<std::unique_ptr<Document>> list;
    Document* current = nullptr;
    AcDbDatabase* working = nullptr;
    int untitled = 0;
    std::uint64_t clock = 0; // counts the changes of the current document
    Acad::ErrorStatus refusal = Acad::eOk;
    std::vector<AcApDocManagerReactor*> reactors; // in the order added
};

Documents& docs()
{
    static Documents d;
    return d;
}

// Compares addresses without reading through the argument, so a pointer to a closed document may
// be passed and gives null.
Document* asDocument(const AcApDocument* doc)
{
    for (auto& d : docs().list)
        if (d.get() == doc)
            return d.get();
    return nullptr;
}

std::wstring baseName(const std::wstring& path)
{
    // "/work/a.dwg" gives "a.dwg"; a path with no slash is returned whole.
    const auto slash = path.find_last_of(L'/');
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

// Tests bits, so a combined mode that includes one of these three also counts as writing.
bool isWriteMode(AcAp::DocLockMode mode) { return (mode & (AcAp::kWrite | AcAp::kXWrite | AcAp::kAutoWrite)) != 0; }

bool registered(AcApDocManagerReactor* reactor)
{
    const auto& r = docs().reactors;
    return std::find(r.begin(), r.end(), reactor) != r.end();
}

// Tells every reactor registered when the round starts and still registered
// when its turn comes, so one may remove itself or others while it is told.
template <typename Call>
void notify(Call call)
{
    // Loops over a copy because a reactor may add or remove entries during its call, which would
    // upset iteration over the real list. Reactors added meanwhile wait for the next round.
    const std::vector<AcApDocManagerReactor*> round = docs().reactors;
    for (AcApDocManagerReactor* r : round)
        if (registered(r))
            call(*r);
}

// Sets the current document and the working database; true when the
// current document changed.
bool makeCurrent(Document* doc)
{
    const bool changed = docs().current != doc;
    docs().current = doc;
    // Reset even when the document was already current, which undoes an earlier switch of the
    // working database.
    docs().working = doc ? doc->db.get() : nullptr;
    if (doc != nullptr)
        doc->lastCurrent = ++docs().clock;
    return changed;
}

// Tells the reactors that the document became current (and active).
void announceCurrent(Document* doc)
{
    if (doc == nullptr)
        return;
    notify([doc](AcApDocManagerReactor& r) { r.documentBecameCurrent(doc); });
    // A reactor may have made yet another document current meanwhile.
    if (docs().current == doc)
        notify([doc](AcApDocManagerReactor& r) { r.documentActivated(doc); });
}

} // namespace

// A database that belongs to no document may be written freely. Otherwise one write lock anywhere
// in the stack is enough, so a read lock taken on top of a write lock does not block writing.
Acad::ErrorStatus writeAccess(AcDbDatabase* database)
{
    Document* doc = asDocument(acDocManagerPtr()->document(database));
    if (doc == nullptr)
        return Acad::eOk;
    for (AcAp::DocLockMode m : doc->locks)
        if (isWriteMode(m))
            return Acad::eOk;
    return Acad::eLockViolation;
}

Acad::ErrorStatus lockForCommand(AcApDocument* doc)
{
    Document* d = asDocument(doc);
    if (d == nullptr)
        return Acad::eNoDocument;
    // Pushed directly, not through lockDocument(), so a status set with refuseLocks() does not
    // stop a command's own lock.
    d->locks.push_back(AcAp::kWrite);
    return Acad::eOk;
}

void unlockForCommand(AcApDocument* doc)
{
    // Tolerates a document that has gone or a stack already emptied, because closeAllDocuments()
    // can do both while a command runs.
    if (Document* d = asDocument(doc); d && !d->locks.empty())
        d->locks.pop_back();
}

AcApDocument* addDocument(std::unique_ptr<AcDbDatabase> database, const std::wstring& path)
{
    auto doc = std::make_unique<Document>();
    doc->db = std::move(database);
    doc->path = path;
    // The counter moves just for documents without a path: the first is Drawing1.dwg, the next
    // Drawing2.dwg.
    doc->title = path.empty() ? L"Drawing" + std::to_wstring(++docs().untitled) + L".dwg" : baseName(path);
    // Taken before the move below, which empties doc.
    Document* raw = doc.get();
    docs().list.push_back(std::move(doc));
    const bool changed = makeCurrent(raw);
    notify([raw](AcApDocManagerReactor& r) { r.documentCreated(raw); });
    // Told as current once the reactors know it exists.
    if (changed && docs().current == raw)
        announceCurrent(raw);
    return raw;
}

AcApDocument* newDocument() { return addDocument(std::make_unique<AcDbDatabase>(true, false), L""); }

Acad::ErrorStatus closeDocument(AcApDocument* doc)
{
    Document* d = asDocument(doc);
    if (d == nullptr)
        return Acad::eNoDocument;
    // While a command holds its lock on this document, the document cannot be closed from here.
    if (!d->locks.empty())
        return Acad::eLockConflict;
    notify([d](AcApDocManagerReactor& r) { r.documentToBeDestroyed(d); });
    // A reactor may have closed it already.
    if (asDocument(d) == nullptr)
        return Acad::eOk;
    auto& list = docs().list;
    auto it = std::find_if(list.begin(), list.end(), [d](auto& p) { return p.get() == d; });
    // Both answers must be taken before the erase, which destroys the document and its database.
    const bool wasCurrent = docs().current == d;
    const bool wasWorking = docs().working == d->db.get();
    releaseHolding(d); // its file's lock goes with it
    list.erase(it);
    if (wasCurrent || wasWorking) {
        // The person goes back to the drawing they used before this one.
        Document* next = nullptr;
        // Picks the highest stamp: of documents stamped 3 and 7, the one with 7. If the closed
        // document merely held the working database, this finds the document already current, so
        // the working database is repaired and nobody is told. With no document left, next stays
        // null.
        for (auto& other : list)
            if (next == nullptr || other->lastCurrent > next->lastCurrent)
                next = other.get();
        if (makeCurrent(next))
            announceCurrent(next);
    }
    return Acad::eOk;
}

std::vector<AcApDocument*> documents()
{
    // A separate list, so a caller may close documents while walking it.
    std::vector<AcApDocument*> out;
    for (auto& d : docs().list)
        out.push_back(d.get());
    return out;
}

void setDocumentPath(AcApDocument* doc, const std::wstring& path)
{
    if (Document* d = asDocument(doc)) {
        d->path = path;
        d->title = baseName(path);
    }
}

// The status stays in force for lockDocument() until eOk is passed.
void refuseLocks(Acad::ErrorStatus status) { docs().refusal = status; }

void dropReactorsOf(HINSTANCE instance)
{
    auto& r = docs().reactors;
    r.erase(std::remove_if(r.begin(), r.end(),
                           [instance](AcApDocManagerReactor* reactor) {
                               // typeid gives the type information of the object's real class,
                               // whose address shows which module defines it. It reads the object,
                               // so the reactors must still be alive and their module loaded.
                               return arx::win::instanceHolding(static_cast<const void*>(&typeid(*reactor)))
                                      == instance;
                           }),
            r.end());
}

void closeAllDocuments()
{
    // Walks a copy and checks each entry again, since a reactor may close documents while it is
    // told.
    for (AcApDocument* doc : documents())
        if (asDocument(doc) != nullptr)
            notify([doc](AcApDocManagerReactor& r) { r.documentToBeDestroyed(doc); });
    // Locks do not hold this up, unlike in closeDocument().
    for (auto& d : docs().list)
        d->locks.clear();
    docs().list.clear();
    releaseAllHoldings();
    // The result is ignored: reactors are not told that there is no current document any more.
    makeCurrent(nullptr);
    docs().untitled = 0;
}

} // namespace arx::editor

using namespace arx::editor;

AcDbDatabase* AcApDocument::database() const
{
    const Document* d = asDocument(this);
    return d ? d->db.get() : nullptr;
}

const ACHAR* AcApDocument::fileName() const
{
    const Document* d = asDocument(this);
    // The pointer is into the document's own string, so it lasts until the path changes or the
    // document closes.
    return d ? d->path.c_str() : L"";
}

const ACHAR* AcApDocument::docTitle() const
{
    const Document* d = asDocument(this);
    return d ? d->title.c_str() : L"";
}

AcAp::DocLockMode AcApDocument::lockMode(bool includeMyLocks) const
{
    (void)includeMyLocks;
    const Document* d = asDocument(this);
    if (d == nullptr || d->locks.empty())
        return AcAp::kNotLocked;
    // The strongest lock held wins.
    static const AcAp::DocLockMode order[] = {AcAp::kXWrite, AcAp::kWrite, AcAp::kProtectedAutoWrite, AcAp::kAutoWrite,
                                              AcAp::kRead};
    // The order of the array decides, not the order of locking: with kRead taken after kWrite the
    // answer is still kWrite. A held mode that is not in the array is reported as kNotLocked.
    for (AcAp::DocLockMode m : order)
        if (std::find(d->locks.begin(), d->locks.end(), m) != d->locks.end())
            return m;
    return AcAp::kNotLocked;
}

// Locks are not recorded by owner, so this is the same answer as lockMode().
AcAp::DocLockMode AcApDocument::myLockMode() const { return lockMode(true); }

// Looks at commands in the whole host, not just in this document.
bool AcApDocument::isQuiescent() const { return !commandRunning(); }

AcApDocument* AcApDocManager::curDocument() const { return docs().current; }
AcApDocument* AcApDocManager::mdiActiveDocument() const { return docs().current; }

AcApDocument* AcApDocManager::document(const AcDbDatabase* database) const
{
    if (database == nullptr)
        return nullptr;
    for (auto& d : docs().list)
        if (d->db.get() == database)
            return d.get();
    return nullptr;
}

int AcApDocManager::documentCount() const { return static_cast<int>(docs().list.size()); }

Acad::ErrorStatus AcApDocManager::lockDocument(AcApDocument* doc, AcAp::DocLockMode mode, const ACHAR* globalCmdName,
                                               const ACHAR* localCmdName, bool prompt)
{
    (void)globalCmdName;
    (void)localCmdName;
    (void)prompt;
    Document* d = asDocument(doc);
    if (d == nullptr)
        return Acad::eNoDocument;
    if (docs().refusal != Acad::eOk)
        return docs().refusal;
    if (mode == AcAp::kNone || mode == AcAp::kNotLocked)
        return Acad::eInvalidInput;
    // Locks stack up instead of replacing one another, so each successful call needs its own
    // unlockDocument().
    d->locks.push_back(mode);
    return Acad::eOk;
}

Acad::ErrorStatus AcApDocManager::unlockDocument(AcApDocument* doc)
{
    Document* d = asDocument(doc);
    if (d == nullptr)
        return Acad::eNoDocument;
    if (d->locks.empty())
        return Acad::eNotApplicable;
    // Removes the newest lock, whoever took it, so locks must be released in reverse order. With
    // kRead then kWrite held, one call leaves kRead and writeAccess() refuses again.
    d->locks.pop_back();
    return Acad::eOk;
}

Acad::ErrorStatus AcApDocManager::setCurDocument(AcApDocument* doc, AcAp::DocLockMode mode, bool activate)
{
    (void)activate;
    Document* d = asDocument(doc);
    if (d == nullptr)
        return Acad::eNoDocument;
    if (makeCurrent(d))
        announceCurrent(d);
    // Locking comes after the reactors are told, and lockDocument() looks the document up again in
    // case one of them closed it. If the lock fails, the document stays current.
    if (mode != AcAp::kNone)
        return lockDocument(doc, mode);
    return Acad::eOk;
}

Acad::ErrorStatus AcApDocManager::activateDocument(AcApDocument* doc, bool passScript)
{
    (void)passScript;
    return setCurDocument(doc);
}

void AcApDocManager::addReactor(AcApDocManagerReactor* reactor)
{
    // A second registration is ignored, so a reactor is told once per event.
    if (reactor != nullptr && !registered(reactor))
        docs().reactors.push_back(reactor);
}

void AcApDocManager::removeReactor(AcApDocManagerReactor* reactor)
{
    auto& r = docs().reactors;
    // This may be called during a notification: notify() then skips the removed reactor if its
    // turn has not come.
    r.erase(std::remove(r.begin(), r.end(), reactor), r.end());
}

AcApDocManager* acDocManagerPtr()
{
    static AcApDocManager manager;
    return &manager;
}

AcDbDatabase* AcDbHostApplicationServices::workingDatabase() const { return docs().working; }
// Leaves the current document as it is; the next makeCurrent() overwrites this choice.
void AcDbHostApplicationServices::setWorkingDatabase(AcDbDatabase* database) { docs().working = database; }

AcDbHostApplicationServices* acdbHostApplicationServices()
{
    static AcDbHostApplicationServices services;
    return &services;
}
