#include "widgets/dialogs/ExeIsRun.h"
#include "ui_ExeIsRun.h"

#include "core/hub/PostMsg.h"
#include "core/platform/AppPaths.h"
#include "core/settings/MacroIni.h"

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
    return AppDir() + QStringLiteral("/Language/") + LanguageLoader::LanguageFileName(index);
}

void ExeIsRun::SlotChangeLanguage(int index)
{
    LoadLanguageFile(languageFilePath(index));
}

void ExeIsRun::LoadLanguageFile(QString path)
{
    LanguageSectionTexts texts;
    languageWalk.ReadSectionTexts(path, &texts);
    applyTexts(texts);
}

void ExeIsRun::WalkLanguageJson(QJsonValue value, QString key)
{
    LanguageSectionTexts texts;
    languageWalk.WalkSectionTexts(value, key, &texts);
    applyTexts(texts);
}

void ExeIsRun::applyTexts(const LanguageSectionTexts &texts)
{
    // A text the file does not hold leaves what is shown.
    const QMap<QString, QString> home = texts.value(QStringLiteral("home"));
    const QMap<QString, QString> common = texts.value(QStringLiteral("common"));
    const QMap<QString, QString> macro = texts.value(QStringLiteral("macro"));
    if (home.contains(QStringLiteral("OnRun")))
        ui->label->setText(home.value(QStringLiteral("OnRun")));
    if (common.contains(QStringLiteral("OK")))
        ui->NewHong->setText(common.value(QStringLiteral("OK")));
    selectMacroFirstText = macro.value(QStringLiteral("DialogSelectMacroFirst"), selectMacroFirstText);
    stopRecordFirstText = macro.value(QStringLiteral("DialogStopRecordFirst"), stopRecordFirstText);
    noLockPlaceText = home.value(QStringLiteral("NoLockPlace"), noLockPlaceText);
}

void ExeIsRun::ShowSelectMacroFirst()
{
    ui->label->setText(selectMacroFirstText);
}

void ExeIsRun::ShowStopRecordFirst()
{
    ui->label->setText(stopRecordFirstText);
}

void ExeIsRun::ShowNoLockPlace()
{
    ui->label->setText(noLockPlaceText);
}

void ExeIsRun::on_NewHong_clicked()
{
    close();
}

void ExeIsRun::on_CloseButton_clicked()
{
    close();
}
