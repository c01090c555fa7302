#pragma once

#include <QMutex>
#include <QSettings>
#include <QString>
#include <QStringList>

// The shipped device table and skin colours, usersetting/Config.ini beside the
// executable. Read only; safe to read from any thread.
class ConfigIni
{
public:
    static ConfigIni *Instance();
    // Tests point the process-wide store at a device table of their own; null
    // goes back to the shipped file.
    static void ReplaceInstance(ConfigIni *store);
    // A store over another file; the application uses Instance() only.
    explicit ConfigIni(const QString &path);

    QString ReadValue(const QString &group, const QString &key);
    QStringList ReadList(const QString &group, const QString &key);
    // The names of the file's groups.
    QStringList Groups();

    // The keys whose values are stored as Base64 text, in whatever group.
    static bool IsEncodedKey(const QString &key);
    static QString Decode(const QString &stored);

    QString filePath() const { return m_path; }

private:
    QString m_path;
    QSettings m_settings;
    QMutex m_readMutex; // one QSettings object must not be read from two threads at once
};

// Convenience readers shared by many pages.
namespace ConfigTable
{
// "Drive" + (driveIndex + 1).
QString driveGroup(int driveIndex);
// An "r,g,b" colour key of [Option] as "rgb(r,g,b)"; a list of fewer than three items
// falls back to white instead of reading past the list.
QString optionColor(const QString &key);
int readInt(const QString &group, const QString &key);
} // namespace ConfigTable
