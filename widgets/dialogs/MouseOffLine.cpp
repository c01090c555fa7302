#include "widgets/dialogs/MouseOffLine.h"
#include "ui_MouseOffLine.h"

#include "core/hub/Globals.h"
#include "core/hub/PostMsg.h"
#include "core/settings/LanguageTables.h"

int offlineNoticeKind = 0;

MouseOffLine::MouseOffLine(QWidget *parent)
    : NoticeDialog(parent)
    , ui(new Ui::MouseOffLine)
{
    ui->setupUi(this);
    // The online poll closes the notice by itself once the device answers again.
    PostMsg::Connect(SIGNAL(SigCloseOffOnline()), this, SLOT(on_CloseButton_clicked()));
    // Back on the list nothing polls the mouse: the notice would stay after it is back.
    closeWhenTheDeviceIsLetGo();
    applySkin(ui->MouseOffLineA, ui->label, ui->CloseButton, { ui->NewHong });
    PostMsg::Connect(SIGNAL(SigAllLanguage(int)), this, SLOT(SlotAllLanguage(int)));
    SlotAllLanguage(languageIndex);
    scaleFontsToScreen();
}

MouseOffLine::~MouseOffLine()
{
    delete ui;
}

void MouseOffLine::on_NewHong_clicked()
{
    close();
}

void MouseOffLine::on_CloseButton_clicked()
{
    close();
}

void MouseOffLine::SlotAllLanguage(int index)
{
    if (offlineNoticeKind == 0)
        ui->label->setText(languageText(LanguageTables::infoTips, QStringLiteral("DialogOffline"), index));
    else if (offlineNoticeKind == 1)
        ui->label->setText(languageText(LanguageTables::infoTips, QStringLiteral("TimeOut"), index));
    ui->NewHong->setText(languageText(LanguageTables::common, QStringLiteral("OK"), index));
}
