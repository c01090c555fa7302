/*
 * Captures one key for the macro page through a keyboard hook that lives as long as the dialog is
 * open. Each hook message replaces keyName and the text on show, and the buttons record in
 * `accepted` whether that key is wanted. The hook is taken out on every way of ending.
 */
#include "widgets/macro/addKey.h"
#include "ui_addKey.h"

#include "core/codecs/MacroKeyNames.h"
#include "core/hub/Globals.h"
#include "core/hub/PostMsg.h"
#include "core/settings/ConfigIni.h"
#include "core/settings/LanguageTables.h"

#include <QKeyEvent>

addKey::addKey(QWidget *parent)
    : NoticeDialog(parent)
    , ui(new Ui::addKey)
{
    ui->setupUi(this);
    m_hook.Install();
    // The callback holds `this`, so the hook must be uninstalled before the dialog is gone.
    m_hook.callback
        = [this](int keyCode, bool downOrUp, bool aotu) { UpdateCapslockTip(keyCode, downOrUp, aotu); };
    applySkin(ui->addKeyA, ui->label, ui->CloseButton, { ui->NewHong, ui->NewHong_2 });
    ui->lineEdit->setStyleSheet(QStringLiteral("QLineEdit{color: %1;}")
                                    .arg(ConfigTable::colorRgb(ConfigTable::SkinColor::LineEdit)));
    ui->lineEdit->setFocus(Qt::ActiveWindowFocusReason);
    PostMsg::Connect(SIGNAL(SigAllLanguage(int)), this, SLOT(SlotAllLanguage(int)));
    SlotAllLanguage(languageIndex);
    scaleFontsToScreen();
}

addKey::~addKey()
{
    // Covers a dialog destroyed without passing through done(). After a button this is a repeated
    // call, so Uninstall() has to bear being called again.
    m_hook.Uninstall();
    delete ui;
}

void addKey::done(int result)
{
    // Every end passes here: the buttons, Escape handling and a close by the window system.
    m_hook.Uninstall();
    NoticeDialog::done(result);
}

void addKey::keyPressEvent(QKeyEvent *e)
{
    // Escape and F12 are keys to capture, not commands.
    if (e->key() == Qt::Key_Escape || e->key() == Qt::Key_F12) {
        // Accepted here, Escape does not reach the base class, where QDialog would reject on it.
        e->accept();
        return;
    }
    NoticeDialog::keyPressEvent(e);
}

void addKey::on_CloseButton_clicked()
{
    // keyName keeps the last captured key on a cancel too; `accepted` is what tells the two
    // endings apart.
    accepted = false;
    m_hook.Uninstall();
    reject();
}

void addKey::on_NewHong_clicked()
{
    accepted = true;
    m_hook.Uninstall();
    accept();
}

void addKey::on_NewHong_2_clicked()
{
    accepted = false;
    m_hook.Uninstall();
    reject();
}

// Presses and releases are treated alike and the latest message wins; a key without a name empties
// both keyName and the entry.
void addKey::UpdateCapslockTip(int keyCode, bool downOrUp, bool aotu)
{
    Q_UNUSED(downOrUp)
    Q_UNUSED(aotu)
    keyName = VirtualKeyToKeyName(keyCode).value_or(QString());
    ui->lineEdit->setText(keyName);
}

void addKey::SlotAllLanguage(int index)
{
    ui->label->setText(languageText(LanguageTables::home, QStringLiteral("EnterKey"), index));
    ui->NewHong->setText(languageText(LanguageTables::common, QStringLiteral("OK"), index));
    ui->NewHong_2->setText(languageText(LanguageTables::common, QStringLiteral("Cancel"), index));
}
