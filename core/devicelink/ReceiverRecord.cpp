#include "core/devicelink/ReceiverRecord.h"

#include "core/hub/Globals.h"

#include <mutex>

namespace
{
std::mutex &lock()
{
    static std::mutex m;
    return m;
}
} // namespace

bool ReceiverRecord::exchange(const std::function<bool(DongleRGB &)> &exchange)
{
    std::lock_guard<std::mutex> guard(lock());
    return exchange(dongleRGB);
}

DongleRGB ReceiverRecord::snapshot()
{
    std::lock_guard<std::mutex> guard(lock());
    return dongleRGB;
}
