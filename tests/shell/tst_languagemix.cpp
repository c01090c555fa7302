// Language switches through the real controls (the settings page's list, and the
// device list's while the window is back there) mixed at random with changes the mouse
// makes on its own (stage and profile buttons, report rate, battery, sleep and waking,
// settings made elsewhere, its cable, another mouse opened, another firmware) and with
// changes the user makes through the pages (profile, debounce time, stage, the DPI
// indicator's effect, a key's function): after each step the window shows what the
// mouse holds, in the chosen language only (no text of another language's files, no
// form default of another language, no text one language shows and another leaves
// empty); a language switched to and back shows what it showed, the new one again the
// same; and no language switch writes anything to the mouse.
// A failed run is replayed with LANGUAGEMIX_SEED set to the seed it printed.

#include "ImageFixtures.h"
#include "core/codecs/KeyKinds.h"
#include "core/devicelink/SettingsImage.h"
#include "core/devicelink/Worker.h"
#include "core/firmware/FirmwareImage.h"
#include "core/hub/Globals.h"
#include "core/hub/PostMsg.h"
#include "core/settings/ConfigIni.h"
#include "core/settings/LanguageTables.h"
#include "core/settings/MacroIni.h"
#include "hidusb/HIDUsb.h"
#include "hidusb/SimulationControl.h"
#include "widgets/firmware/FormSetting.h"
#include "widgets/keys/Buttoninterface.h"
#include "widgets/lighting/LampLight.h"
#include "widgets/sensor/Sensor.h"
#include "widgets/shell/DeviceTiles.h"
#include "widgets/shell/Dialog.h"
#include "widgets/shell/DialogChange.h"
#include "widgets/shell/DialogMain.h"

#include "ComboChoice.h"
#include "FirmwareFiles.h"
#include "MixRun.h"
#include "ModalButler.h"
#include "OneTile.h"
#include "PagesShown.h"
#include "SimDevicesMix.h"
#include "WaitUntil.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSet>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <algorithm>

namespace
{
// What the device library counts of the calls that change a device.
const char *const WriteCalls[] = { "ProtocolDataUpdate", "UsbServer_SetCurrentConfig",
    "UsbServer_SetBatteryOptimizeEnable", "UsbServer_SetClearSetting", "UsbServer_SetPCDriverStatus",
    "UsbServer_EnterDonglePairOnlyCid", "UsbFinderC_Set4KDongleRGB", "UsbFinderC_SetDongleRGBBarMode",
    "UsbFinderC_SetDongleIndicatorLed", "UsbFinderC_SetLongRangeMode", "UsbFinderC_SetDongleIDToMouse",
    "UsbFinderC_ReadWriteDeviceData" };

// The calls made so far, by name, of those that change a device.
QMap<QString, int> writesSoFar()
{
    QMap<QString, int> writes;
    for (const char *call : WriteCalls)
        if (const int count = SimulationControl::callCount(call))
            writes.insert(QLatin1String(call), count);
    return writes;
}

QByteArray named(const QMap<QString, int> &writes)
{
    QStringList calls;
    for (auto w = writes.cbegin(); w != writes.cend(); ++w)
        calls << QStringLiteral("%1 %2").arg(w.key()).arg(w.value());
    return calls.join(QStringLiteral(", ")).toUtf8();
}

// Every text of one language's files.
QSet<QString> textsOf(int language)
{
    using namespace LanguageTables;
    QSet<QString> texts;
    for (const LanguageTable *table : { &AdvancedSettings, &Settings, &common, &home, &infoTips, &key, &light,
             &macro, &pair, &sensor, &update, &keyboardUpdate, &KeyOptions, &InsertEventOptions, &ProfileOptions,
             &dpiModeOptions, &PerformanceOptions, &DPIEffectOptions, &LightModeOptions, &receiverList,
             &StatusDescriptionList }) {
        if (language < table->size())
            for (const QString &text : table->at(language))
                texts.insert(text);
    }
    return texts;
}

bool hasHanCharacters(const QString &text)
{
    for (const QChar c : text)
        if (c.unicode() >= 0x3400 && c.unicode() <= 0x9FFF)
            return true;
    return false;
}
} // namespace

class TestLanguageMix : public SimDevicesMix
{
    Q_OBJECT

private:
    QSet<QString> own[3];

