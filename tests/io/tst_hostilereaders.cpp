// Every reader of a file from outside, on a FIFO, a link to a FIFO, a link to
// /dev/zero and a sparse 4 GiB file in place of its file: each answers at once with its
// format's failure or fallback. A reader that opened or read such a file as it stands
// would block or spin until the test's time limit.
#include "HostileFiles.h"
#include "core/app/StartupScenario.h"
#include "core/codecs/SensorTable.h"
#include "core/devicelink/DeviceInfoFile.h"
#include "core/devicelink/SettingsFile.h"
#include "core/firmware/FirmwareImage.h"
#include "core/macro/MacroExportFile.h"
#include "core/macro/MacroFile.h"
#include "core/macro/MacroFolder.h"
#include "core/settings/LabelsFile.h"
#include "core/settings/LanguageLoader.h"
#include "core/settings/LevelFile.h"
#include "core/settings/PictureFile.h"
#include "hidusb/SimulationControl.h"
#include "widgets/common/PictureCache.h"

#include <QTemporaryDir>
#include <QTest>
#include <functional>

namespace
{
struct Reader {
    const char *name;
    // Where the reader looks for its file.
    std::function<QString(const QString &dir)> path;
    // True when the reader gave its format's failure or fallback.
    std::function<bool(const QString &path)> fails;
};

const QString CacheName = QStringLiteral("Device_CID17_MID01.bin");

QVector<Reader> readers()
{
    const auto inDir = [](const char *name) {
        return [name](const QString &dir) { return dir + QLatin1Char('/') + QLatin1String(name); };
    };
    return {
        { "device cache", [](const QString &) { return DeviceInfoFile::CachePath(CacheName); },
            [](const QString &) {
                FlashDataMap image;
                return !ReadDeviceInfoFile(CacheName, &image);
            } },
        { "settings import", inDir("import.cfg"),
            [](const QString &path) {
                FlashDataMap image;
                return SettingsFile::read(path, QStringLiteral("3395"), 8, &image) == SettingsFile::NotSettingsFile;
            } },
        { "language file", inDir("en.json"),
            [](const QString &path) {
                LanguageSectionTexts texts;
                LanguageLoader().ReadSectionTexts(path, &texts);
                return texts.isEmpty();
            } },
        { "Net.xml", inDir("Net.xml"),
            [](const QString &path) {
                CompanyInfo.clear();
                LabelsFile::Read(path);
                return CompanyInfo.isEmpty();
            } },
        { "driver_sensor.h", inDir("driver_sensor.h"),
            [](const QString &path) { return !SensorTable().load(path); } },
        { "Level.ini", inDir("Level.ini"), [](const QString &path) { return LevelFile::read(path) == 1; } },
        { "firmware image", inDir("image.bin"),
            [](const QString &path) {
                bool opened = true;
                const FirmwareImage image = FirmwareImage::FromFile(path, &opened);
                return !opened && !image.isValid();
            } },
        { "skin picture", inDir("picture.png"),
            [](const QString &path) {
                // Through the picture cache's loader thread too, which it waits for.
                PictureCache::instance().preload({ path });
                return PictureFile::read(path).isNull() && PictureCache::instance().pixmap(path).isNull();
            } },
        { "macro export", inDir("export.mcr"),
            [](const QString &path) {
                return MacroExportFile::importFile(path, QFileInfo(path).path())
                           .status == MacroExportFile::ImportStatus::Unreadable;
            } },
        { "macro file", [](const QString &dir) { return MacroFolder::filePath(QStringLiteral("m"), dir); },
            [](const QString &path) { return !MacroFile::load(QStringLiteral("m"), QFileInfo(path).path()); } },
        { "start-up scenario", inDir("scenario.json"),
            [](const QString &path) { return !StartupScenario::apply(path); } },
        { "simulated flash", [](const QString &) { return SimulationControl::flashFolder() + "mouse1.flash"; },
            [](const QString &) {
                // A mouse whose flash file is refused keeps the factory settings.
                SimulationControl::loadDefaultScenario();
                FlashDataMap image;
                return SimulationControl::storedImage("mouse1", &image);
            } },
    };
}
} // namespace

class TestHostileReaders : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

private slots:
    void readersRefuseHostileFiles_data()
    {
        QTest::addColumn<int>("reader");
        QTest::addColumn<int>("kind");
        const QVector<Reader> all = readers();
        for (int r = 0; r < all.size(); ++r) {
            for (const HostileFiles::Kind kind : HostileFiles::all())
                QTest::addRow("%s, %s", all[r].name, HostileFiles::name(kind)) << r << int(kind);
        }
    }
    void readersRefuseHostileFiles()
    {
        QFETCH(int, reader);
        QFETCH(int, kind);
        const Reader r = readers().at(reader);
        const QString path = r.path(dir.path());
        QVERIFY2(HostileFiles::make(path, HostileFiles::Kind(kind)), qPrintable(path));
        QVERIFY(r.fails(path));
        QFile::remove(path);
    }
};

QTEST_MAIN(TestHostileReaders)
#include "tst_hostilereaders.moc"
