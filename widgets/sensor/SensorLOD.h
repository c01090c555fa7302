#pragma once

#include <QFrame>
#include <QString>

namespace Ui
{
class SensorLOD;
}

// The lift-off distance list: "1mm" and "2mm", and "0.7mm" at the top for sensors that
// have it. A choice writes the distance's code (1 mm: 1, 2 mm: 2, 0.7 mm: 3) to byte 5
// of the settings image and tells the home page its text; a refused choice shows the
// confirmed distance again.
class SensorLOD : public QFrame
{
    Q_OBJECT
public:
    explicit SensorLOD(QWidget *parent = nullptr);
    ~SensorLOD() override;

    // Inserts "0.7mm" at the top of a list of two; otherwise nothing.
    void AddLOD07();
    // Removes "0.7mm" from a list of three; otherwise nothing.
    void RemoveLOD07();
    void SetEnabled(bool enabled);
    // Shows the distance the device reports: index 0 = 1 mm, 1 = 2 mm, 2 = 0.7 mm (the
    // device's code less one) and announces it to the home page, also when the list
    // lacks it (then no item is selected). Other indexes change and announce nothing.
    void SetLOD(int index);
    void SetText(QString text);
    void SetTips(QString text);

private slots:
    void on_LOD_currentIndexChanged(int index);

private:
    // The item that shows a distance in the list as it stands; -1 when it has none.
    int itemOf(int distance) const;

    Ui::SensorLOD *ui;
    QString picturePath;
    // The distance last confirmed (0 = 1 mm, 1 = 2 mm, 2 = 0.7 mm); -1 until the first.
    int lodIndex = -1;
};
