/*
 * Turns a JSON scenario file into start-up state: a folder for the firmware image search and a
 * failed-upgrade record in the firmware registry. The two entries are checked independently, so
 * one can take effect while the other is refused and the result is false.
 */
#include "core/app/StartupScenario.h"

#include "core/firmware/FirmwareImageSearch.h"
#include "core/firmware/FirmwareRegistry.h"
#include "io/BoundedFile.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

QString StartupScenario::fromEnvironment()
{
    return qEnvironmentVariable("VARNDEL_SIM_SCENARIO");
}

bool StartupScenario::apply(const QString &path)
{
    // Bounded as the device library reads the same file: a FIFO or a link to a device
    // named here must not hold up the start.
    const QJsonDocument doc = QJsonDocument::fromJson(BoundedFile::readOrEmpty(path, MaxFileBytes));
    // Empty or malformed content parses to a null document, so it ends here too, as does a
    // top-level array.
    if (!doc.isObject()) {
        qWarning() << "Simulation scenario" << path << "not usable";
        return false;
    }
    const QJsonObject scenario = doc.object();
    bool usable = true;

    if (scenario.contains(QLatin1String("firmware"))) {
        const QString folder = scenario.value(QLatin1String("firmware")).toString();
        const QString absolute = QFileInfo(path).dir().absoluteFilePath(folder);
        // An empty name would resolve to the scenario's own folder and pass the isDir test, hence
        // its separate check.
        if (folder.isEmpty() || !QFileInfo(absolute).isDir()) {
            qWarning() << "Simulation scenario" << path << ": no firmware folder" << absolute;
            usable = false;
        } else {
            FirmwareImageSearch::SetBinFolder(absolute);
        }
    }

    if (scenario.contains(QLatin1String("failedUpgrade"))) {
        const QStringList parts
            = scenario.value(QLatin1String("failedUpgrade")).toString().split(QLatin1Char(','));
        QList<int> numbers;
        for (const QString &part : parts) {
            bool ok = false;
            const int number = part.trimmed().toInt(&ok);
            if (!ok)
                break;
            numbers << number;
        }
        // Both counts matter: "1,2,x,4" has four parts but stops at two numbers, while "1,2,3,4,x"
        // yields four numbers from five parts.
        if (parts.size() != 4 || numbers.size() != 4) {
            qWarning() << "Simulation scenario" << path << ": failedUpgrade is not \"type,class,cid,mid\"";
            usable = false;
        } else {
            FirmwareRegistry::WriteUpdateFailInfo(numbers[0], numbers[1], numbers[2], numbers[3]);
        }
    }
    return usable;
}
