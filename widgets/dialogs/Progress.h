#pragma once

#include "widgets/dialogs/NoticeDialog.h"

namespace Ui
{
class Progress;
}

// A notice that follows an upgrade's progress phases: the percentage line and bar while
// it runs, the result and an OK button when it ends. Closing after a failure returns to
// the device list; closing after a success lets the next upgrade step go on.
class Progress : public NoticeDialog
{
    Q_OBJECT
public:
    explicit Progress(QWidget *parent = nullptr);
    ~Progress() override;

    static void ScaleFont(QWidget *widget, double factor);

public slots:
    void SlotAllLanguage(int index);
    void SlotCloseProgress();
    void SlotProgress(int schedue, int Discrib);

private slots:
    void on_CloseButton_clicked();
    void on_NewHong_clicked();

private:
    QString PercentLine(int percent) const;
    void CloseAfterResult();

    Ui::Progress *ui;
    QString upgradingText;
    QString failText;
    QString successText;
    // The run ended in a failure: kept apart from the label, whose text is another
    // language's after a language switch.
    bool failed = false;
};