    QString profileText(int profile, int language)
    {
        QString prefix = languageText(LanguageTables::ProfileOptions, QStringLiteral("0"), language);
        prefix.remove(QLatin1Char('1'));
        return prefix + QString::number(profile + 1);
    }

    // Every page, the home page, the gauge, the versions and the settings page's labels.
    QMap<QString, QString> shown()
    {
        QMap<QString, QString> values = pagesShown(top);
        for (const char *label : { "DpiValue", "ReportValue", "LodValue", "DebunceValue", "ConfigValue",
                 "MouseValue", "DongleValue", "DpiName", "ReportName", "LodName", "MotionName", "ConfigName" })
            values.insert(QStringLiteral("PreVier/") + QLatin1String(label), text(label));
        for (const char *mark : { "MouseUp", "DongleUp" })
            values.insert(QStringLiteral("PreVier/") + QLatin1String(mark),
                QString::number(!top->findChild<QWidget *>(QLatin1String(mark))->isHidden()));
        values.insert(QStringLiteral("gauge"),
            QStringLiteral("%1 %2 %3")
                .arg(frameChild<QLabel>("label")->isVisibleTo(top->findChild<Dialog *>()))
                .arg(frameChild<QProgressBar>("progressBar")->value())
                .arg(frameChild<QLabel>("label_2")->text()));
        auto *settings = top->findChild<FormSetting *>();
        for (QLabel *label : settings->findChildren<QLabel *>())
            if (label->isVisibleTo(settings))
                values.insert(QStringLiteral("FormSetting/") + label->objectName(), label->text());
        for (QAbstractButton *button : settings->findChildren<QAbstractButton *>())
            if (button->isVisibleTo(settings))
                values.insert(QStringLiteral("FormSetting/") + button->objectName(), button->text());
        return values;
    }

    // Every text the window shows or offers (list items, tips), in the language chosen
    // only: none of another language's files that this one's lacks, and in English no
    // Chinese character at all (a form's own default).
    // Every text the window shows or offers (list items, tips), by the widget's path and
    // what of it: the pages of the configuration window each as it shows once chosen,
    // the list as it shows. Not the language lists, which name each language in its own
    // words, nor the company's name, which the labels file gives in each language's form.
    QMap<QString, QString> textsShown()
    {
        QMap<QString, QString> texts;
        auto *settings = top->findChild<FormSetting *>();
        QList<const QWidget *> ownWords { top->findChild<DialogChange *>()->findChild<QComboBox *>("comboBox") };
        if (settings)
            ownWords << settings->findChild<QComboBox *>("comboBox") << settings->findChild<QWidget *>("pushButton_4");
        auto *window = top->findChild<Dialog *>();
        auto *pages = window ? window->findChild<QStackedWidget *>(QStringLiteral("stackedWidgetDialog")) : nullptr;
        auto shows = [&](QWidget *w) {
            if (!pages || w == pages || !pages->isAncestorOf(w) || !window->isVisible())
                return w->isVisible();
            QWidget *page = w;
            while (page->parentWidget() != pages)
                page = page->parentWidget();
            return w->isVisibleTo(page);
        };
        for (QWidget *w : top->findChildren<QWidget *>()) {
            if (ownWords.contains(w) || !shows(w))
                continue;
            QString path;
            for (const QWidget *p = w; p && p != top; p = p->parentWidget())
                path = (p->objectName().isEmpty() ? QString::fromLatin1(p->metaObject()->className()) : p->objectName())
                    + QLatin1Char('/') + path;
            while (texts.contains(path + QStringLiteral("tip")))
                path += QLatin1Char('+');
            texts.insert(path + QStringLiteral("tip"), w->toolTip());
            if (auto *l = qobject_cast<QLabel *>(w))
                texts.insert(path + QStringLiteral("text"), l->text());
            else if (auto *b = qobject_cast<QAbstractButton *>(w))
                texts.insert(path + QStringLiteral("text"), b->text());
            else if (auto *c = qobject_cast<QComboBox *>(w))
                for (int i = 0; i < c->count(); ++i)
                    texts.insert(path + QStringLiteral("item %1").arg(i), c->itemText(i));
            else if (auto *edit = qobject_cast<QTextEdit *>(w))
                texts.insert(path + QStringLiteral("text"), edit->toPlainText());
        }
        return texts;
    }

