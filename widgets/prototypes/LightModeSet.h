#pragma once

#include <QDialog>
#include <QString>

class QMouseEvent;

namespace Ui
{
class LightModeSet;
}

// A lighting-mode editor: six modes, brightness and speed sliders, a colour made of
// three 0..255 numbers with plus and minus buttons and a preview, fourteen preset
// colours and a colour board that picks the screen colour under the pointer. The mode
// decides which controls show. It keeps its choices in its controls only: nothing is
// read from or written to a device or a file.
class LightModeSet : public QDialog
{
    Q_OBJECT
public:
    explicit LightModeSet(QWidget *parent = nullptr);
    ~LightModeSet() override;

public slots:
    void on_AddR_clicked();
    void on_AddG_clicked();
    void on_AddB_clicked();
    void on_ReduceR_clicked();
    void on_ReduceG_clicked();
    void on_ReduceB_clicked();
    void on_RSpinBox_valueChanged(int arg1);
    void on_GSpinBox_valueChanged(int arg1);
    void on_BSpinBox_valueChanged(int arg1);
    void on_toolButtonColorA_clicked();
    void on_toolButtonColorB_clicked();
    void on_toolButtonColorC_clicked();
    void on_toolButtonColorD_clicked();
    void on_toolButtonColorE_clicked();
    void on_toolButtonColorF_clicked();
    void on_toolButtonColorG_clicked();
    void on_toolButtonColorH_clicked();
    void on_toolButtonColorI_clicked();
    void on_toolButtonColorJ_clicked();
    void on_toolButtonColorK_clicked();
    void on_toolButtonColorL_clicked();
    void on_toolButtonColorM_clicked();
    void on_toolButtonColorN_clicked();
    // The dialog keeps the form's texts in every language.
    void SlotAllLanguage(int index);
    void on_CloseButton_clicked();
    void on_LightMod_currentIndexChanged(int index);

protected:
    // Takes the focus from the number boxes, and on the colour board picks the screen
    // colour under the pointer.
    void mousePressEvent(QMouseEvent *event) override;

private:
    void applyPreset(int index);
    void showPreview();
    void showPreview(int red, int green, int blue);

    Ui::LightModeSet *ui;
    QString pictureDir;
};
