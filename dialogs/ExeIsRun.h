#pragma once

#include "dialogs/NoticeDialog.h"

#include <QJsonValue>

namespace Ui
{
class ExeIsRun;
}

// The notice that another instance runs already. Start-up shows it before the text
// tables exist, so it reads its few texts from the stored language's file itself.
// The macro page reuses it for two plain messages.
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

    // The language file read for a language index.
    static QString languageFilePath(int index);

private slots:
    void on_NewHong_clicked();
    void on_CloseButton_clicked();
    void SlotChangeLanguage(int index);

private:
    Ui::ExeIsRun *ui;
    QString selectMacroFirstText;
    QString stopRecordFirstText;
    // Walk state; like the start-up loader's it is set only by member names and
    // outlives the object that held them.
    bool mousePart = false;
    QString currentSection;
};
