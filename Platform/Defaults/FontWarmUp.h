#pragma once

#include <thread>

namespace lumivast {

// Reads the system's font configuration (fontconfig's files and caches) on a
// thread of its own while the application object is made, so the first text
// the status item draws does not wait for it. Text drawn earlier simply reads
// it itself; fontconfig keeps one configuration whichever thread loads it.
// Held by the start-up code until the program ends, which joins the thread.
class FontWarmUp final {
public:
    FontWarmUp();
    ~FontWarmUp();
    FontWarmUp(const FontWarmUp&) = delete;
    FontWarmUp& operator=(const FontWarmUp&) = delete;

private:
    std::jthread m_reader;
};

} // namespace lumivast
