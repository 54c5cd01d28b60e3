#pragma once

#include <string>

namespace lumivast {

// Creates `path` (mode 0700) when missing. Empty when it is a real folder
// owned by this user with mode 0700, else what is wrong with it. Plain C++:
// the executable's front uses it before it loads Qt.
std::string ownFolderProblem(const std::string& path);

} // namespace lumivast
