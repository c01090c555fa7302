#pragma once

#include <QFrame>
#include <QString>

class QButtonGroup;
class QCheckBox;

namespace Ui
{
class OneLed;
}

// The panel of receivers with one status LED: three options of what the LED tells,
// written as byte 0 (1..3) of the receiver record DongleRGB and sent at once. The
// boxes form one exclusive group; the lighting page selects one through the setters.
class OneLed : public QFrame
{
    Q_OBJECT
public:
    explicit OneLed(QWidget *parent = nullptr);
    ~OneLed() override;

    // Index 0..2 checks that box with every box silent, and counts as confirmed; any
    // other index changes nothing.
    void SetOptionSilent(int index);
    // The option the receiver last took or the page last set, -1 before any.
    int confirmedOption() const { return confirmed; }

private slots:
    void SlotAllLanguage(int index);
    void on_ReUntil_toggled(bool checked);
    void on_ReUntil_2_toggled(bool checked);
    void on_ReUntil_3_toggled(bool checked);

private:
    void ApplySkin();
    void OptionToggled(int index, bool checked);
    // Checks the confirmed box (none before any) with all three boxes silent.
    void ShowConfirmed();
    QCheckBox *box(int index) const;
    Ui::OneLed *ui;
    QButtonGroup *group;
    QString picturePath;
    int confirmed = -1;
};
