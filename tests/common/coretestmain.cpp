/*
 * Entry of the core test binary; RunCoreTests does all the setup.
 */
#include "coretest.h"

int main(int argc, char** argv)
{
    return RunCoreTests(argc, argv);
}
