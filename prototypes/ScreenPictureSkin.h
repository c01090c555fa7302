#pragma once

class QButtonGroup;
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
} // namespace ScreenPictureSkin
