#pragma once

#include <QColor>
#include <QFrame>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

class QAbstractButton;
class QMouseEvent;
class QButtonGroup;
class QColorDialog;
class QToolButton;
class StageSwatch;

namespace Ui
{
class SensorDPI;
}

// The DPI stage editor of the sensor page: up to eight stages in a row, each a stage
// button showing its DPI over a colour swatch, the marker under the current stage, the
// stage-count list, and the slider with its read-only value box.
//
// Stages are numbered 0..7. The editor moves its slider by program only with the
// slider's signals blocked (DPI + and DPI - excepted), and then shows the same value in
// the value box and on the shown stage, so a program move never writes a DPI.
class SensorDPI : public QFrame
{
    Q_OBJECT
public:
    static constexpr int StageCount = 8;

    explicit SensorDPI(QWidget *parent = nullptr);
    ~SensorDPI() override;

    // Stage colours and DPI texts of the opened model from Config.ini.
    void LoadDefaults();

    // Selection and count.
    void SetCurrentStage(int stage);
    void SetStageCount(int index);
    void MoveMarker(int n);
    // Checks stage `stage` as the marker chose it, which selects and writes it; false
    // when the device is offline (the notice is raised) or refused the stage.
    bool SelectStageByMarker(int stage);

    // Texts and colours.
    void SetStageText(int stage, QString text);
    // "#rrggbb"; a pair that is not hexadecimal reads as 0.
    void SetStageColor(int stage, QString color);
    void RefreshSwatch(int stage);
    // Opens the colour dialog for the checked swatch; its choice reaches SetColor and is
    // written to that stage, whichever stage is checked by then.
    void ShowColorDialog();
    // Closes the colour dialog without a choice, and ends a press held to open it: the
    // stage it was meant for is no longer on screen (a new image, a reset, another device).
    void DiscardColorDialog();

    // The row drawn for `stage`: its button and swatch checked and enlarged, the others
    // plain, the marker under it and its DPI on the slider.
    void ShowSelectedStage(int stage);
    void UpdateStageStyle(int index);
    void ResetOtherSwatches(int stage);

    bool BlockCountSignals(bool block);
    void ClearCount();
    void InsertCountItem(int index, QString text);
    void SetCountIndex(int index);
    void SetCount(int count);
    void SetCurrentIndex(int stage);
    bool BlockSliderSignals(bool block);
    void SetSliderEnabled(bool enabled);
    void ReleaseSlider();
    void SetDPIMinimum(int value);
    void SetDPIMaximum(int value);
    void SetDPIValue(int value);
    void SetSpinValue(int value);
    void SetText(QString text);

    int CurrentStage() const { return currentStage; }
    int Count() const { return stageCount; }
    // The stage count the device last took, as the count list shows it.
    int TakenCount() const { return countIndex + 1; }
    QString StageColor(int stage) const;

public slots:
    void SetColor(QColor color);

    void on_ChooseEvent_currentIndexChanged(int index);
    void on_horizontalSliderC_valueChanged(int value);
    void on_horizontalSliderC_sliderMoved(int position);
    void on_ReduceLevelA_clicked();
    void on_AddLevelA_clicked();

    void on_BlueButton_toggled(bool checked) { StageToggled(0, checked); }
    void on_BrightRedButton_toggled(bool checked) { StageToggled(1, checked); }
    void on_RedButton_toggled(bool checked) { StageToggled(2, checked); }
    void on_YellowButton_toggled(bool checked) { StageToggled(3, checked); }
    void on_GreenButton_toggled(bool checked) { StageToggled(4, checked); }
    void on_PurpleButton_toggled(bool checked) { StageToggled(5, checked); }
    void on_LightBlueButton_toggled(bool checked) { StageToggled(6, checked); }
    void on_LightYellowButton_toggled(bool checked) { StageToggled(7, checked); }

    // A click arrives after the toggle, and also on the stage already checked.
    void on_BlueButton_clicked() { ShowSelectedStage(savedStage); }
    void on_BrightRedButton_clicked() { ShowSelectedStage(savedStage); }
    void on_RedButton_clicked() { ShowSelectedStage(savedStage); }
    void on_YellowButton_clicked() { ShowSelectedStage(savedStage); }
    void on_GreenButton_clicked() { ShowSelectedStage(savedStage); }
    void on_PurpleButton_clicked() { ShowSelectedStage(savedStage); }
    void on_LightBlueButton_clicked() { ShowSelectedStage(savedStage); }
    void on_LightYellowButton_clicked() { ShowSelectedStage(savedStage); }

