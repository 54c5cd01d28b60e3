// The overview under MATE's window manager, which grants full screen to normal windows only: a server of the
// test's own with marco (not under LUMIVAST_TEST_WM: it is always marco here).
#include "Platform/X11/OwnWindows.h"
#include "tests/Platform/X11/XServerFixture.h"

#include <gtest/gtest.h>

#include <array>

using namespace lumivast;
using namespace lumivast::test::x11;

namespace {

class MarcoTest : public X11PlatformTest {
protected:
    void SetUp() override { startWithWindowManager(QStringLiteral("marco")); }
};

// The overview as the toolkit makes it: a frameless utility window, transient for the program's leader window,
// the size of its content, in the middle.
TEST_F(MarcoTest, TheOverviewCoversTheWholeMonitor)
{
    xcb_connection_t* c = client->get();
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t overview = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, overview, screen->root, 100, 60, 824, 600, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, 0, nullptr);
    const xcb_atom_t utility = client->atom("_NET_WM_WINDOW_TYPE_UTILITY");
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, overview, client->atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 1, &utility);
    const xcb_window_t leader = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, leader, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0,
                      nullptr);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, overview, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32, 1, &leader);
    const std::array<std::uint32_t, 5> noDecorations{2, 0, 0, 0, 0}; // _MOTIF_WM_HINTS: decorations, none
    const xcb_atom_t motif = client->atom("_MOTIF_WM_HINTS");
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, overview, motif, motif, 32, 5, noDecorations.data());
    // Mapped first: the toolkit maps it, and the states come as requests once the window manager has it.
    xcb_map_window(c, overview);
    ASSERT_TRUE(client->waitUntil([&] { return client->viewable(overview); }));
    auto& panels = dynamic_cast<x11::X11PanelWindows&>(Platform::current().panelWindows());
    panels.prepare(overview, {.takesKeys = true, .level = PanelLevel::overlay});
    const QRect whole(0, 0, screen->width_in_pixels, screen->height_in_pixels);
    EXPECT_TRUE(client->waitUntil([&] {
        scheduler.advance(25ms);
        return client->viewable(overview) && client->onScreen(overview) == whole;
    })) << "shown at " << client->onScreen(overview).x() << "," << client->onScreen(overview).y() << " " << client->onScreen(overview).width() << "x"
        << client->onScreen(overview).height();
}

} // namespace
