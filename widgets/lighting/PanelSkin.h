#pragma once

#include <QString>

class QComboBox;

// The style sheets the lighting panels share: their mode boxes, sliders, captions and
// read-only numbers look alike. Colours come from the [Option] triples of Config.ini.
namespace PanelSkin
{
// url("<folder><file>"), quoted so that a folder with spaces still loads.
QString url(const QString &folder, const QString &file);
// A mode box drawn from the folder's box pictures, with a styled drop-down list that
// shows at most five entries.
void styleModeBox(QComboBox *box, const QString &folder);
QString sliderSheet(const QString &folder);
QString captionSheet();
// The track that stands in for a slider the chosen mode does not use: the slider's groove,
// dimmed, without a handle.
QString idleTrackSheet();
QString numberSheet();

// The fourteen colour presets of the lighting panels, buttons "toolButtonColorA".."N".
struct Preset {
    char letter;
    int r, g, b;
};
extern const Preset presets[14];
} // namespace PanelSkin
