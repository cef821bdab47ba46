// The recently used drawings, read from and written to the desktop's
// settings file.
#include "desktop/recentdrawings.h"

#include <QSettings>
#include <utility>

namespace arx::desktop {

namespace {

// Keeps a list of paths, newest first, without repeats and at most kMost long, in an INI file. add
// and remove load the stored list before changing it, so that entries written meanwhile by another
// user of the file survive the store.
const char kKey[] = "recent/drawings";

} // namespace

RecentDrawings::RecentDrawings(QString settingsFile) : m_file(std::move(settingsFile)) { load(); }

void RecentDrawings::load()
{
    m_paths.clear();
    // Without a file nothing outlasts a load, so add leaves just its own path.
    if (m_file.isEmpty())
        return;
    const QSettings settings(m_file, QSettings::IniFormat);
    for (const QString& path : settings.value(QString::fromLatin1(kKey)).toStringList())
        if (!path.isEmpty() && !m_paths.contains(path) && m_paths.size() < kMost)
            m_paths << path;
}

void RecentDrawings::store() const
{
    if (m_file.isEmpty())
        return;
    QSettings settings(m_file, QSettings::IniFormat);
    settings.setValue(QString::fromLatin1(kKey), m_paths);
}

void RecentDrawings::add(const QString& path)
{
    if (path.isEmpty())
        return;
    load();
    // Taken out first, so that a known path moves to the front.
    m_paths.removeAll(path);
    m_paths.prepend(path);
    while (m_paths.size() > kMost)
        m_paths.removeLast();
    store();
}

void RecentDrawings::remove(const QString& path)
{
    load();
    m_paths.removeAll(path);
    store();
}

void RecentDrawings::clear()
{
    m_paths.clear();
    store();
}

} // namespace arx::desktop
