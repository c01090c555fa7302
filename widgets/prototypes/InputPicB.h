#pragma once

#include <QDialog>
#include <QString>

class QButtonGroup;

namespace Ui
{
class InputPicB;
}

// The second screen-picture dialog: the same controls as InputPicA in another layout,
// without the clock synchronisation.
class InputPicB : public QDialog
{
    Q_OBJECT
public:
    explicit InputPicB(QWidget *parent = nullptr);
    ~InputPicB() override;

public slots:
    void SlotAllLanguage(int index);
    void on_CloseButton_clicked();

private:
    Ui::InputPicB *ui;
    QString pictureDir;
    QButtonGroup *buttonGroup = nullptr;
};
