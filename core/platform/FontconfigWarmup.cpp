/*
 * Runs FcInit() on its own thread; built without fontconfig, it starts none.
 */
#include "core/platform/FontconfigWarmup.h"

#if defined(VARNDEL_HAVE_FONTCONFIG)
#include <fontconfig/fontconfig.h>
#endif

FontconfigWarmup::FontconfigWarmup()
{
#if defined(VARNDEL_HAVE_FONTCONFIG)
    m_thread = std::thread([] { FcInit(); });
#endif
}

FontconfigWarmup::~FontconfigWarmup()
{
    wait();
}

void FontconfigWarmup::wait()
{
    // False after a join, so the destructor may wait again.
    if (m_thread.joinable())
        m_thread.join();
}
