#pragma once

#include <QList>
#include <QObject>
#include <QString>

class QFrame;
class QLabel;
class QMouseEvent;
class QSlider;
class QSpinBox;
class QToolButton;
class QWidget;

// The colour and level controls the lighting panels share: three channel boxes with
// minus and plus, a swatch, a board to pick a screen colour from, fourteen presets
// and the two level rows. Each panel keeps its own writer: it hears ColourChanged.
class ColourControls : public QObject
{
    Q_OBJECT
public:
    struct Level {
        QSlider *slider;
        QSpinBox *number;
        QFrame *line; // stands in for the row while the mode has no such level
    };
    struct Widgets {
        QSpinBox *r, *g, *b;
        QToolButton *addR, *addG, *addB, *reduceR, *reduceG, *reduceB;
        QLabel *swatch, *board;
        Level light, speed;
        QList<QWidget *> colourGroup; // shown only in the colour modes, beside the presets
    };

    // The preset buttons are the panel's "toolButtonColor<letter><presetSuffix>".
    ColourControls(QWidget *panel, const Widgets &widgets, const QString &presetSuffix);

    // The buttons and the colour pick act while input is off, while the device answers,
    // or while the lighting page fills; otherwise they raise the offline notice instead.
    static bool OfflineGuardPasses();

    QToolButton *PresetButton(int preset) const;
    // The skin of every control held here, pictures from `folder`.
    void ApplySkin(const QString &folder);
    void ShowControls(int mode);
    void ShowSwatch(int r, int g, int b);
    void SetChannels(int r, int g, int b);
    // A press on the board picks the screen colour under it; a press anywhere outside
    // the number boxes takes the focus from them.
    void Pressed(QMouseEvent *event);

signals:
    // A channel box changed; the swatch already shows the colour the boxes hold.
    void ColourChanged(int r, int g, int b);

private:
    void Step(QSpinBox *box, int delta);
    void ApplyPreset(int preset);
    QWidget *panel;
    Widgets w;
    QString presetSuffix;
};
