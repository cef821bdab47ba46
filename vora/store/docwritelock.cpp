// DocWriteLock over the host's document manager.
#include "store/docwritelock.h"

#include "arx/docman.h"
#include "support/messages.h"

DocWriteLock::DocWriteLock(AcDbDatabase* database)
    : m_database(database), m_document(database != nullptr ? acDocManagerPtr()->document(database) : nullptr)
{}

DocWriteLock::~DocWriteLock() { unlock(); }

Acad::ErrorStatus DocWriteLock::lock()
{
    if (m_document == nullptr || m_locked)
        return Acad::eOk;
    if (m_document->myLockMode() & AcAp::kWrite)
        return Acad::eOk;
    const Acad::ErrorStatus es = acDocManagerPtr()->lockDocument(m_document, AcAp::kWrite, nullptr, nullptr, true);
    if (es != Acad::eOk) {
        reportStatusBox(es, nullptr);
        return es;
    }
    m_locked = true;
    return Acad::eOk;
}

void DocWriteLock::unlock()
{
    if (!m_locked)
        return;
    acDocManagerPtr()->unlockDocument(m_document);
    m_locked = false;
}
