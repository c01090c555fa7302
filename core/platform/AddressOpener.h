#pragma once

#include <QUrl>
#include <functional>

// Opens a web address in the user's browser. Only http and https addresses are opened:
// the address comes from a data file, and another scheme could start any program.
namespace AddressOpener
{
// False when the address was refused or could not be handed on.
bool open(const QString &address);
// Tests hand the accepted URL to this instead of a browser; an empty one restores it.
void setOpener(std::function<bool(const QUrl &)> opener);
} // namespace AddressOpener
