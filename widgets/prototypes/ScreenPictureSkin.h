#pragma once

class QButtonGroup;
class QDialog;
class QFrame;
class QLabel;
class QSlider;
class QString;
class QToolButton;

// The skin and picture-slot group the two screen-picture dialogs share.
namespace ScreenPictureSkin
{
struct Widgets {
    QFrame *frame;
    QToolButton *checkButton;
    QToolButton *pictureSlots[4];
    QToolButton *input;
    QToolButton *output;
    QSlider *brightness;
    QToolButton *closeButton;
    QLabel *labels[7];
};
// Fills `group` (made exclusive) with the four picture slots and applies the skin of
// `dir` to every widget.
void apply(const Widgets &widgets, QButtonGroup *group, const QString &dir);

// The widgets of either dialog's form: both forms use the same object names.
template <typename Form> Widgets widgetsOf(Form *ui)
{
    return { ui->InputPicAFrame, ui->CheckButton,
        { ui->toolButtonA, ui->toolButtonB, ui->toolButtonC, ui->toolButtonD }, ui->Input, ui->Output,
        ui->SpeedH, ui->CloseButton,
        { ui->label, ui->label_2, ui->label_3, ui->label_4, ui->label_5, ui->label_6, ui->label_7 } };
}
// What both dialogs do once their form is set up: font scale, frameless window flags,
// the pictures' folder (into `pictureDir`) and the skin. Returns the picture-slot group.
QButtonGroup *setUpDialog(QDialog *dialog, const Widgets &widgets, QString *pictureDir);
} // namespace ScreenPictureSkin
