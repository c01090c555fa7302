#pragma once

#include "hidusb/FlashDataMap.h"

#include <QString>

class MyConmboBox;
class QWidget;

// The key page's settings export and import and its list of the mouse's profiles.
// Dialogs open over the page.
class KeySettingsTransfer
{
public:
    KeySettingsTransfer(QWidget *page, MyConmboBox *profiles);

    // The caption of the profile items in the language, each item followed by its number.
    void setLanguage(int index);
    // Fills the list with `total` profiles (one when the mouse names none) and selects
    // `selected`; the list is passed on to the other pages either way.
    void showProfiles(int total, int selected, bool enabled);
    // The same profiles again with the current caption, the selection kept.
    void relabelProfiles();
    // Switches the mouse to the chosen profile; offline or refused, the list goes back.
    void chooseProfile(int index);
    // Asks for a file and writes the image of the last full read into it.
    void exportSettings();
    // Asks for a file and has the wait dialog write it to the mouse; offline, the
    // offline notice only.
    void importSettings();

private:
    // Writes the settings export file whole; false (with a notice) when it was refused
    // or could not be written.
    bool ExportConfigFile(const QString &fileName, const FlashDataMap &image);
    void showNotice(const QString &text);

    QWidget *page;
    MyConmboBox *profiles;
    QString profileLabelPrefix;
};
