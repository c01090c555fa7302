// The macro page and the key page together on the simulated mouse: a macro made,
// bound, renamed, edited and deleted through their widgets leaves the macro folder and
// the mouse in step after every step, also when the mouse is away for a while.
#include "ComboChoice.h"
#include "DeviceRead.h"
#include "ImageFixtures.h"
#include "MacroPageFixture.h"
#include "ModalButler.h"
#include "PanelMouse.h"
#include "core/devicelink/SettingsImage.h"
#include "core/hub/Globals.h"
#include "core/hub/PostMsg.h"
#include "core/macro/MacroFile.h"
#include "core/platform/AppPaths.h"
#include "core/platform/Clock.h"
#include "core/platform/Screen.h"
#include "core/settings/LanguageLoader.h"
#include "core/settings/LanguageTables.h"
#include "widgets/keys/Buttoninterface.h"

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QSignalSpy>
#include <QSpinBox>
#include <QToolButton>
#include <cstring>

using namespace MacroPageFixture;

class TestMacroKeysInStep : public QObject
{
    Q_OBJECT

    PanelMouse mouse;
    Buttoninterface *keys = nullptr;
    Macro *macros = nullptr;
    ModalButler *butler = nullptr;
    QString prefix;
    QStringList notices;

    QToolButton *row(int key)
    {
        static const char *const rows[]
            = { "FireKey", "RightKey", "BackKey", "TopMusic", "StartPause", "BackMusic" };
        return keys->findChild<QToolButton *>(QLatin1String(rows[key]));
    }

    // The key page's macro entry of that name, as the panel lists it.
    QAbstractButton *keyPageEntry(const QString &name)
    {
        const QWidget *list = keys->findChild<QScrollArea *>(QStringLiteral("scrollArea_7"))->widget();
        for (QToolButton *entry : list->findChildren<QToolButton *>())
            if (entry->text() == name)
                return entry;
        return nullptr;
    }

    void answerName(const QString &name)
    {
        butler->setAnswer("QuestionDialog", [name](QWidget *w) {
            w->findChild<QLineEdit *>("lineEdit")->setText(name);
            QTest::mouseClick(w->findChild<QToolButton *>("NewHong"), Qt::LeftButton);
        });
    }

    void save() { QTest::mouseClick(child(macros, "Save"), Qt::LeftButton); }

    // The folder holds exactly `files`, the macro list shows the folder, the mouse holds
    // what the application's image holds, and every key bound to a macro holds the record
    // and repeat value that macro's file gives, with its row naming it.
    void checkInStep(const QStringList &files)
    {
        QCOMPARE(folderEntries(), files);
        QStringList listed = itemTexts(macros->listWidgetHong);
        listed.sort(Qt::CaseInsensitive);
        QCOMPARE(listed, MacroFolder::listMacroNames());
        const FlashDataMap image = mouse.stored();
        QCOMPARE(firstDifference(image, SettingsImage::snapshot()), QString());
        for (int key = 0; key < FlashDataMap::KeyCount; ++key) {
            const QString name = MacroFolder::nameFromField(image.macro[key].name, MacroRecord::MaxNameBytes);
            if (name.isEmpty())
                continue;
            QCOMPARE(int(image.keyFunction[key].kind), 6);
            const std::optional<MacroFile::Contents> file = MacroFile::load(name, MacroFolder::path());
            QVERIFY2(
                file, qPrintable(QStringLiteral("key %1 holds %2, which has no file").arg(key).arg(name)));
            QCOMPARE(bytesOf(image.macro[key]).toHex(' '),
                bytesOf(MacroFile::recordFromSteps(name, file->steps)).toHex(' '));
            QCOMPARE(int(image.keyFunction[key].p2), file->repeatMode.value_or(0));
            QCOMPARE(row(key)->text(), prefix + name);
        }
    }

private slots:
    void initTestCase()
    {
        Screen::pin(1920, 96);
        LanguageLoader().LoadLanguageTexts(AppDir() + "/Language");
        Clock::setManual(true);
        QVERIFY(mouse.start());
    }

