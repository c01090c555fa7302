/*
 * Creating a per-user shared segment fails while another process holds it, which reveals a running
 * copy.
 */
#include "platform/SingleInstance.h"

#include <unistd.h>

SingleInstance::SingleInstance(const QString &key)
    : m_memory(userKey(key))
{
}

QString SingleInstance::userKey(const QString &key)
{
    return key + QLatin1Char('.') + QString::number(::getuid());
}

bool SingleInstance::anotherIsRunning()
{
    // Detaching the last attachment destroys the segment; a live instance stays attached.
    if (m_memory.attach(QSharedMemory::ReadWrite))
        m_memory.detach();
    // Success leaves this process attached, so claim() then returns true without creating again.
    if (m_memory.create(1, QSharedMemory::ReadWrite))
        return false;
    // Any other failure reports no running copy.
    return m_memory.error() == QSharedMemory::AlreadyExists;
}

bool SingleInstance::claim()
{
    return m_memory.isAttached() || m_memory.create(1, QSharedMemory::ReadWrite);
}
