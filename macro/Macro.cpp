#include "macro/Macro.h"

#include "app/Globals.h"
#include "app/PostMsg.h"

Macro::Macro(QWidget *parent)
    : QWidget(parent)
{
    PostMsg::Connect(
        SIGNAL(SigButtonToMacro(FlashDataMap, int)), this, SLOT(SlotButtonToMacro(FlashDataMap, int)));
    PostMsg::Connect(
        SIGNAL(SigMacroDownLoadData(QString, int)), this, SLOT(SlotMacroDownLoadData(QString, int)));
    PostMsg::Connect(SIGNAL(SigSetMacroPage()), this, SLOT(SlotSetMacroPage()));
    PostMsg::Connect(SIGNAL(SigAllLanguage(int)), this, SLOT(SlotAllLanguage(int)));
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

void Macro::SlotAllLanguage(int /*index*/)
{
}
