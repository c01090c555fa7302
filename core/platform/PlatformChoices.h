#pragma once

// The choices the application makes about Qt's platform before its application object
// exists. The benchmark's yardstick window makes the same ones through this class, so
// that the two are compared like with like.
class PlatformChoices
{
public:
    // Before the application object: no high-DPI scaling by Qt (the application scales
    // itself), and under X11 no OpenGL drivers unless the user chose them.
    PlatformChoices();
    // Once the first window exists: the platform has made its choice, and programs the
    // application starts (a browser) get the environment it had.
    void firstWindowShown();

private:
    bool m_glSetHere = false;
};
