#include "tests/support/TestModule.h"

// A module of the program's kind with nothing behind it, for the loader's tests.
namespace {

int answer()
{
    return 42;
}

} // namespace

LUMIVAST_MODULE(lumivast::test::kTestModule, answer);
