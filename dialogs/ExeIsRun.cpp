/*
 * Shows a one-button notice whose texts come straight from a language JSON file. The constructor
 * and the language signal choose the file by index, and WalkLanguageJson descends through it,
 * setting the label and the button at once and keeping the two macro messages until one of the
 * Show methods puts it on the label.
 */
#include "dialogs/ExeIsRun.h"
#include "ui_ExeIsRun.h"

#include "app/PostMsg.h"
#include "platform/AppPaths.h"
#include "settings/MacroIni.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace
{
// Only these names change currentSection; a text below any other name counts for the section
// entered last.
const QStringList sectionNames = {
    QStringLiteral("AdvancedSettings"),
    QStringLiteral("Settings"),
    QStringLiteral("common"),
    QStringLiteral("home"),
    QStringLiteral("infoTips"),
    QStringLiteral("key"),
    QStringLiteral("light"),
    QStringLiteral("macro"),
    QStringLiteral("pair"),
    QStringLiteral("sensor"),
    QStringLiteral("update"),
};
}

ExeIsRun::ExeIsRun(QWidget *parent)
    : NoticeDialog(parent)
    , ui(new Ui::ExeIsRun)
{
    ui->setupUi(this);
    PostMsg::Connect(SIGNAL(SigChangeLanguage(int)), this, SLOT(SlotChangeLanguage(int)));
    applySkin(ui->DeleteConfirmA, ui->label, ui->CloseButton, { ui->NewHong });
    // Text that is not a number reads as 0, English.
    SlotChangeLanguage(
        MacroIni::Instance()->ReadValue(QStringLiteral("Language"), QStringLiteral("Language")).toInt());
    scaleFontsToScreen();
}

ExeIsRun::~ExeIsRun()
{
    delete ui;
}

QString ExeIsRun::languageFilePath(int index)
{
    // Only three languages ship; any other stored index would name a file that does
    // not exist and leave the notice with its placeholder texts, so it reads English.
    static const char *const files[] = { "en.json", "zh-CN.json", "zh-TW.json" };
    if (index < 0 || index > 2)
        index = 0;
    return AppDir() + QStringLiteral("/Language/") + QLatin1String(files[index]);
}

void ExeIsRun::SlotChangeLanguage(int index)
{
    LoadLanguageFile(languageFilePath(index));
}

// A file that cannot be opened or parsed, or whose top level is not an object, leaves the texts as
// they stand.
void ExeIsRun::LoadLanguageFile(QString path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    const QByteArray content = file.readAll();
    file.close();
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(content, &error);
    if (error.error != QJsonParseError::NoError)
        return;
    if (document.isObject())
        WalkLanguageJson(document.object(), QString());
}

// Walks depth first and updates the state from a name before looking at its value. Under mouse,
// the path home, OnRun reaches the label; under keyboard the same path sets nothing. Since the
// state is not restored on the way back up, the result depends on the order of the members.
void ExeIsRun::WalkLanguageJson(QJsonValue value, QString key)
{
    Q_UNUSED(key)
    if (!value.isObject())
        return;
    const QJsonObject object = value.toObject();
    // QJsonObject iterates its members by ascending name, the order the files were written for.
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QString name = it.key();
        if (name == QLatin1String("keyboard"))
            mousePart = false;
        else if (name == QLatin1String("mouse"))
            mousePart = true;
        if (sectionNames.contains(name))
            currentSection = name;

        const QJsonValue member = it.value();
        const QString text = member.toString();
        // An empty text is skipped, so the wording set before it stays.
        if (member.isString() && !text.isEmpty() && mousePart) {
            if (currentSection == QLatin1String("macro")) {
                if (name == QLatin1String("DialogSelectMacroFirst"))
                    selectMacroFirstText = text;
                else if (name == QLatin1String("DialogStopRecordFirst"))
                    stopRecordFirstText = text;
            } else if (currentSection == QLatin1String("common") && name == QLatin1String("OK")) {
                ui->NewHong->setText(text);
            } else if (currentSection == QLatin1String("home") && name == QLatin1String("OnRun")) {
                ui->label->setText(text);
            }
        }
        // Called for plain values too, where it returns at once. Arrays end here as well, so texts
        // inside them are not found.
        WalkLanguageJson(member, name);
    }
}

void ExeIsRun::ShowSelectMacroFirst()
{
    // The text is empty until a loaded file has supplied it.
    ui->label->setText(selectMacroFirstText);
}

void ExeIsRun::ShowStopRecordFirst()
{
    ui->label->setText(stopRecordFirstText);
}

void ExeIsRun::on_NewHong_clicked()
{
    close();
}

void ExeIsRun::on_CloseButton_clicked()
{
    close();
}
