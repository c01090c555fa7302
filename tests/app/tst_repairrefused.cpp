// The repair of a failed flash as the real executable meets a config folder that takes
// no write: started on an X server of its own on the repair scenario (a receiver left in
// boot mode, its failure on record), without root's override of file permissions, and
// used through clicks on the screen. The record a cut flash needs stands already, so the
// receiver is repaired, and the record the folder kept is told and stays in the file. A
// failed mouse's repair, whose receiver image needs a record of its own, is refused and
// says so: nothing is flashed, and the wrench, the record and the device stay as they
// were. With the folder writable the same clicks repair the device and the wrench goes.
#include "ChildRun.h"
#include "FileBytes.h"
#include "OwnXServer.h"
#include "ReadOnlyFolder.h"
#include "TextFit.h"
#include "WaitUntil.h"
#include "core/app/StartupScenario.h"
#include "core/platform/AppPaths.h"
#include "core/platform/Registry.h"
#include "core/settings/LanguageLoader.h"
#include "core/settings/LanguageTables.h"
#include "core/settings/PictureFile.h"
#include "ui_DialogChange.h"
#include "ui_DialogMain.h"
#include "ui_UpDateRepair.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <functional>
#include <memory>

namespace
{
const QString Scenario = QStringLiteral(VARNDEL_SCENARIO_DIR "/repair.json");

// How a run ends.
enum class Ending { Repaired, MouseLeft, Refused };

// The program as a user's program runs: without root's override of file permissions
// (CI runs as root), so a read-only folder refuses its writes. No shell stands between.
class UserProgram : public QProcess
{
public:
    ~UserProgram() override { killChild(*this); }

protected:
    // In the child, between fork and exec.
    void setupChildProcess() override { ReadOnlyFolder::dropOverridesForExec(); }
};

// The last line of the error output after `from` that starts with `prefix`, without it;
// empty when none.
QString lastLine(const QByteArray &errors, int from, const QByteArray &prefix)
{
    QString found;
    for (const QByteArray &line : errors.mid(from).split('\n')) {
        if (line.startsWith(prefix))
            found = QString::fromUtf8(line.mid(prefix.size()));
    }
    return found;
}

// The first line of the error output after `from` that starts with `prefix` and holds
// `part`, without the prefix; empty when none.
QString firstLineWith(const QByteArray &errors, int from, const QByteArray &prefix, const QString &part)
{
    for (const QByteArray &line : errors.mid(from).split('\n')) {
        if (line.startsWith(prefix) && QString::fromUtf8(line).contains(part))
            return QString::fromUtf8(line.mid(prefix.size()));
    }
    return QString();
}

// The progress values the dialog showed after `from`.
QStringList progressShown(const QByteArray &errors, int from)
{
    QStringList values;
    for (const QByteArray &line : errors.mid(from).split('\n')) {
        const int at = line.indexOf("(progress ");
        if (line.startsWith("shown: UpDateRepair:") && at >= 0)
            values << QString::fromUtf8(line.mid(at + 10, line.indexOf(')', at) - at - 10));
    }
    values.removeDuplicates();
    return values;
}
} // namespace

class TestRepairRefused : public QObject
{
    Q_OBJECT

    // Places in the top window, from the forms: the device list fills it, and the repair
    // dialog stands centred over the list.
    QSize topSize;
    QRect wrenchAt; // the device list's repair button
    QPoint updateAt; // the repair dialog's start button, beside Cancel
    QPoint cancelAt;
    QPoint resultAt; // the start button alone after a run, centred, as OK
    QSize repairSize; // the repair dialog's form
    QImage wrenchPicture;
    // The firmware key's path below the config home, and its bytes holding the
    // scenario's failure record as start-up writes it.
    QString keyPath;
    QByteArray keyWithRecord;
    // A scenario of a failed mouse asleep behind its receiver, the mouse in boot mode,
    // and the key holding its record.
    QTemporaryDir ownScenarios;
    QString mouseScenario;
    QByteArray keyWithMouseRecord;

    QString readyText;
    QString refusedText;
    QString keptText;
    QString successText;
    QString okText;