    // The window in the chosen language only: no text of another language's files that
    // this one's lacks, and in English no Chinese character at all (a form's own default).
    void onlyTheChosenLanguage()
    {
        const int language = languageIndex;
        QSet<QString> foreign;
        for (int other = 0; other < 3; ++other)
            if (other != language)
                foreign += own[other];
        foreign -= own[language];
        foreign.remove(QString());
        QStringList wrong;
        const QMap<QString, QString> texts = textsShown();
        for (auto t = texts.cbegin(); t != texts.cend(); ++t) {
            const QString plain = QString(t.value()).remove(QLatin1Char('&'));
            if (foreign.contains(t.value()) || foreign.contains(plain) || (language == 0 && hasHanCharacters(t.value())))
                wrong << t.key() + QStringLiteral(": ") + t.value();
        }
        QVERIFY2(wrong.isEmpty(),
            qPrintable(log + QStringLiteral(": language %1 shows\n").arg(language) + wrong.join(QLatin1Char('\n'))));
    }

    // A text one language shows where another shows none: a text missing in one of them.
    static QStringList emptyInOne(const QMap<QString, QString> &one, const QMap<QString, QString> &other)
    {
        QStringList missing;
        for (auto t = one.cbegin(); t != one.cend(); ++t)
            if (other.contains(t.key()) && t.value().trimmed().isEmpty() != other.value(t.key()).trimmed().isEmpty())
                missing << t.key() + QStringLiteral(": \"") + t.value() + QStringLiteral("\" / \"") + other.value(t.key())
                        + QLatin1Char('"');
        return missing;
    }

    void check()
    {
        settle();
        if (QTest::currentTestFailed())
            return;
        const SimDevice &d = devices[opened];
        const SimMouse &m = openedMouse();
        const int language = languageIndex;
        const FlashDataMap held = heldImage();
        checkImageAndStage(held);
        if (QTest::currentTestFailed())
            return;
        if (answered) {
            QCOMPARE(text("DebunceValue") + log, QString::number(held.debounceMs) + QStringLiteral("ms") + log);
            // A macro's row names it after the language's own word.
            const char *const rows[] = { "FireKey", "RightKey", "BackKey", "TopMusic" };
            for (int key = 1; key < 4; ++key)
                if (held.keyFunction[key].kind == KeyKinds::MacroKind)
                    QCOMPARE(top->findChild<Buttoninterface *>()->findChild<QAbstractButton *>(rows[key])->text() + log,
                        languageText(LanguageTables::macro, QStringLiteral("MacroSeond"), language)
                            + QString::fromLatin1(held.macro[key].name, held.macro[key].nameLength) + log);
        }
        const int profile = answered ? m.profile : 0;
        QCOMPARE(text("ConfigValue") + log, profileText(profile, language) + log);
        auto *profiles = top->findChild<QComboBox *>("ProjectChoose");
        QCOMPARE(profiles->currentIndex(), profile);
        for (int i = 0; i < profiles->count(); ++i)
            QCOMPARE(profiles->itemText(i) + log, profileText(i, language) + log);
        checkHeader();
        if (QTest::currentTestFailed())
            return;
        onlyTheChosenLanguage();
        if (QTest::currentTestFailed() || !answers())
            return;
        // The version, and its mark when bin holds another image, whatever language they were
        // first shown in.
        const int version = SimulationControl::mouseVersion(d.path);
        QCOMPARE(text("MouseValue") + log, FirmwareImage::VersionText(quint32(version)) + log);
        QVERIFY2(top->findChild<QWidget *>("MouseUp")->isHidden() == (version == 0x0105),
            log + ": the home page's update mark");
        checkShowsTheMouse([this] { return shown(); });
    }

    // The settings page's list, or the device list's while the list shows.
    void chooseLanguage(int language)
    {
        QComboBox *box = nullptr;
        if (mainPageActive == 0) {
            box = top->findChild<DialogChange *>()->findChild<QComboBox *>("comboBox");
        } else {
            QTest::mouseClick(top->findChild<QAbstractButton *>("FormSetting"), Qt::LeftButton);
            box = top->findChild<FormSetting *>()->findChild<QComboBox *>("comboBox");
        }
        // A user's click comes after what the window still has to handle.
        QTest::qWait(0);
        QVERIFY2(chooseComboItem(box, language), log.constData());
        QCOMPARE(languageIndex, language);
        QCOMPARE(MacroIni::Instance()->ReadValue("Language", "Language").toInt(), language);
    }

