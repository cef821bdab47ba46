// The recently used drawings of the File menu, kept in the desktop's
// settings file between runs.
//
// Newest first, at most kMost, each path once. Every change is written at
// once, over what the file holds then, so two windows of the host lose
// neither's drawings and a crash loses none. The paths are kept as Qt keeps
// strings in an INI file: UTF-8, so Chinese names come back as they went in.
#pragma once

#include <QString>
#include <QStringList>

namespace arx::desktop {

class RecentDrawings {
public:
    static constexpr int kMost = 8;

    // `settingsFile` empty: nothing is kept (no home folder).
    explicit RecentDrawings(QString settingsFile);

    // Newest first, as last read or written.
    const QStringList& paths() const { return m_paths; }
    // Puts `path` first (taking it from further down if it is there).
    void add(const QString& path);
    void remove(const QString& path);
    void clear();
    // Reads the list again (another window of the host may have changed it).
    void load();

private:
    void store() const;

    QString m_file;
    QStringList m_paths;
};

} // namespace arx::desktop
