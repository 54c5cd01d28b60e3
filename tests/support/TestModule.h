#pragma once

#include "Platform/Defaults/ModuleFile.h"

namespace lumivast::test {

// Its entry: `int entry()`, which answers 42.
inline constexpr ModuleInterface kTestModule{"lumivast-test-module.so", "org.lumivast.Test", 3};

} // namespace lumivast::test
