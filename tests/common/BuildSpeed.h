#pragma once

// How many times longer a limit that catches a wait that never ends, or a freeze a user
// would see, is in this build: a sanitized build runs everything several times slower,
// a flood's events included.
#ifdef VARNDEL_SANITIZED_BUILD
constexpr int SlowBuildFactor = 3;
#else
constexpr int SlowBuildFactor = 1;
#endif
