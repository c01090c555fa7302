// Compiled with the core library's build rules by the layer probes; it must not
// compile. WIDGET_HEADER is the include under test.
#include WIDGET_HEADER

int probe()
{
    return 0;
}
