// DocWriteLock: the scoped write lock on the document that owns a database,
// taken around every store write that runs outside a document command.
#pragma once

#include "arx/status.h"

class AcDbDatabase;
class AcApDocument;

class DocWriteLock {
public:
    // Finds the document that owns `database` (none for a database of no
    // open document, which needs no lock).
    explicit DocWriteLock(AcDbDatabase* database);
    // Releases the lock if this object took it.
    ~DocWriteLock();
    DocWriteLock(const DocWriteLock&) = delete;
    DocWriteLock& operator=(const DocWriteLock&) = delete;

    // Locks the document for write. eOk without taking anything when there is
    // no document or it is already write-locked by this application. A refusal
    // is shown in a message box and its status answered.
    Acad::ErrorStatus lock();
    // Releases the lock taken by lock(); nothing when none was taken. Safe to
    // call more than once.
    void unlock();

    AcDbDatabase* database() const { return m_database; }

private:
    AcDbDatabase* m_database;
    AcApDocument* m_document;
    bool m_locked = false;
};
