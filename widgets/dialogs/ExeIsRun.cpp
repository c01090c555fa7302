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
    noLockInPrivateFolderText
        = home.value(QStringLiteral("NoLockInPrivateFolder"), noLockInPrivateFolderText);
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

QString ExeIsRun::lockCause(const SingleInstance::Refusal &why) const
{
    using Fault = SingleInstance::Refusal::Fault;
    // Each cause the lock's places can give in the user's language; any other by the
    // system's name for it, in a frame of that language.
    const char *key = nullptr;
    switch (why.fault) {
    case Fault::FolderALink:
        key = "LockCauseFolderLink";
        break;
    case Fault::FolderAnotherUsers:
        key = "LockCauseAnotherUsers";
        break;
    case Fault::FolderOpenToOthers:
        key = "LockCauseOpenToOthers";
        break;
    case Fault::None:
        break;
    }
    if (!key) {
        switch (why.error) {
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
        case ENOENT:
            key = "LockCauseMissing";
            break;
        case ENAMETOOLONG:
            key = "LockCauseTooLong";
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
        // What stands at the lock file's name is none of ours: a pipe or device (EEXIST),
        // a folder, a socket, a device without its driver.
        case EEXIST:
        case EISDIR:
        case ENXIO:
        case ENODEV:
            key = "LockCauseNotAFile";
            break;
        default:
            key = "LockCauseOther";
            break;
        }
    }
    const QString system = QString::fromLocal8Bit(std::strerror(why.error));
    QString cause = homeTexts.value(QLatin1String(key));
    if (cause.isEmpty())
        return system;
    if (cause.contains(QLatin1String("%1")) || cause.contains(QLatin1String("%2"))) {
        const char *name = ::strerrorname_np(why.error);
        cause.replace(QLatin1String("%1"), name ? QString::fromLatin1(name) : QString::number(why.error));
        cause.replace(QLatin1String("%2"), system);
    }
    return cause;
}

void ExeIsRun::ShowNoLockPlace(const SingleInstance::Refusal &why)
{
    // In the folder of the user's own in the temporary folder, the notice names the way
    // out: another user may have taken its name, and nothing the user does there helps.
    QString text = why.inPrivateFolder ? noLockInPrivateFolderText
        : why.dataFolderTakesNoLocks   ? noLockInRuntimeText
                                       : noLockPlaceText;
    text.replace(QLatin1String("%2"), lockCause(why));
    setTextWithFolderGrowing(ui->label, text, QDir::toNativeSeparators(why.folder),
        [this](int pixels) { growDown(pixels, ui->DeleteConfirmA, ui->label, { ui->NewHong }); });
}

void ExeIsRun::UseSystemLanguageWhereNoneIsChosen()
{
    // The constructor shows the stored language, or English where none can be read: here
    // the system's takes English's place.
    if (MacroIni::Instance()->ReadValue(QStringLiteral("Language"), QStringLiteral("Language")).isEmpty())
        SlotChangeLanguage(LanguageLoader::SystemLanguageIndex());
}

void ExeIsRun::on_NewHong_clicked()
{
    close();
}

void ExeIsRun::on_CloseButton_clicked()
{
    close();
}
