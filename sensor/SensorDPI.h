#pragma once

#include <QColor>
#include <QFrame>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

class QAbstractButton;
class QButtonGroup;
class QColorDialog;
class QToolButton;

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
    void SelectStageByMarker(int stage);

    // Texts and colours.
    void SetStageText(int stage, QString text);
    // "#rrggbb"; a pair that is not hexadecimal reads as 0.
    void SetStageColor(int stage, QString color);
    void RefreshSwatch(int stage);
    // Opens the colour dialog for the checked swatch; its choice reaches SetColor.
    void ShowColorDialog();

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
    QString StageColor(int stage) const;

public slots:
    void SetColor(QColor color);

private:
    QToolButton *StageButton(int stage) const;
    QToolButton *Swatch(int stage) const;
    QString StageButtonStyle(const QString &picture) const;
    QString SwatchStyle(int stage, const QString &picture) const;
    void ShowStageLook(int stage, bool selected);
    void ShowSwatchLook(int stage, bool selected);
    // The slider moved without its value slot running, with the value box following.
    void ShowSliderValue(int value);

    Ui::SensorDPI *ui;
    QString picturePath;
    QButtonGroup *stageGroup = nullptr;
    QButtonGroup *colorGroup = nullptr;
    QColorDialog *colorDialog = nullptr;
    QStringList buttonColorList;
    QString buttonColor;
    QRect stageRect[StageCount];
    QRect colorRect[StageCount];
    QPoint markerPos[StageCount];
    QRect dragArea;
    bool markerDragging = false;
    QPoint dragOffset;
    int currentStage = 1;
    int stageCount = 1;
    QString stageColor[StageCount];
    int swapFromStage = 0;
    int countIndex = 0;
    int savedStage = 0;
};

// Writes `dpi` into stage `stage` (0..7) of the opened device as the sensor's register
// code and range byte. False when no stage is given (-1), when no code of the sensor
// fits, or when the device refuses; nothing is written then. `writtenDpi` receives the
// DPI the stored code stands for, which the display shows.
bool SetDpiStageValue(int stage, int dpi, int *writtenDpi = nullptr);
