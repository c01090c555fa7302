#pragma once

#include "hidusb/FlashDataMap.h"
#include "widgets/common/PageFill.h"

#include <QButtonGroup>
#include <QWidget>

namespace Ui
{
class Advanced;
}

// The advanced settings page: sleep time, 20K-fps mode, long-range mode and angle
// tuning, each on its own panel. The page decides which of the last three a device has
// and stacks the shown ones from the top; it fills them from each image and writes
// nothing itself. A second tab of DPI curves is built but never shown.
class Advanced : public QWidget
{
    Q_OBJECT
public:
    explicit Advanced(QWidget *parent = nullptr);
    ~Advanced() override;

protected:
    // Wheel turns stop here: they scroll nothing and never reach the parent widgets.
    void wheelEvent(QWheelEvent *event) override;

public slots:
    void SlotUpDataSenSorUISensor(FlashDataMap DataMap);
    void SlotUpDataSenSorUIB(FlashDataMap DataMap);
    void SlotAllLanguage(int index);
    void SlotFormReset();
    void SlotForm();
    void SlotFormB();
    void SlotLongRangeMode(bool Select);
    void Slot20KOpen(bool Open);
    // Lays the page out from the panel flags and the model; the argument is not used.
    void SetPos(int index);

private slots:
    void on_verticalScrollBar_valueChanged(int value);
    void on_checkBox_3_clicked(bool checked);
    void on_checkBox_4_clicked(bool checked);
    void on_checkBox_5_clicked(bool checked);
    void on_checkBox_6_clicked(bool checked);
    void on_checkBox_2_clicked(bool checked);

private:
    void fillFromImage(const FlashDataMap &image, PageFillSource source);
    // The long-range panel is for wireless models whose Config.ini list offers it.
    void ShowLongRangeForModel();
    void SetDpiModeLabelsActive(bool active);

    Ui::Advanced *ui;
    QButtonGroup *modeGroup = nullptr;
    bool showKfps = false;
    bool showLongRange = false;
};
