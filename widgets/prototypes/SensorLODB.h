#pragma once

#include <QFrame>
#include <QString>

class QButtonGroup;

namespace Ui
{
class SensorLODB;
}

// The lift-off distance as a row of exclusive check boxes: 1 mm, 2 mm and a 0.7 mm box
// that stays hidden until ShowLOD07. A click writes the box's code; a refused write
// leaves the clicked box checked.
class SensorLODB : public QFrame
{
    Q_OBJECT
public:
    explicit SensorLODB(QWidget *parent = nullptr);
    ~SensorLODB() override;

    void ShowLOD07();
    void HideLOD07();
    // MM1 and MM2 only; the 0.7 mm box keeps its state.
    void SetEnabled(bool on);
    // 0: 1 mm, 1: 2 mm, 2: 0.7 mm (only while that box is on screen); the device code
    // minus one.
    void SetLOD(int index);
    void SetText(const QString &text);
    void SetTips(const QString &text);

private slots:
    void on_MM0_clicked(bool checked);
    void on_MM1_clicked(bool checked);
    void on_MM2_clicked(bool checked);

private:
    void write(int code);

    Ui::SensorLODB *ui;
    QString pictureDir;
    QButtonGroup *buttonGroup = nullptr;
};
