#include "widgets/dialogs/ExeIsRun.h"
#include "ui_ExeIsRun.h"

#include "core/hub/PostMsg.h"
#include "core/platform/AppPaths.h"
#include "core/settings/MacroIni.h"
#include "widgets/common/FolderInText.h"

#include <QDir>
#include <cerrno>
#include <cstring>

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
    noLockInRuntimeText = home.value(QStringLiteral("NoLockInRuntime"), noLockInRuntimeText);
    for (auto it = home.cbegin(); it != home.cend(); ++it)
        homeTexts.insert(it.key(), it.value());
}

void ExeIsRun::ShowSelectMacroFirst()
{
    ui->label->setText(selectMacroFirstText);
}

void ExeIsRun::ShowStopRecordFirst()
{
    ui->label->setText(stopRecordFirstText);
}

void ExeIsRun::ShowNoLockPlace(const QString &folder, int error, bool dataFolderTakesNoLocks)
{
    // The usual causes in the user's language, any other as the system words it.
    const char *key = nullptr;
    switch (error) {
    case EACCES:
    case EPERM:
        key = "LockCauseDenied";
        break;
    case EROFS:
        key = "LockCauseReadOnly";
        break;
    case ENOTDIR:
        key = "LockCauseNotAFolder";
        break;
    case ENOSPC:
    case EDQUOT:
        key = "LockCauseFull";
        break;
    case ENOLCK:
    case EOPNOTSUPP:
    case ENOSYS:
        key = "LockCauseNoLocks";
        break;
    // The lock file is opened without following a link.
    case ELOOP:
        key = "LockCauseLink";
        break;
    // A pipe or device at the lock file's name is none of ours.
    case EEXIST:
        key = "LockCauseNotAFile";
        break;
    default:
        break;
    }
    QString cause = key ? homeTexts.value(QLatin1String(key)) : QString();
    if (cause.isEmpty())
        cause = QString::fromLocal8Bit(std::strerror(error));
    QString text = dataFolderTakesNoLocks ? noLockInRuntimeText : noLockPlaceText;
    text.replace(QLatin1String("%2"), cause);
    setTextWithFolderGrowing(ui->label, text, QDir::toNativeSeparators(folder),
        [this](int pixels) { growDown(pixels, ui->DeleteConfirmA, ui->label, { ui->NewHong }); });
}

void ExeIsRun::on_NewHong_clicked()
{
    close();
}

void ExeIsRun::on_CloseButton_clicked()
{
    close();
}
