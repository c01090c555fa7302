#include "ReadOnlyFolder.h"

#include <QFile>

#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace
{
const unsigned OverrideMask = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);

// The calling thread's effective capabilities with the two file-permission overrides
// taken out or put back (they stay permitted, so they can come back).
bool setOverrides(bool on)
{
    __user_cap_header_struct header { _LINUX_CAPABILITY_VERSION_3, 0 };
    __user_cap_data_struct data[2] {};
    if (::syscall(SYS_capget, &header, data) != 0)
        return false;
    if (on)
        data[0].effective |= data[0].permitted & OverrideMask;
    else
        data[0].effective &= ~OverrideMask;
    return ::syscall(SYS_capset, &header, data) == 0;
}
} // namespace

ReadOnlyFolder::ReadOnlyFolder(const QString &folder)
    : m_folder(folder)
{
    m_active = QFile::setPermissions(folder,
        QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther
            | QFile::ExeOther);
    if (m_active && ::geteuid() == 0)
        m_droppedOverride = setOverrides(false);
}

ReadOnlyFolder::~ReadOnlyFolder()
{
    release();
}

bool ReadOnlyFolder::holds() const
{
    // access() judges root by its real id, whatever the thread's capabilities: try it.
    if (!m_active)
        return false;
    QFile probe(m_folder + QStringLiteral("/.write-probe"));
    if (!probe.open(QIODevice::WriteOnly))
        return true;
    probe.remove();
    return false;
}

void ReadOnlyFolder::release()
{
    if (m_droppedOverride) {
        setOverrides(true);
        m_droppedOverride = false;
    }
    if (m_active) {
        QFile::setPermissions(m_folder,
            QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup
                | QFile::ReadOther | QFile::ExeOther);
        m_active = false;
    }
}

void ReadOnlyFolder::dropOverridesForExec()
{
    // Out of the bounding set first (that takes CAP_SETPCAP, still held): root's exec
    // would otherwise give them back.
    for (const int capability : { CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH }) {
        ::prctl(PR_CAPBSET_DROP, capability, 0, 0, 0);
        ::prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_LOWER, capability, 0, 0);
    }
    __user_cap_header_struct header { _LINUX_CAPABILITY_VERSION_3, 0 };
    __user_cap_data_struct data[2] {};
    if (::syscall(SYS_capget, &header, data) != 0)
        return;
    data[0].effective &= ~OverrideMask;
    data[0].permitted &= ~OverrideMask;
    data[0].inheritable &= ~OverrideMask;
    ::syscall(SYS_capset, &header, data);
}

bool ReadOnlyFolder::overridesHeldBy(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return true;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("CapEff:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) & OverrideMask) != 0;
    }
    return true;
}
