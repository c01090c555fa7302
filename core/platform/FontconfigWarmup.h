#pragma once

#include <thread>

// Fontconfig reads its configuration and its font list once per process: the largest
// single item of the start, and the same for any Qt program that shows a widget. Begun
// first, it runs on a thread of its own while Qt loads its platform plugin and connects
// to the display; wait() before the first widget, which asks for a font. The same work,
// just sooner: the fonts chosen do not change.
class FontconfigWarmup
{
public:
    FontconfigWarmup();
    ~FontconfigWarmup();
    void wait();

private:
    std::thread m_thread;
};
