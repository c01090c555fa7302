/*
 * Reads and writes single settings through one shared object, which is created on first use and
 * keeps the path it was given then.
 */
#include "core/settings/MacroIni.h"

#include "core/platform/AppPaths.h"

#include <QMutex>
#include <QMutexLocker>

namespace
{
QMutex instanceMutex;
}

MacroIni *MacroIni::Instance()
{
    // Covers only the creation, so two threads asking first get the same object.
    QMutexLocker lock(&instanceMutex);
    static MacroIni *store = nullptr;
    if (!store)
        store = new MacroIni(AppDataDir() + QStringLiteral("/Macro.ini"), AppDataDir());
    return store;
}

MacroIni::MacroIni(const QString &path, const QString &root)
    : m_file(path, true, MaxFileBytes, root)
{
}

bool MacroIni::WriteValue(const QString &group, const QString &key, const QString &text)
{
    return m_file.update([&](IniText &ini) { ini.setText(group, key, text); });
}

QString MacroIni::ReadValue(const QString &group, const QString &key)
{
    return m_file.read().text(group, key);
}

int storedLanguageIndex()
{
    const int index
        = MacroIni::Instance()->ReadValue(QStringLiteral("Language"), QStringLiteral("Language")).toInt();
    // A missing value converts to 0, and a stored "7" is out of range and also gives 0.
    return index >= 0 && index <= 2 ? index : 0;
}
