#pragma once

#include "core/platform/SingleInstance.h"
#include "core/settings/LanguageLoader.h"
#include "widgets/dialogs/NoticeDialog.h"

#include <QJsonValue>

namespace Ui
{
class ExeIsRun;
}

// The notice that another instance runs already. Start-up shows it before the text
// tables exist, so it reads its few texts from the stored language's file itself,
// with the main tables' loader walking into a table of the notice's own.
// The macro page reuses it for two plain messages, and start-up for the reason it
// cannot run.
class ExeIsRun : public NoticeDialog
{
    Q_OBJECT
public:
    explicit ExeIsRun(QWidget *parent = nullptr);
    ~ExeIsRun() override;

    void LoadLanguageFile(QString path);
    void WalkLanguageJson(QJsonValue value, QString key);
    void ShowSelectMacroFirst();
    void ShowStopRecordFirst();
    // The single-instance lock cannot be had, so the program cannot start: the folder
    // that cannot hold it and why, in the runtime folder when the data folder takes no
    // locks.
    void ShowNoLockPlace(const SingleInstance::Refusal &why);
    // For a data folder that cannot be made or opened: the language chosen there where it
    // can still be read, else the one the system's locale asks for, not English.
    void UseSystemLanguageWhereNoneIsChosen();

    // The language file read for a language index.
    static QString languageFilePath(int index);

private slots:
    void on_NewHong_clicked();
    void on_CloseButton_clicked();
    void SlotChangeLanguage(int index);

private:
    void applyTexts(const LanguageSectionTexts &texts);
    QString lockCause(const SingleInstance::Refusal &why) const;

    Ui::ExeIsRun *ui;
    QString selectMacroFirstText;
    QString stopRecordFirstText;
    QString noLockPlaceText;
    QString noLockInRuntimeText;
    QString noLockInPrivateFolderText;
    QMap<QString, QString> homeTexts;
    // Its walk state carries over from one file to the next, as the start-up load's does.
    LanguageLoader languageWalk;
};