    void init()
    {
        ResetGlobals();
        emptyMacroFolder();
        QVERIFY(mouse.prepare([](FlashDataMap &image) {
            std::memset(&image, 0, sizeof image);
            image.debounceMs = 4;
            for (KeyFunction &function : image.keyFunction)
                function = { 7, 0, 0 };
        }));
        keys = new Buttoninterface;
        devicePath = mouse.receiverPath; // the page's worker starts with a placeholder path
        emit PostMsg::Instance()->SigAllLanguage(0);
        emit PostMsg::Instance()->SigUpDataButtonUIC(flashDataMap);
        prefix = languageText(LanguageTables::macro, QStringLiteral("MacroSeond"), 0);
        macros = new Macro;
        macros->show();
        QVERIFY(QTest::qWaitForWindowExposed(macros));
        butler = new ModalButler;
        notices.clear();
        butler->setAnswer("SameMacro", [this](QWidget *w) {
            notices << w->findChild<QLabel *>("label")->text();
            static_cast<QDialog *>(w)->reject();
        });
        butler->setAnswer("DeleteConfirm",
            [](QWidget *w) { QTest::mouseClick(w->findChild<QToolButton *>("NewHong"), Qt::LeftButton); });
    }

    void cleanup()
    {
        delete butler;
        delete macros;
        delete keys;
        butler = nullptr;
        macros = nullptr;
        keys = nullptr;
    }

    void madeBoundRenamedEditedDeleted()
    {
        // Made: a left click, saved.
        answerName("Jump");
        QTest::mouseClick(child(macros, "NewHong"), Qt::LeftButton);
        QVERIFY(chooseComboItem(child<QComboBox>(macros, "ChooseEvent"), 4));
        save();
        QCOMPARE(readMacro("Jump"), QByteArray("1\r\n0x01 4 0\r\n10ms\r\n0x01 4 1\r\n"));
        checkInStep({ "Jump.ini" });

        // Bound to key 2 from the key page's list, which the window rebuilds on showing it.
        emit PostMsg::Instance()->SigAddMacroButton();
        row(2)->setChecked(true);
        QAbstractButton *entry = keyPageEntry("Jump");
        QVERIFY(entry);
        entry->click();
        QCOMPARE(MacroFile::keysHolding(mouse.stored(), "Jump"), QList<int>({ 2 }));
        checkInStep({ "Jump.ini" });

        // Renamed, then renamed again by a change of case only.
        clickMacro(*macros, "Jump");
        answerName("Leap");
        macros->RenameMacro();
        checkInStep({ "Leap.ini" });
        answerName("LEAP");
        macros->RenameMacro();
        QCOMPARE(notices, QStringList());
        checkInStep({ "LEAP.ini" });

        // Edited: a right click appended and four cycles; the save reaches the key.
        clickMacro(*macros, "LEAP");
        QVERIFY(chooseComboItem(child<QComboBox>(macros, "ChooseEvent"), 5));
        macros->NumberEdit->setValue(4);
        save();
        QCOMPARE(int(mouse.stored().macro[2].eventCount), 4);
        checkInStep({ "LEAP.ini" });

        // The mouse away: rename and delete change nothing, with one notice each, and the
        // read when it is back writes no second file.
        mouse.setOnline(false);
        QSignalSpy offline(PostMsg::Instance(), SIGNAL(SigMouseOffLineo(int)));
        clickMacro(*macros, "LEAP");
        answerName("Gone");
        macros->RenameMacro();
        QCOMPARE(offline.count(), 1);
        QCOMPARE(macros->listWidgetHong->currentItem()->text(), QString("LEAP"));
        checkInStep({ "LEAP.ini" });
        QTest::mouseClick(child(macros, "DeleteHong"), Qt::LeftButton);
        QCOMPARE(offline.count(), 2);
        QCOMPARE(notices, QStringList());
        checkInStep({ "LEAP.ini" });
        mouse.setOnline(true);
        QVERIFY(deliverKeyPageImage(mouse.stored()));
        checkInStep({ "LEAP.ini" });

        // Deleted: the file, the record and the binding go together.
        clickMacro(*macros, "LEAP");
        QTest::mouseClick(child(macros, "DeleteHong"), Qt::LeftButton);
        checkInStep({});
        const FlashDataMap image = mouse.stored();
        QCOMPARE(bytesOf(image.macro[2]), QByteArray(sizeof(MacroRecord), '\0'));
        QCOMPARE((QList<int> { image.keyFunction[2].kind, image.keyFunction[2].p1 }), QList<int>({ 1, 4 }));
        QCOMPARE(offline.count(), 2);
    }
};

QTEST_MAIN(TestMacroKeysInStep)
#include "tst_macrokeysinstep.moc"