    // A language switched to: nothing written, the window in that language; switched
    // back, the window shows what it showed before, and again to the new one.
    void switchLanguage(QRandomGenerator &random)
    {
        const int from = languageIndex;
        const int to = (from + 1 + random.bounded(2)) % 3;
        // Now and then while what the mouse reported is still on its way: the round's
        // check finds it shown in the new language.
        if (random.bounded(3) == 0) {
            log += " language " + QByteArray::number(to) + " at once";
            chooseLanguage(to);
            return;
        }
        log += " language " + QByteArray::number(to);
        settle();
        if (QTest::currentTestFailed())
            return;
        const QMap<QString, QString> before = shown();
        const QMap<QString, QString> textsBefore = textsShown();
        // The online poll's own passes (the word that the window is there, a read sent
        // back) come at their own pace: held off while the languages switch, anything
        // written is the switch's.
        onlineTimer->stop();
        const auto restart = qScopeGuard([] { onlineTimer->start(); });
        // A pass the poll began just before it stopped is not the switch's either.
        WAIT_VERIFY2_WITH_TIMEOUT(workerThread->isFinished() && SimulationControl::libraryIdle(),
            log + ": a pass of the poll never ended", 10000);
        const QMap<QString, int> writes = writesSoFar();
        SimulationControl::takeImagesTaken();
        chooseLanguage(to);
        if (QTest::currentTestFailed())
            return;
        settle();
        onlyTheChosenLanguage();
        if (QTest::currentTestFailed())
            return;
        const QMap<QString, QString> inNew = shown();
        const QStringList missing = emptyInOne(textsBefore, textsShown());
        QVERIFY2(missing.isEmpty(), qPrintable(log + ": shown in one language only\n" + missing.join(QLatin1Char('\n'))));
        chooseLanguage(from);
        settle();
        if (QTest::currentTestFailed())
            return;
        const QMap<QString, QString> back = shown();
        QVERIFY2(back == before, qPrintable(log + ": switched back\n" + shownDifferences(before, back)));
        chooseLanguage(to);
        settle();
        if (QTest::currentTestFailed())
            return;
        const QMap<QString, QString> again = shown();
        QVERIFY2(again == inNew, qPrintable(log + ": switched again\n" + shownDifferences(inNew, again)));
        QVERIFY2(writesSoFar() == writes,
            log + ": a language switch wrote to the device: " + named(writes) + " -> " + named(writesSoFar()));
        QVERIFY2(SimulationControl::takeImagesTaken().isEmpty(), log + ": a language switch sent an image");
    }

    void answersAtOpening() override
    {
        // The upgrade offered at a version that has a newer image is declined.
        butler->setAnswer("UpDateRepair", [](QWidget *w) {
            static_cast<QDialog *>(w)->reject();
            w->close();
        });
        butler->setAnswer("UpDateWarning", [](QWidget *w) { static_cast<QDialog *>(w)->reject(); });
    }

    // Back to the list, maybe a language chosen there, and a device opened.
    void reopen(QRandomGenerator &random) override
    {
        int listed = 0;
        for (const SimDevice &d : devices)
            listed += d.plugged && (d.wired || !devices[1].plugged) ? 1 : 0;
        if (mainPageActive != 0)
            backToTheList(top, listed);
        if (QTest::currentTestFailed())
            return;
        // The list shows what is plugged: a receiver of the model only while its cable is out.
        WAIT_VERIFY2_WITH_TIMEOUT(std::all_of(devices.begin(), devices.end(),
                                      [&](const SimDevice &d) {
                                          return (tileOf(d.path) != nullptr)
                                              == (d.plugged && (d.wired || !devices[1].plugged));
                                      })
                && tileButtons.size() == listed,
            log + ": the list is not what is plugged", 10000);
        if (random.bounded(2) == 0) {
            const int language = (languageIndex + 1 + random.bounded(2)) % 3;
            log += " list language " + QByteArray::number(language);
            const QMap<QString, int> writes = writesSoFar();
            chooseLanguage(language);
            WAIT_VERIFY2_WITH_TIMEOUT(SimulationControl::libraryIdle(), log.constData(), 5000);
            QVERIFY2(writesSoFar() == writes,
                log + ": a language switch on the list wrote to a device: " + named(writes) + " -> " + named(writesSoFar()));
            onlyTheChosenLanguage();
            if (QTest::currentTestFailed())
                return;
        }
        // All mice here are of one model.
        openAtRandom(random, 10000);
        if (QTest::currentTestFailed())
            return;
        if (answered)
            untilAnswered();
    }

