// The program's windows under xfwm4, which takes a desktop number set before mapping for one of its own:
// Xfce's window manager on a server of the test's own (not under LUMIVAST_TEST_WM: it is always xfwm4 here).
#include "Platform/X11/OwnWindows.h"
#include "tests/Platform/X11/XServerFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace lumivast;
using namespace lumivast::test::x11;

namespace {

class Xfwm4Test : public X11PlatformTest {
protected:
    void SetUp() override { startWithWindowManager(QStringLiteral("xfwm4"), 4u); }
    // Waits on X events, letting the platform's own delayed work run meanwhile.
    bool waitUntil(const std::function<bool()>& condition)
    {
        return client->waitUntil([&] {
            scheduler.advance(25ms);
            return condition();
        });
    }
    xcb_window_t makeWindow(int y)
    {
        xcb_connection_t* c = client->get();
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        const xcb_window_t w = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, w, screen->root, 100, std::int16_t(y), 300, 80, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          screen->root_visual, 0, nullptr);
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        return w;
    }
    std::optional<std::uint32_t> windowCardinal(xcb_window_t window, const char* property)
    {
        return client->windowCardinal(window, property);
    }
    bool viewable(xcb_window_t window) { return client->viewable(window); }

};

// The overview, the window finder and the desktop label show on the desktop they were opened on, and on
// every other one after it.
TEST_F(Xfwm4Test, ThePanelsOfEveryDesktopShowOnTheOneShownAndStayAcrossASwitch)
{
    showDesktop(1);
    auto& panels = dynamic_cast<x11::X11PanelWindows&>(Platform::current().panelWindows());
    const struct {
        const char* name;
        PanelTraits traits;
    } cases[] = {
        {"the overview", {.takesKeys = true, .level = PanelLevel::overlay}},
        {"the window finder", {.takesKeys = true, .level = PanelLevel::modal}},
        {"the desktop label", {.takesKeys = false, .clickThrough = true, .level = PanelLevel::belowNormal}},
    };
    std::vector<xcb_window_t> windows;
    int y = 0;
    for (const auto& k : cases) {
        const xcb_window_t w = makeWindow(y += 120);
        panels.prepare(w, k.traits);
        xcb_map_window(client->get(), w);
        xcb_flush(client->get());
        windows.push_back(w);
    }
    for (std::size_t i = 0; i < windows.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_TRUE(waitUntil([&] { return viewable(windows[i]) && windowCardinal(windows[i], "_NET_WM_DESKTOP") == kEveryDesktop; }))
            << "on desktop " << windowCardinal(windows[i], "_NET_WM_DESKTOP").value_or(0) << ", viewable " << viewable(windows[i]);
    }
    showDesktop(3);
    showDesktop(0);
    for (std::size_t i = 0; i < windows.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_TRUE(waitUntil([&] { return viewable(windows[i]); })) << "hidden by the switch";
    }
}

} // namespace