    void on_BlueButtonA_toggled(bool checked) { SwatchToggled(0, checked); }
    void on_BrightRedButtonA_toggled(bool checked) { SwatchToggled(1, checked); }
    void on_RedButtonA_toggled(bool checked) { SwatchToggled(2, checked); }
    void on_YellowButtonA_toggled(bool checked) { SwatchToggled(3, checked); }
    void on_GreenButtonA_toggled(bool checked) { SwatchToggled(4, checked); }
    void on_PurpleButtonA_toggled(bool checked) { SwatchToggled(5, checked); }
    void on_LightBlueButtonA_toggled(bool checked) { SwatchToggled(6, checked); }
    void on_LightYellowButtonA_toggled(bool checked) { SwatchToggled(7, checked); }

    void on_BlueButtonA_clicked() { SwatchClicked(0); }
    void on_BrightRedButtonA_clicked() { SwatchClicked(1); }
    void on_RedButtonA_clicked() { SwatchClicked(2); }
    void on_YellowButtonA_clicked() { SwatchClicked(3); }
    void on_GreenButtonA_clicked() { SwatchClicked(4); }
    void on_PurpleButtonA_clicked() { SwatchClicked(5); }
    void on_LightBlueButtonA_clicked() { SwatchClicked(6); }
    void on_LightYellowButtonA_clicked() { SwatchClicked(7); }

protected:
    // The slider's wheel: one notch is one step of the range the DPI is in, as DPI + and
    // DPI - step, both ways.
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    void StageToggled(int stage, bool checked);
    void SwatchToggled(int stage, bool checked);
    // The dialog opens for the swatch clicked once its stage is selected: a selection the
    // mouse refused leaves another stage checked, which the user did not click.
    void SwatchClicked(int stage);
    // The marker dropped at `point`: selects the stage it reaches, or goes back.
    void DropMarker(const QPoint &point);
    // The slider's value on the step grid of its range; a value between two ranges
    // goes to the next range's minimum. Without ranges the value stays.
    int SnapDpi(int value);
    // The selected stage's swatch under `point` (editor coordinates), or -1.
    int SelectedSwatchAt(const QPoint &point) const;
    // The DPI the mouse holds for the checked stage (its text); the value box's without one.
    int HeldDpi() const;
    // The slider and the value box set back to HeldDpi(), the slider disabled with its
    // signals blocked until the next fill.
    void RevertSlider();

    QToolButton *StageButton(int stage) const;
    StageSwatch *Swatch(int stage) const;
    // Draws the swatch of `stage` in its colour, with the large frame when selected.
    void PaintSwatch(int stage, bool selected);
    void ShowStageLook(int stage, bool selected);
    void ShowSwatchLook(int stage, bool selected);
    // The slider moved without its value slot running, with the value box following.
    void ShowSliderValue(int value);

    Ui::SensorDPI *ui;
    QString picturePath;
    QButtonGroup *stageGroup = nullptr;
    QButtonGroup *colorGroup = nullptr;
    QColorDialog *colorDialog = nullptr;
    // The stage the colour dialog was opened for; -1 when none.
    int colorStage = -1;
    QString buttonColor;
    QRect stageRect[StageCount];
    QRect colorRect[StageCount];
    QRect dragArea;
    bool markerDragging = false;
    bool swatchPressed = false;
    QPoint dragOffset;
    int currentStage = 1;
    int stageCount = 1;
    QString stageColor[StageCount];
    // The swatch frames, plain and selected, decoded once.
    QPixmap swatchFrame[2];
    // The count list's index the device last took.
    int countIndex = 0;
    // The stage current before the last selection; kept equal to currentStage
    // whenever a fill or the device sets that.
    int savedStage = 1;
    // Wheel turn not yet making a whole notch (120 eighths of a degree).
    int wheelRemainder = 0;
};

// Writes `dpi` into stage `stage` (0..7) of the opened device as the sensor's register
// code and range byte. False when no stage is given (-1), when no code of the sensor
// fits, or when the device refuses; nothing is written then. `writtenDpi` receives the
// DPI the stored code stands for, which the display shows.
bool SetDpiStageValue(int stage, int dpi, int *writtenDpi = nullptr);
