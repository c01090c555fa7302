#pragma once

#include <new>

// A global that lives until the process ends: built in place like any other, never
// destroyed, so leaving does not free one by one what the system takes back whole.
// Its address is fixed before any code runs, so other files' globals may point at it.
template <typename T> union ProcessLifetime {
    ProcessLifetime() { new (&value) T(); }
    ~ProcessLifetime() { }
    T value;
};
