#pragma once

#include <QDialog>
#include <QString>
#include <memory>

#include "core/platform/Clock.h"

class KeyboardHook;

namespace Ui
{
class GroupKey;
}

// The combination-key dialog: up to three keys, the ticked modifiers first, then the
// keys captured through the keyboard hook. The hook lives from construction until the
// dialog ends, whichever way it ends.
class GroupKey : public QDialog
{
    Q_OBJECT
public:
    explicit GroupKey(QWidget *parent = nullptr);
    ~GroupKey() override;

    // Set only by an OK that found three keys or fewer; keyText is then the result.
    bool confirmed = false;
    QString keyText;

    // The name of a virtual-key code as the dialog shows it; empty for keys it does not take.
    static QString keyName(int keyCode);
    // The names of a combination text, "Num+" being one name; none for empty text.
    static QStringList names(const QString &text);
    bool hookInstalled() const;

public slots:
    void UpdateCapslockTip(int keyCode, bool downOrUp, bool aotu);
    void SlotAllLanguage(int index);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private slots:
    void on_CloseButton_clicked();
    void on_NewHong_2_clicked();
    void on_NewHong_clicked();
    void on_lineEdit_textEdited(QString arg1);

private:
    void removeHook();

    std::unique_ptr<KeyboardHook> hook;
    int plusCount = 0; // names shown at the last capture, less one
    int lastKey = -1;
    bool firstKey = true;
    ElapsedClock keyTimer; // the application clock, so tests can step past the window
    Ui::GroupKey *ui;
    QString picturePath;
};
