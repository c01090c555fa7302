#pragma once

#include "widgets/dialogs/NoticeDialog.h"

namespace Ui
{
class UpDateWarning;
}

// A one-button notice whose message its caller sets.
class UpDateWarning : public NoticeDialog
{
    Q_OBJECT
public:
    explicit UpDateWarning(QWidget *parent = nullptr);
    ~UpDateWarning() override;

    // The message stays through language changes; only the OK text follows them.
    void SetWarningText(QString text);
    // A message naming a folder (its %1): the notice grows to show a folder of up to 60
    // characters whole; a longer one is shortened in its middle as the room needs.
    void SetWarningText(const QString &text, const QString &folder);
    // Why no macro command works: the macro folder is reached through this link
    // (MacroFolder::linkedFolder), which the message names.
    void SetMacroFolderLinkText(const QString &linkedFolder);

private slots:
    void on_CloseButton_clicked();
    void SlotAllLanguage(int index);
    void on_NewHong_clicked();

private:
    Ui::UpDateWarning *ui;
};
