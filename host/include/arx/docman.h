// Documents: the open drawings, the current one, the working database, and
// the document lock.
//
// Every open drawing is a document holding one database. The document
// manager names the current document; the host's application services name
// the working database, which follows the current document (and is what a
// command works on). An object of a document's database opens for write only
// while the document is locked for write (eLockViolation otherwise): the
// host locks the current document around each ordinary command, and code
// running in the application context (commands flagged ACRX_CMD_SESSION,
// posted window messages, modeless dialogs) locks it itself. Databases that
// belong to no document are not guarded.
#pragma once

#include "arx/status.h"

class AcDbDatabase;

namespace AcAp {

// Lock modes, as bits: a document's mode is the strongest lock held on it.
enum DocLockMode {
    kNone = 0x00,
    kAutoWrite = 0x01,
    kNotLocked = 0x02,
    kWrite = 0x04,
    kProtectedAutoWrite = 0x14,
    kRead = 0x20,
    kXWrite = 0x40,
};

} // namespace AcAp

class AcApDocument {
public:
    AcDbDatabase* database() const;
    // The drawing's full path; empty for a drawing never saved.
    const ACHAR* fileName() const;
    // The name shown on the drawing's tab ("Drawing1.dwg", "site.dxf").
    const ACHAR* docTitle() const;
    // The strongest lock held on the document (kNotLocked when none). The
    // host runs one application context, so every lock held is "mine" and
    // both calls answer the same.
    AcAp::DocLockMode lockMode(bool includeMyLocks = true) const;
    AcAp::DocLockMode myLockMode() const;
    // True when no command is running in the document.
    bool isQuiescent() const;

protected:
    AcApDocument() = default;
    virtual ~AcApDocument() = default;
};

// Told about the documents' comings and goings; register with
// AcApDocManager::addReactor. Each notification does nothing unless
// overridden.
class AcApDocManagerReactor {
public:
    virtual ~AcApDocManagerReactor() = default;
    // A drawing was opened or made and is now a document (already current).
    virtual void documentCreated(AcApDocument* doc) { (void)doc; }
    // The document is about to be closed; its database is still there. Also
    // sent for every document still open when the host shuts down.
    virtual void documentToBeDestroyed(AcApDocument* doc) { (void)doc; }
    // Another document became the current one (never sent for null).
    virtual void documentBecameCurrent(AcApDocument* doc) { (void)doc; }
    // The document the person looks at changed; sent right after
    // documentBecameCurrent, since here the two are always the same.
    virtual void documentActivated(AcApDocument* doc) { (void)doc; }

protected:
    AcApDocManagerReactor() = default;
};

class AcApDocManager {
public:
    // Reactors are told in the order they were added; one added twice is
    // told once. A reactor may remove itself (or another) while it is being
    // told: a removed reactor is not told again, not even later in the same
    // round. A reactor added during a round is told from the next round on.
    // Reactors of a module still registered when it is unloaded are dropped
    // before its code goes away.
    void addReactor(AcApDocManagerReactor* reactor);
    void removeReactor(AcApDocManagerReactor* reactor);

    // The document commands work on; null when no drawing is open.
    AcApDocument* curDocument() const;
    // The document the person is looking at (the same as curDocument here).
    AcApDocument* mdiActiveDocument() const;
    // The document whose database this is; null for a database of no document.
    AcApDocument* document(const AcDbDatabase* database) const;
    int documentCount() const;

    // Takes a lock on the document; locks nest and each needs its unlock.
    // eNoDocument for a null or closed document. The names and the prompt
    // flag are accepted for the platform's sake.
    Acad::ErrorStatus lockDocument(AcApDocument* doc, AcAp::DocLockMode mode = AcAp::kWrite,
                                   const ACHAR* globalCmdName = nullptr, const ACHAR* localCmdName = nullptr,
                                   bool prompt = true);
    // Releases the most recent lock taken on the document; eNotApplicable
    // when it holds none.
    Acad::ErrorStatus unlockDocument(AcApDocument* doc);
    // Makes the document current (and its database the working one).
    Acad::ErrorStatus setCurDocument(AcApDocument* doc, AcAp::DocLockMode mode = AcAp::kNone, bool activate = false);
    Acad::ErrorStatus activateDocument(AcApDocument* doc, bool passScript = false);
};

AcApDocManager* acDocManagerPtr();
#define acDocManager acDocManagerPtr()

class AcDbHostApplicationServices {
public:
    // The database commands work on: the current document's, or one set
    // with setWorkingDatabase since; null when no drawing is open.
    AcDbDatabase* workingDatabase() const;
    void setWorkingDatabase(AcDbDatabase* database);
};

AcDbHostApplicationServices* acdbHostApplicationServices();