    // Whether the wrench's picture is on the screen at the repair button's place: its
    // opaque pixels, nearly all (a focus frame may cross a few).
    bool wrenchShown(const OwnXServer &server, const QRect &wrench) const
    {
        const QImage shot = server.grab(wrench);
        if (shot.size() != wrenchPicture.size())
            return false;
        int opaque = 0;
        int same = 0;
        for (int y = 0; y < shot.height(); ++y) {
            for (int x = 0; x < shot.width(); ++x) {
                const QRgb own = wrenchPicture.pixel(x, y);
                if (qAlpha(own) != 255)
                    continue;
                ++opaque;
                const QRgb drawn = shot.pixel(x, y);
                same += qAbs(qRed(own) - qRed(drawn)) <= 2 && qAbs(qGreen(own) - qGreen(drawn)) <= 2
                    && qAbs(qBlue(own) - qBlue(drawn)) <= 2;
            }
        }
        return opaque > 0 && same * 10 >= opaque * 9;
    }

    // One run of the program on a scenario whose record the key holds; the error, or an
    // empty string.
    QString repairWith(const QString &scenario, const QByteArray &keyBytes, bool readOnly, Ending ending)
    {
        QTemporaryDir home;
        const QString key = home.path() + "/config/" + keyPath;
        const QString keyFolder = QFileInfo(key).path();
        if (!FileBytes::put(key, keyBytes))
            return "the record could not be put in place";
        std::unique_ptr<ReadOnlyFolder> folderReadOnly;
        if (readOnly) {
            folderReadOnly = std::make_unique<ReadOnlyFolder>(keyFolder);
            if (!folderReadOnly->holds())
                return "the key's folder could not be made read-only";
        }
        const OwnXServer server;
        if (server.display.isEmpty())
            return "the X server did not start";
        UserProgram app;
        QProcessEnvironment env = server.programEnvironment(home.path());
        env.insert("VARNDEL_SIM_SCENARIO", scenario);
        app.setProcessEnvironment(env);
        QByteArray errors;
        QObject::connect(
            &app, &QProcess::readyReadStandardError, [&] { errors += app.readAllStandardError(); });
        const auto running = [&] { return app.state() == QProcess::Running; };
        const auto ended = [&] {
            // After a crash QProcess gives the signal as the exit code.
            return QString("the program ended (%1): %2")
                .arg(app.exitStatus() == QProcess::CrashExit
                        ? QString::fromLocal8Bit(::strsignal(app.exitCode()))
                        : QString("exit code %1").arg(app.exitCode()))
                .arg(QString::fromLocal8Bit(errors));
        };
        // What went wrong, unless the program ended first.
        const auto failed = [&](const QString &what) { return running() ? what : ended(); };
        // Whether the condition came while the program ran.
        const auto cameWithin = [&](int ms, const std::function<bool()> &condition) {
            return WaitUntil::holds([&] { return condition() || !running(); }, ms) && running();
        };
        const auto shownSince = [&](int from) { return lastLine(errors, from, "shown: UpDateRepair:"); };
        const auto closedSince = [&](int from) { return errors.indexOf("closed: UpDateRepair", from) >= 0; };
        app.start(QCoreApplication::applicationDirPath() + "/VarndelDriver", QStringList());
        // Long: on a busy machine the other process can be held for seconds.
        if (!app.waitForStarted(30000))
            return "the program did not start";
        if (ReadOnlyFolder::overridesHeldBy(app.processId()))
            return "the program runs with the override of file permissions";

        // The top window stands where Qt placed it on the screen; the rest from there.
        QPoint corner;
        bool topShown = false;
        const auto findTop = [&] {
            for (const QRect &window : server.shownWindows()) {
                if (window.size() == topSize) {
                    corner = window.topLeft();
                    topShown = true;
                }
            }
            return topShown;
        };
        if (!cameWithin(30000, findTop))
            return failed("the top window never showed: " + QString::fromLocal8Bit(errors));
        const QRect wrench = wrenchAt.translated(corner);
        if (!cameWithin(30000, [&] { return wrenchShown(server, wrench); }))
            return failed("the repair button never showed its wrench: " + QString::fromLocal8Bit(errors));
        // The list shows: a click that brings no dialog is made again, a few seconds later
        // (one made while the dialog stands reaches nothing behind it).
        const auto openRepair = [&] {
            const int from = errors.size();
            QElapsedTimer opening;
            opening.start();
            while (!shownSince(from).contains(readyText) && running() && opening.elapsed() < 30000) {
                server.click(wrench.center());
                QElapsedTimer sinceClick;
                sinceClick.start();
                while (!shownSince(from).contains(readyText) && running() && sinceClick.elapsed() < 5000)
                    QTest::qWait(50);
            }
            return shownSince(from).contains(readyText);
        };
        if (!openRepair())
            return failed(
                "the wrench brought no repair dialog ready to update: " + QString::fromLocal8Bit(errors));

        const int started = errors.size();
        if (!server.click(corner + updateAt))
            return "the X server took no click";
        // A run's result is told with OK alone; the test waits for the ending it expects,
        // then reads whether an earlier one was reported.
        const QString okShown = "[" + okText + "]";
        const QString endingText = ending == Ending::Repaired ? successText
            : ending == Ending::Refused                       ? refusedText.section("%1", 0, 0)
                                                              : keptText.section("%1", 0, 0);
        if (!cameWithin(60000, [&] {
                const QString shown = shownSince(started);
                return shown.contains(okShown) && shown.contains(endingText);
            }))
            return failed(
                "Update brought no result, or another: " + QString::fromLocal8Bit(errors.mid(started)));
        const QString result = shownSince(started);
        // The ending is set whole before it is painted: the first report of it is its last.
        const QString firstResult = firstLineWith(errors, started, "shown: UpDateRepair:", okShown);
        if (firstResult != result)
            return "the ending was reported in two states:" + firstResult + " then:" + result;
        const QString folder = QDir::toNativeSeparators(keyFolder);
        if (ending == Ending::Repaired) {
            if (!result.contains(successText) || !result.endsWith("(progress 100)"))
                return "the repair did not succeed: " + result;
        } else {
            const QString told = ending == Ending::Refused ? refusedText : keptText;
            // The message is the dialog's last label, before its buttons.
            const int at = result.indexOf(told.section("%1", 0, 0));
            if (at < 0)
                return "the dialog did not tell the record's folder:" + result;
            const QString fault
                = folderNamedFault(result.mid(at, result.indexOf(" [", at) - at), told, folder);
            if (!fault.isEmpty())
                return "the dialog did not name the folder (" + fault + "):" + result;
            if (ending == Ending::Refused && progressShown(errors, started) != QStringList { "0" })
                return "a refused start showed progress " + progressShown(errors, started).join(", ");
            if (ending == Ending::MouseLeft && !result.endsWith("(progress 100)"))
                return "the repair did not end at 100: " + result;
        }

        // A line naming a long folder grows the dialog downwards, OK with it.
        int grown = 0;
        for (const QRect &window : server.shownWindows())
            if (window.width() == repairSize.width() && window.height() > repairSize.height())
                grown = window.height() - repairSize.height();
        const int answered = errors.size();
        if (!server.click(corner + resultAt + QPoint(0, grown)))
            return "the X server took no click";
        if (!cameWithin(20000, [&] { return closedSince(answered); }))
            return failed("OK did not close the dialog: " + QString::fromLocal8Bit(errors.mid(answered)));

        if (ending == Ending::Refused) {
            // The wrench stays, and the device still waits in boot mode under its record:
            // the dialog comes again, ready to update.
            if (!openRepair())
                return failed("after the refused start the wrench brought no repair dialog ready to update: "
                    + QString::fromLocal8Bit(errors.mid(answered)));
            if (!wrenchShown(server, wrench))
                return "the wrench went after the refused start";
            const int cancelled = errors.size();
            if (!server.click(corner + cancelAt))
                return "the X server took no click";
            if (!cameWithin(20000, [&] { return closedSince(cancelled); }))
                return failed(
                    "Cancel did not close the dialog: " + QString::fromLocal8Bit(errors.mid(cancelled)));
        } else if (!cameWithin(20000, [&] { return !wrenchShown(server, wrench); })) {
            return failed("the wrench stayed after the repair");
        }

        // A logout ends it as its close does.
        app.terminate();
        if (!childEnded(app, 30000))
            return "the program did not end on SIGTERM";
        if (app.exitStatus() != QProcess::NormalExit || app.exitCode() != 0)
            return ended();
        const QByteArray keyAfter = FileBytes::read(key);
        if (readOnly && keyAfter != keyBytes)
            return "the key file changed: " + QString::fromUtf8(keyAfter);
        if (!readOnly && keyAfter.contains("UpdateFailInfo"))
            return "the repair left its record: " + QString::fromUtf8(keyAfter);
        return QString();
    }

private slots:
    void initTestCase()
    {
        if (QStandardPaths::findExecutable("Xvfb").isEmpty())
            QSKIP("Xvfb is not installed");
        LanguageLoader().LoadLanguageTexts(AppDir() + QStringLiteral("/Language"));
        readyText = languageText(LanguageTables::home, "ReadyUpdate", 0);
        refusedText = languageText(LanguageTables::update, "DialogUpgradeRecordRefused", 0);
        // The receiver repaired under its record; the mouse's image, whose record the folder
        // could not take, is left, and the ending says so.
        keptText = languageText(LanguageTables::update, "DialogRepairRecordKeptMouseLeft", 0);
        successText = languageText(LanguageTables::update, "DialogUpgradeSuccess", 0);
        okText = languageText(LanguageTables::common, "OK", 0);
        QVERIFY(!readyText.isEmpty() && refusedText.contains("%1") && keptText.contains("%1")
            && !successText.isEmpty() && !okText.isEmpty());

        QDialog top;
        Ui::DialogMain topForm;
        topForm.setupUi(&top);
        QWidget list;
        Ui::DialogChange listForm;
        listForm.setupUi(&list);
        QDialog repair;
        Ui::UpDateRepair repairForm;
        repairForm.setupUi(&repair);
        topSize = top.size();
        const QPoint listCorner = topForm.stackedWidgetMain->mapTo(&top, QPoint());
        wrenchAt = QRect(listCorner + listForm.Repair->mapTo(&list, QPoint()), listForm.Repair->size());
        const QPoint dialogCorner
            = listCorner + QPoint((list.width() - repair.width()) / 2, (list.height() - repair.height()) / 2);
        const auto centreOf
            = [&](QWidget *button) { return dialogCorner + button->mapTo(&repair, button->rect().center()); };
        updateAt = centreOf(repairForm.NewHong_2);
        cancelAt = centreOf(repairForm.NewHong);
        resultAt = QPoint(centreOf(repairForm.AutoRepair).x(), updateAt.y());
        repairSize = repair.size();
        wrenchPicture = QImage(PictureFile::skinFolder() + "/DialogChange/Repair.png")
                            .convertToFormat(QImage::Format_ARGB32);
        QVERIFY2(wrenchPicture.size() == wrenchAt.size(), "the wrench's picture is not the button's size");

        // The records as start-up writes them from the scenarios, here in the test's own
        // folders. The failed mouse's repair flashes its receiver first, then the mouse.
        QVERIFY(ownScenarios.isValid());
        mouseScenario = ownScenarios.filePath("failed-mouse.json");
        const QByteArray failedMouse = "{ \"firmware\": \""
            + QFileInfo(Scenario).dir().absoluteFilePath("firmware").toUtf8()
            + "\", \"failedUpgrade\": \"210,4,23,4\","
              " \"mice\": [ { \"id\": \"asleep\", \"drive\": 1, \"online\": false } ],"
              " \"devices\": [ { \"kind\": \"receiver\", \"mouse\": \"asleep\", \"class\": 4 },"
              " { \"kind\": \"boot\", \"type\": 210, \"class\": 4, \"drive\": 1 } ] }";
        QVERIFY(FileBytes::put(mouseScenario, failedMouse));
        QVERIFY(StartupScenario::apply(mouseScenario));
        const QString ownKey = openFirmwareRegistry()->fileName();
        keyWithMouseRecord = FileBytes::read(ownKey);
        QVERIFY2(keyWithMouseRecord.contains("210,4,23,4"), keyWithMouseRecord.constData());
        QVERIFY(StartupScenario::apply(Scenario));
        keyPath = QDir(ConfigHome()).relativeFilePath(ownKey);
        keyWithRecord = FileBytes::read(ownKey);
        QVERIFY2(keyWithRecord.contains("211,4,23,4"), keyWithRecord.constData());
    }

    void repairMeetsTheRecordFolder_data()
    {
        QTest::addColumn<bool>("failedMouse");
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<int>("ending");
        QTest::newRow("read-only, its record standing: receiver repaired, the mouse left, told")
            << false << true << int(Ending::MouseLeft);
        QTest::newRow("read-only, the receiver's record not standing: refused, nothing changed")
            << true << true << int(Ending::Refused);
        QTest::newRow("writable: repaired, the wrench goes") << false << false << int(Ending::Repaired);
    }
    void repairMeetsTheRecordFolder()
    {
        QFETCH(bool, failedMouse);
        QFETCH(bool, readOnly);
        QFETCH(int, ending);
        // Other X servers starting and ending on this machine at the same moment can take
        // a display away; such a run is repeated, anything else is an answer.
        QString error;
        for (int attempt = 0; attempt < 3; ++attempt) {
            error = repairWith(failedMouse ? mouseScenario : Scenario,
                failedMouse ? keyWithMouseRecord : keyWithRecord, readOnly, Ending(ending));
            if (!error.contains("could not connect to display"))
                break;
        }
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }
};

QTEST_MAIN(TestRepairRefused)
#include "tst_repairrefused.moc"
