/*
 * Runs two independent checks against the build's output folder. The language check reads three
 * JSON files, flattens each into a map from path to text, and compares the maps key by key. The
 * picture check starts the real main window on the simulated default scenario, collects the style
 * sheets of its widgets and looks up the files they name on disk.
 */
#include "widgets/shell/DialogMain.h"

#include "WaitUntil.h"
#include "core/hub/Globals.h"
#include "core/hub/PostMsg.h"
#include "hidusb/SimulationControl.h"
#include "widgets/firmware/FormSetting.h"
#include "widgets/firmware/UpDateRepair.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>

namespace
{
// A file that is missing or does not parse gives an empty object, which shows up later as a failed
// size or key comparison.
QJsonObject load(const QString &name)
{
    QFile file(QCoreApplication::applicationDirPath() + "/Language/" + name);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// "part/section/key" -> text, for every string in the file.
void flatten(const QJsonObject &object, const QString &prefix, QMap<QString, QString> &out)
{
    // Values that are neither objects nor strings, such as arrays and numbers, are skipped, so the
    // comparison does not cover them.
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QString path = prefix.isEmpty() ? it.key() : prefix + '/' + it.key();
        if (it->isObject())
            flatten(it->toObject(), path, out);
        else if (it->isString())
            out.insert(path, it->toString());
    }
}
} // namespace

// What ships beside the executable: complete languages and every picture the
// windows name.
class TestShippedFiles : public QObject
{
    Q_OBJECT
private slots:
    void languagesAreComplete()
    {
        QMap<QString, QString> en, cn, tw;
        flatten(load("en.json"), QString(), en);
        flatten(load("zh-CN.json"), QString(), cn);
        flatten(load("zh-TW.json"), QString(), tw);
        QVERIFY(en.size() > 20);
        // QMap returns its keys sorted, so the order of entries in the files does not matter,
        // while a missing or extra key fails.
        QCOMPARE(cn.keys(), en.keys());
        QCOMPARE(tw.keys(), en.keys());
        const QRegularExpression han("[\\x{4E00}-\\x{9FFF}]");
        int sameInBoth = 0;
        for (const QString &key : en.keys()) {
            QVERIFY2(!en[key].isEmpty() && !cn[key].isEmpty() && !tw[key].isEmpty(), qPrintable(key));
            // A Chinese text holds Chinese, unless it is a name or unit like "DPI".
            if (en[key] != cn[key])
                QVERIFY2(cn[key].contains(han), qPrintable("zh-CN " + key));
            if (en[key] != tw[key])
                QVERIFY2(tw[key].contains(han), qPrintable("zh-TW " + key));
            // Texts without Han characters, such as a shared unit name, do not count as copied.
            // With 41 keys the limit below is 20, so at most 19 may match.
            if (cn[key] == tw[key] && cn[key].contains(han))
                ++sameInBoth;
        }
        // Traditional Chinese is written in its own characters, not copied.
        QVERIFY2(sameInBoth < en.size() / 2, qPrintable(QString::number(sameInBoth)));
    }

    void everyPictureTheWindowsNameExists()
    {
        SimulationControl::loadDefaultScenario();
        DialogMain window(nullptr);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        WAIT_VERIFY2(
            window.findChild<QWidget *>("Dialog"), "the configuration window is built after the first paint");
        // An unquoted "url( a.png )" is captured with its trailing space, hence the trim below.
        const QRegularExpression url("url\\(\\s*\"?([^\")]+)\"?\\s*\\)");
        QStringList missing;
        int named = 0;
        // findChildren leaves out the window itself, so it is added separately.
        QList<QWidget *> widgets = window.findChildren<QWidget *>();
        widgets << &window;
        // The settings page's repair dialog has no parent.
        QVERIFY(repairDialog);
        widgets << repairDialog << repairDialog->findChildren<QWidget *>();
        for (const QWidget *w : widgets) {
            auto it = url.globalMatch(w->styleSheet());
            while (it.hasNext()) {
                const QString path = it.next().captured(1).trimmed();
                ++named;
                // Paths starting with a colon are Qt resources and are counted but not looked up;
                // a relative path is resolved against the working folder.
                if (!path.startsWith(':') && !QFileInfo::exists(path))
                    missing << w->objectName() + ": " + path;
            }
        }
        // Without this floor, a pattern that matched nothing would let the test pass with an empty
        // list.
        QVERIFY(named > 30);
        missing.removeDuplicates();
        QCOMPARE(missing, QStringList());
    }
};

QTEST_MAIN(TestShippedFiles)
#include "tst_shippedfiles.moc"
