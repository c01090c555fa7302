#pragma once

#include "core/platform/KeyboardHook.h"
#include "widgets/dialogs/NoticeDialog.h"

namespace Ui
{
class addKey;
}

// Captures one keyboard key for a macro step through its own keyboard hook: the
// field shows the name of the last key pressed or released, Escape and F12
// included, and OK returns it. The hook is removed however the dialog ends.
class addKey : public NoticeDialog
{
    Q_OBJECT
public:
    explicit addKey(QWidget *parent = nullptr);
    ~addKey() override;

    bool accepted = false;
    QString keyName;

    const KeyboardHook &hook() const { return m_hook; }

    void done(int result) override;

protected:
    void keyPressEvent(QKeyEvent *e) override;

private slots:
    void on_CloseButton_clicked();
    void on_NewHong_clicked();
    void on_NewHong_2_clicked();
    void UpdateCapslockTip(int keyCode, bool downOrUp, bool aotu);
    void SlotAllLanguage(int index);

private:
    Ui::addKey *ui;
    KeyboardHook m_hook { KeyboardHook::Variant::KeyEntry };
};
