// The program's panels under a window manager that keeps no window on every desktop (herbstluftwm): a server
// of the test's own with it (not under LUMIVAST_TEST_WM: it is always herbstluftwm here).
#include "Platform/X11/Desktops.h"
#include "Platform/X11/OwnWindows.h"
#include "tests/Platform/X11/XServerFixture.h"

#include <gtest/gtest.h>

using namespace lumivast;
using namespace lumivast::test::x11;

namespace {

class HerbstluftwmTest : public X11PlatformTest {
protected:
    void SetUp() override { startWithWindowManager(QStringLiteral("herbstluftwm"), 4u); }
};

// The desktop label sits under the windows on every desktop, not on the first one only.
TEST_F(HerbstluftwmTest, TheDesktopLabelShowsOnEveryDesktopUnderTheWindows)
{
    xcb_connection_t* c = client->get();
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t label = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, label, screen->root, 400, 300, 200, 60, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, 0, nullptr);
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    auto& panels = dynamic_cast<x11::X11PanelWindows&>(Platform::current().panelWindows());
    panels.prepare(label, {.takesKeys = false, .clickThrough = true, .level = PanelLevel::belowNormal});
    xcb_map_window(c, label);
    xcb_flush(c);
    ASSERT_TRUE(client->waitUntil([&] { return client->viewable(label); }));
    // A window of the user's, over it.
    const xcb_window_t window = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 300, 200, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, 0, nullptr);
    xcb_map_window(c, window);
    xcb_flush(c);
    ASSERT_TRUE(client->waitUntil([&] { return client->viewable(window); }));
    // The label is lowered once the scheduler has looked for its mapping.
    const auto lowest = [&] {
        auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, screen->root), nullptr);
        xcb_window_t first = XCB_NONE;
        const xcb_window_t* children = tree ? xcb_query_tree_children(tree) : nullptr;
        // The bottom-most viewable child of the root.
        for (int i = 0; tree && i < xcb_query_tree_children_length(tree) && first == XCB_NONE; ++i) {
            if (client->viewable(children[i]))
                first = children[i];
        }
        std::free(tree);
        return first;
    };
    EXPECT_TRUE(client->waitUntil([&] {
        scheduler.advance(25ms);
        return lowest() == label;
    })) << "the label is not under the windows";

    for (std::uint32_t desktop : {1u, 3u, 0u}) {
        SCOPED_TRACE(desktop);
        showDesktop(desktop);
        EXPECT_TRUE(client->waitUntil([&] { return client->viewable(window) == (desktop == 0); }));
        EXPECT_TRUE(client->viewable(label)) << "hidden with the desktop it was mapped on";
    }
}

// Its tags are known by their names from the first look, and it is left its names: herbstluftwm writes its own list
// again at each change of its tags, over any name written.
TEST_F(HerbstluftwmTest, ItsTagsAreKnownByTheirNamesAndNoNameIsWrittenOverThem)
{
    const QStringList tags{"1", "2", "3", "4"};
    ASSERT_TRUE(client->waitUntil([&] { return client->desktopNames() == tags; }));
    auto x = x11::XConnection::open(display);
    ASSERT_TRUE(x);
    const std::vector<x11::Row> rows = x11::readRows(*x);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_TRUE(rows[0].namesItself);
    EXPECT_EQ(rows[0].ownNames, tags);
    client->propertyChanges("_NET_DESKTOP_NAMES", 50ms); // those before
    for (int i = 0; i < 3; ++i) {
        Platform::current().desktopNames().setStoredNames({{x11::managedNumber(0, 1), QStringLiteral("Mail")}});
        scheduler.runPending();
    }
    EXPECT_EQ(client->propertyChanges("_NET_DESKTOP_NAMES", 300ms), 0);
    EXPECT_EQ(client->desktopNames(), tags);
}

} // namespace
