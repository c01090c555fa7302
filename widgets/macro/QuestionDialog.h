#pragma once

#include "widgets/dialogs/NoticeDialog.h"

namespace Ui
{
class QuestionDialog;
}

// Asks for the name of a new macro or the new name of one: refuses punctuation
// that names cannot hold, all typing while Shift is held, and anything beyond 30
// bytes. The caller reads enteredName after exec(); empty means nothing to do.
class QuestionDialog : public NoticeDialog
{
    Q_OBJECT
public:
    explicit QuestionDialog(QWidget *parent = nullptr);
    ~QuestionDialog() override;

    // 0: the new-macro question; any other value: the rename question.
    void SetQuestionText(int flag);

    QString enteredName;

protected:
    bool eventFilter(QObject *obj, QEvent *event) override;
    void keyPressEvent(QKeyEvent *e) override;
    void keyReleaseEvent(QKeyEvent *e) override;

private slots:
    void WindowClosedLan();
    void on_CloseButton_clicked();
    void on_NewHong_clicked();
    void SlotAllLanguage(int index);
    void on_lineEdit_textEdited(QString arg1);

private:
    Ui::QuestionDialog *ui;
    QString selectMacroFirstText;
    QString inputMacroNameText;
};