    // Now and then a macro on a key: its row names it after the language's word.
    void madeElsewhereToo(FlashDataMap &held, QRandomGenerator &random) override
    {
        if (random.bounded(2) != 0)
            return;
        const int key = random.bounded(1, 4);
        MacroRecord &macro = held.macro[key];
        macro = MacroRecord {};
        macro.nameLength = 2;
        macro.name[0] = 'M';
        macro.name[1] = char('a' + random.bounded(26));
        macro.eventCount = 2;
        macro.events[0] = KeyEvent { 0, 1, 4, 20 };
        macro.events[1] = KeyEvent { 1, 1, 4, 30 };
        held.keyFunction[key] = KeyFunction { uint8_t(KeyKinds::MacroKind), 0, 1 };
        log += " with macro " + QByteArray(macro.name, 2) + " on key " + QByteArray::number(key);
    }

    // One change made by the mouse, or by the user through a page.
    void change(QRandomGenerator &random)
    {
        SimDevice &d = devices[opened];
        SimMouse &m = openedMouse();
        FlashDataMap held = stored(d.path);
        const int step = random.bounded(16);
        // The user acts on what the window shows once it has shown what was asked.
        // (A list open as the page refills closes unanswered: the choice was meant for
        // what it showed before.)
        if ((step >= 7 && step <= 9) || step == 11 || step == 13) {
            settle();
            if (QTest::currentTestFailed())
                return;
            held = stored(d.path);
        }
        QTest::mouseClick(top->findChild<QAbstractButton *>(NavButtons[random.bounded(7)]), Qt::LeftButton);
        if (isMouseOwnChange(step)) {
            mouseOwnChange(step, random, 4, held);
        } else if (step == 6 && (opened == 1 || (opened == 0 && d.mouse == 0))) {
            cableInOrOut(1, true, random);
        } else if (step == 7 && answers()) {
            // The user's profile choice on the key page.
            const int profile = (m.profile + 1 + random.bounded(3)) % 4;
            log += " user profile " + QByteArray::number(profile);
            QTest::mouseClick(top->findChild<QAbstractButton *>("ButtonMain"), Qt::LeftButton);
            QTest::qWait(0);
            QVERIFY(chooseComboItem(top->findChild<QComboBox *>("ProjectChoose"), profile));
            m.profile = profile;
        } else if (step == 8 && answers()) {
            // A debounce time past the warned ones.
            const int ms = random.bounded(8, 16);
            log += " user debounce " + QByteArray::number(ms);
            QTest::mouseClick(top->findChild<QAbstractButton *>("ButtonMain"), Qt::LeftButton);
            QTest::qWait(0);
            QVERIFY(chooseComboItem(top->findChild<Buttoninterface *>()->findChild<QComboBox *>("Debunce"), ms));
            WAIT_VERIFY2_WITH_TIMEOUT(stored(d.path).debounceMs == ms, log.constData(), 5000);
        } else if (step == 9 && answers()) {
            const int stage = random.bounded(qBound(1, int(held.dpiStageCount), 8));
            log += " user stage " + QByteArray::number(stage);
            QTest::mouseClick(top->findChild<QAbstractButton *>("SensorButton"), Qt::LeftButton);
            QTest::qWait(0);
            QTest::mouseClick(
                top->findChild<Sensor *>()->findChild<QAbstractButton *>(QLatin1String(StageNames[stage])),
                Qt::LeftButton);
            WAIT_VERIFY2_WITH_TIMEOUT(stored(d.path).dpiStageCurrent == stage, log.constData(), 5000);
        } else if (step == 11 && answers()) {
            // The DPI indicator's effect, chosen on the lighting page.
            auto *effect = top->findChild<LampLight *>()->findChild<QComboBox *>("Model");
            const int mode = (effect->currentIndex() + 1 + random.bounded(2)) % 3;
            log += " user effect " + QByteArray::number(mode);
            QTest::mouseClick(top->findChild<QAbstractButton *>("LightsButton"), Qt::LeftButton);
            QTest::qWait(0);
            QVERIFY(chooseComboItem(effect, mode));
            WAIT_VERIFY2_WITH_TIMEOUT(
                mode == 0 ? stored(d.path).dpiLedOn == 0 : stored(d.path).dpiLedMode == mode, log.constData(), 5000);
        } else if (step == 12) {
            // Another firmware on the mouse, seen at its next opening.
            const uint16_t version = uint16_t(0x0103 + random.bounded(4));
            log += " version " + QByteArray::number(version, 16);
            QVERIFY(SimulationControl::setMouseVersion(m.id, version));
            WAIT_VERIFY2(SimulationControl::libraryIdle(), log.constData());
            reopen(random);
        } else if (step == 13 && answers()) {
            // A key's function chosen in the key page's panel: a mouse button.
            const char *const rows[] = { "RightKey", "BackKey", "TopMusic", "StartPause" };
            const char *const entries[] = { "LeftKey_3", "RightKey_3", "MidKey", "BackKey_2", "ForWardKey" };
            const char *row = rows[random.bounded(4)];
            const char *entry = entries[random.bounded(5)];
            log += QByteArray(" user key ") + row + " " + entry;
            auto *keys = top->findChild<Buttoninterface *>();
            QTest::mouseClick(top->findChild<QAbstractButton *>("ButtonMain"), Qt::LeftButton);
            QTest::qWait(0);
            QTest::mouseClick(keys->findChild<QAbstractButton *>(QLatin1String(row)), Qt::LeftButton);
            auto *choice = keys->findChild<QAbstractButton *>(QLatin1String(entry));
            WAIT_VERIFY2(choice->isVisible(), log + ": the panel did not open");
            QTest::mouseClick(choice, Qt::LeftButton);
        } else if (step == 10) {
            log += " back";
            WAIT_VERIFY2(SimulationControl::libraryIdle(), log.constData());
            reopen(random);
        } else {
            switchLanguage(random);
        }
    }

private slots:
    void languageSwitchesMixedWithDeviceAndUserChanges()
    {
        MixRun mix("LANGUAGEMIX_SEED", log);
        if (QTest::currentTestFailed())
            return;
        QRandomGenerator &random = mix.random();

        MacroIni::Instance()->WriteValue("Language", "Language", QString::number(random.bounded(3)));
        // One mouse on its receiver and now and then on its cable, and another mouse of
        // the model on a receiver of another class.
        mice = { { "mouse1" }, { "mouse4" } };
        devices = { { "sim:receiver4:0", 0, false, true }, { "sim:wired:1", 0, true, false },
            { "sim:receiver8:4", 1, false, true } };
        randomBatteries(random);
        if (QTest::currentTestFailed())
            return;
        // An image newer than some of the versions the mice take.
        writeFirmwareFile(bin->path(), "m.bin",
            makeFirmwareImage(210, 23, 4, ConfigIni::Instance()->ReadValue("Drive1", "MM").toLatin1(), 0x0105));
        QVERIFY(SimulationControl::setMouseVersion("mouse1", 0x0104));
        QVERIFY(SimulationControl::setMouseVersion("mouse4", 0x0106));
        startWithOneTile(&top);
        if (QTest::currentTestFailed())
            return;
        for (int language = 0; language < 3; ++language)
            own[language] = textsOf(language);
        QVERIFY(SimulationControl::plug(devices[2].path));
        WAIT_COMPARE(tileButtons.size(), 2);
        // A slow mouse's answers arrive after later changes, and language switches, have begun.
        const int answerDelayMs = random.bounded(2) * 100;
        SimulationControl::setAnswerDelay(answerDelayMs);
        open(0, 10000);
        if (QTest::currentTestFailed())
            return;
        check();

        for (mix.startRounds(40000); mix.nextRound();) {
            log = QStringLiteral("seed %1, round %2, delay %5, %3, language %4:")
                      .arg(mix.seed())
                      .arg(mix.round())
                      .arg(QLatin1String(devices[opened].path))
                      .arg(languageIndex)
                      .arg(answerDelayMs)
                      .toUtf8();
            const int changes = random.bounded(1, 4);
            for (int c = 0; c < changes && !QTest::currentTestFailed(); ++c)
                change(random);
            qInfo("%s", log.constData());
            if (QTest::currentTestFailed())
                return;
            check();
        }
        MacroIni::Instance()->WriteValue("Language", "Language", "0");
    }
};

QTEST_MAIN(TestLanguageMix)
#include "tst_languagemix.moc"
