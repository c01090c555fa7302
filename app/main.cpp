/*
 * Passes the arguments to runApplication() and returns its exit code.
 */
#include "widgets/app/Startup.h"

int main(int argc, char *argv[])
{
    return runApplication(argc, argv);
}
