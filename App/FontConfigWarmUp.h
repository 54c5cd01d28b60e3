#pragma once

#include <thread>

namespace lumivast {

// Reads the system's font configuration (fontconfig's files and caches, some
// milliseconds of parsing) on a thread of its own while the program's module
// and Qt are loaded and the application object is made, so that the first
// text the status item draws does not wait for it. The library is found by
// name at run time: the executable links no fontconfig, and where it is
// missing nothing is read early. fontconfig keeps one configuration for the
// process, which Qt then finds made. Joined when it goes.
class FontConfigWarmUp final {
public:
    FontConfigWarmUp();
    ~FontConfigWarmUp();
    FontConfigWarmUp(const FontConfigWarmUp&) = delete;
    FontConfigWarmUp& operator=(const FontConfigWarmUp&) = delete;

private:
    std::thread m_reader;
};

} // namespace lumivast
