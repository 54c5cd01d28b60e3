#pragma once

#include <thread>

namespace lumivast {

// Reads Qt's list of the system's fonts on a thread of its own while the
// launch goes on, so the first text the status item draws does not wait for
// it. Made once the application object exists (the list comes from its
// platform); Qt's font database serves every thread, and text drawn earlier
// simply waits for the list. Held by the start-up code until the program
// ends, which joins the thread.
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
