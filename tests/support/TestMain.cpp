// The main of every test program: the tests, or with "--child NAME" one child entry point
// (ChildEntry.h).
#include "tests/support/ChildEntry.h"

#include <gtest/gtest.h>

#include <cstring>

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    if (argc == 3 && std::strcmp(argv[1], "--child") == 0)
        return RunRegisteredChildEntry(argv[2]);
    return RUN_ALL_TESTS();
}
