#pragma once

#include <string>
#include <string_view>

namespace lumivast {

// The path of `file` in the executable's own folder (read from the system,
// never the current folder: a launcher's folder is anyone's); empty when the
// executable cannot be found. Plain C++: the executable's front uses it
// before it loads Qt, and the program for its modules.
std::string besideExecutable(std::string_view file);

} // namespace lumivast
