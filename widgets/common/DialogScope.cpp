#include "widgets/common/DialogScope.h"

#include "core/devicelink/SettingsImage.h"
#include "core/hub/PostMsg.h"

#include <QWidget>

DialogScope::DialogScope(QWidget *dialog, For what)
    : m_dialog(dialog)
    , m_binding(SettingsImage::bindingId())
    , m_profile(SettingsImage::profileId())
    , m_for(what)
    , m_letGo(SettingsImage::released())
{
    PostMsg::ConnectTyped(
        &PostMsg::SigMainPageChange, this,
        [this] {
            m_letGo = true;
            closeWhenGone();
        },
        Qt::AutoConnection, "DialogScope::letGo");
    // Each comes after a change of profile or device: a report of the mouse's profile,
    // an image read, the factory values shown, another device opened. They come from the
    // library's thread; the check runs on this one.
    auto check = [this] { closeWhenGone(); };
    PostMsg::ConnectTyped(&PostMsg::SigUpDataConfigUI, this, check, Qt::AutoConnection, "DialogScope::check");
    PostMsg::ConnectTyped(&PostMsg::SigUpDataLightUIButton, this, check, Qt::AutoConnection, "DialogScope::check");
    PostMsg::ConnectTyped(&PostMsg::SigFormReset, this, check, Qt::AutoConnection, "DialogScope::check");
    PostMsg::ConnectTyped(&PostMsg::SigSelectMouseInfo, this, check, Qt::AutoConnection, "DialogScope::check");
}

bool DialogScope::holds() const
{
    return !m_letGo && !SettingsImage::released() && SettingsImage::bindingId() == m_binding
        && (m_for == For::Device || SettingsImage::profileId() == m_profile);
}

void DialogScope::closeWhenGone()
{
    if (m_dialog && m_dialog->isVisible() && !holds())
        m_dialog->close();
}
