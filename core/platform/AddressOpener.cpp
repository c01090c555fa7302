/*
 * Parses and vets an address, then hands the URL to the replacement opener when one is set, else
 * to the desktop.
 */
#include "core/platform/AddressOpener.h"

#include <QDesktopServices>

namespace
{
std::function<bool(const QUrl &)> &opener()
{
    static std::function<bool(const QUrl &)> f;
    return f;
}
} // namespace

bool AddressOpener::open(const QString &address)
{
    const QUrl url(address.trimmed(), QUrl::TolerantMode);
    const QString scheme = url.scheme().toLower();
    // An address without a scheme, such as "example.org", parses as a path with no host and is
    // refused.
    if (!url.isValid() || url.host().isEmpty()
        || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return false;
    if (opener())
        return opener()(url);
    return QDesktopServices::openUrl(url);
}

void AddressOpener::setOpener(std::function<bool(const QUrl &)> f)
{
    opener() = std::move(f);
}
