#include "macro/Macro.h"

#include "app/Globals.h"
#include "app/PostMsg.h"
#include "keys/MacroKeyNames.h"

Macro::Macro(QWidget *parent)
    : QWidget(parent)
{
    PostMsg::Connect(
        SIGNAL(SigButtonToMacro(FlashDataMap, int)), this, SLOT(SlotButtonToMacro(FlashDataMap, int)));
    PostMsg::Connect(
        SIGNAL(SigMacroDownLoadData(QString, int)), this, SLOT(SlotMacroDownLoadData(QString, int)));
    PostMsg::Connect(SIGNAL(SigSetMacroPage()), this, SLOT(SlotSetMacroPage()));
    PostMsg::Connect(SIGNAL(SigAllLanguage(int)), this, SLOT(SlotAllLanguage(int)));
    SlotAllLanguage(languageIndex);
}

void Macro::SlotButtonToMacro(FlashDataMap /*DataMap*/, int /*KeyNumer*/)
{
}

void Macro::SlotMacroDownLoadData(QString /*MacroName*/, int /*index*/)
{
}

void Macro::SlotSetMacroPage()
{
    if (macroRecording) {
        macroRecording = false;
        emit PostMsg::Instance()->SigStartRecord(1);
    }
}

void Macro::SlotAllLanguage(int index)
{
    // Macro steps name mouse buttons by these labels; until they are set every
    // click step would be saved as keyboard usage 0.
    SetMouseButtonNames(index);
}
