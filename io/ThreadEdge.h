#pragma once

// Tells ThreadSanitizer about an order between threads that Qt provides with locks it
// cannot see (Qt is not built with it, and its locks wait on bare futexes): what one
// thread did before release(at) happens before what another does after acquire(at).
// Only for hand-offs Qt really orders; nothing at all in a normal build.
#if defined(__SANITIZE_THREAD__)
#define THREAD_EDGE_WATCHED 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define THREAD_EDGE_WATCHED 1
#endif
#endif

#ifdef THREAD_EDGE_WATCHED
#include <sanitizer/tsan_interface.h>
#endif

namespace ThreadEdge
{
#ifdef THREAD_EDGE_WATCHED
constexpr bool Watched = true;
inline void release(void *at)
{
    __tsan_release(at);
}
inline void acquire(void *at)
{
    __tsan_acquire(at);
}
#else
constexpr bool Watched = false;
inline void release(void *)
{
}
inline void acquire(void *)
{
}
#endif
} // namespace ThreadEdge
