#pragma once

#include <QColor>
#include <QFrame>
#include <QString>

class QButtonGroup;
class QCheckBox;
class QColorDialog;
class QSlider;
class QSpinBox;
class QToolButton;

namespace Ui
{
class SensorDPIB;
}

// The DPI editor with all eight stages in rows: each row a stage toggle, a colour
// button, a DPI slider snapping to the model's DPI ranges and a read-only display.
// A count list above the rows sets how many stages the mouse steps through; a count
// below the current stage moves the current stage into the last row kept.
//
// The panel fills nothing by itself: a host sets its rows through the operations
// below, which move sliders with their signals blocked, so only a user's change of a
// slider writes a DPI (the first one included). Refused writes put no control back.
class SensorDPIB : public QFrame
{
    Q_OBJECT
public:
    static constexpr int StageCount = 8;

    explicit SensorDPIB(QWidget *parent = nullptr);
    ~SensorDPIB() override;

    // The DPI a slider value is shown and written as, by the ranges of the opened model
    // (dpiRanges): inside a range down to a multiple of its step, in the gap before a
    // range that range's minimum; otherwise, or with a step of 0, unchanged.
    // `pageStep` receives the step of the range that decided, or stays.
    static int SnapToRanges(int value, int *pageStep);

    bool BlockCountSignals(bool block);
    void ClearCount();
    // Signals are not blocked: the first item of an empty list becomes current and runs
    // the count slot.
    void InsertCountItem(int index, const QString &text);
    void SetCountIndex(int index);
    void BlockSliderSignals(bool block);
    void SetSlidersEnabled(bool enabled);
    void SetDPIMinimum(int value);
    void SetDPIMaximum(int value);
    // Shows a stage's DPI on its slider; writes nothing.
    void SetDPIValue(int value, int stage);
    void SetSpinValue(int value, int stage);
    // Slider and display of a stage from a decimal text; writes nothing.
    void SetStageValue(int stage, const QString &dpi);
    // "#rrggbb"; the button keeps its look until ApplyStageColor.
    void SetStageColor(int stage, const QString &color);
    void ApplyStageColor(int stage);
    void RefreshStageColors();
    void ResetStageButtonColors();
    // Checks the stage's toggle; its slot runs when it was not checked.
    void CheckStage(int stage);
    // As CheckStage, unless the device is offline while input is enabled: then only the
    // offline notice.
    void SelectStage(int stage);
    void SetCurrentIndex(int stage);
    // Shows the rows of stages 0..countIndex and hides the others.
    void SetStageCount(int countIndex);
    void SetText(const QString &text);

    int CurrentStage() const { return currentStage; }
    QString StageColor(int stage) const;

private slots:
    void on_horizontalSliderA_valueChanged(int value);
    void on_horizontalSliderB_valueChanged(int value);
    void on_horizontalSliderC_valueChanged(int value);
    void on_horizontalSliderD_valueChanged(int value);
    void on_horizontalSliderE_valueChanged(int value);
    void on_horizontalSliderF_valueChanged(int value);
    void on_horizontalSliderG_valueChanged(int value);
    void on_horizontalSliderH_valueChanged(int value);
    void on_MA_toggled(bool checked);
    void on_MB_toggled(bool checked);
    void on_MC_toggled(bool checked);
    void on_MD_toggled(bool checked);
    void on_ME_toggled(bool checked);
    void on_MF_toggled(bool checked);
    void on_MG_toggled(bool checked);
    void on_MH_toggled(bool checked);
    void on_ChooseEvent_currentIndexChanged(int index);
    void on_BlueButtonA_clicked();
    void on_BrightRedButtonA_clicked();
    void on_RedButtonA_clicked();
    void on_YellowButtonA_clicked();
    void on_GreenButtonA_clicked();
    void on_PurpleButtonA_clicked();
    void on_LightBlueButtonA_clicked();
    void on_LightYellowButtonA_clicked();
    void SetColor(QColor color);

private:
    QSlider *slider(int stage) const;
    QSpinBox *display(int stage) const;
    QToolButton *colorButton(int stage) const;
    QCheckBox *toggle(int stage) const;
    void sliderChanged(int stage, int value);
    void stageToggled(int stage, bool checked);
    void chooseColor(int stage);
    void swapStages(int current, int last);
    void setStageRow(int stage, int value);

    Ui::SensorDPIB *ui;
    QColorDialog *colorDialog = nullptr;
    QString pictureDir;
    QButtonGroup *stageGroup = nullptr;
    int currentStage = 1;
    QString stageColors[StageCount];
    int colorSlot = 0;
};
