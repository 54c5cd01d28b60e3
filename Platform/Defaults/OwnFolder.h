#pragma once

#include <string>
#include <vector>

namespace lumivast {

// Creates `path` (mode 0700) when missing. Empty when it is a real folder
// owned by this user with mode 0700, else what is wrong with it. Plain C++:
// the executable's front uses it before it loads Qt.
std::string ownFolderProblem(const std::string& path);

// The longest name the program binds a socket under in its private folder
// (".listen-XXXXXX/s", where the running instance makes its socket before
// moving it to "lumivast.socket"): a folder whose path leaves no room for it
// in a socket address cannot hold the socket.
inline constexpr std::size_t kLongestSocketName = 16;

// The user's private folder for the running instance's socket and the real
// desktop's own files: the runtime folder, or else a folder made for this
// user under the temporary folder, or else (another user took that name) one
// in the user's cache folder; each only when it is this user's alone and
// short enough to hold a socket. Never a fixed name in a shared folder.
struct PrivateFolderChoice {
    std::string path;
    std::string error;                 // why no folder can be used; empty when `path` is good
    std::vector<std::string> passedBy; // why each earlier candidate was not taken ("not using X because Y")
};
PrivateFolderChoice findPrivateFolder();

} // namespace lumivast
