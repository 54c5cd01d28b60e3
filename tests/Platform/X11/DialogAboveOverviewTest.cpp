// A dialog up when the overview opens stays above it, as the program shows them: the overview names itself the
// dialog's owner before it is mapped. A server of the test's own with each window manager in the table (not under
// LUMIVAST_TEST_WM).
#include "Platform/X11/OwnWindows.h"
#include "tests/Platform/X11/XServerFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace lumivast;
using namespace lumivast::test::x11;

namespace {

class DialogAboveOverviewTest : public X11PlatformTest, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override { startWithWindowManager(QString::fromLatin1(GetParam())); }

    xcb_window_t window(QRect rect)
    {
        xcb_connection_t* c = client->get();
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        const xcb_window_t id = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, id, screen->root, std::int16_t(rect.x()), std::int16_t(rect.y()),
                          std::uint16_t(rect.width()), std::uint16_t(rect.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          screen->root_visual, 0, nullptr);
        client->sync(); // made before the platform's connection asks about it
        return id;
    }
    // The child of the root that holds `window`: the window manager's frame, or the window itself.
    xcb_window_t topLevel(xcb_window_t window)
    {
        for (;;) {
            xcb_query_tree_reply_t* tree = xcb_query_tree_reply(client->get(), xcb_query_tree(client->get(), window), nullptr);
            if (!tree)
                return XCB_WINDOW_NONE;
            const xcb_window_t parent = tree->parent, root = tree->root;
            std::free(tree);
            if (parent == root || parent == XCB_WINDOW_NONE)
                return window;
            window = parent;
        }
    }
    // Whether the server stacks `upper` (with its frame) above `lower`.
    bool stackedAbove(xcb_window_t upper, xcb_window_t lower)
    {
        const xcb_window_t top = topLevel(upper), bottom = topLevel(lower);
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(client->get(), xcb_query_tree(client->get(), client->root()), nullptr);
        if (!tree)
            return false;
        const xcb_window_t* children = xcb_query_tree_children(tree);
        int upperAt = -1, lowerAt = -1;
        // Bottom first.
        for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
            if (children[i] == top)
                upperAt = i;
            if (children[i] == bottom)
                lowerAt = i;
        }
        std::free(tree);
        return upperAt >= 0 && lowerAt >= 0 && upperAt > lowerAt;
    }
};

TEST_P(DialogAboveOverviewTest, ADialogUpWhenTheOverviewOpensStaysAboveIt)
{
    if (!windowManager)
        return;
    xcb_connection_t* c = client->get();
    const xcb_window_t dialog = window(QRect(300, 250, 400, 200));
    const xcb_atom_t dialogType = client->atom("_NET_WM_WINDOW_TYPE_DIALOG");
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, dialog, client->atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 1, &dialogType);
    xcb_map_window(c, dialog);
    ASSERT_TRUE(client->waitUntil([&] { return client->viewable(dialog); }));

    // As the program opens the overview: prepared, named the dialog's owner, then mapped.
    auto& panels = dynamic_cast<x11::X11PanelWindows&>(Platform::current().panelWindows());
    const xcb_window_t overview = window(QRect(0, 0, 1024, 768));
    panels.prepare(overview, {.takesKeys = true, .level = PanelLevel::overlay});
    panels.keepAbove(dialog, overview);
    xcb_map_window(c, overview);
    client->sync();
    EXPECT_TRUE(client->waitUntil([&] {
        scheduler.advance(25ms);
        return client->viewable(overview) && client->viewable(dialog) && stackedAbove(dialog, overview);
    })) << "the dialog is under the overview";

    // Let go, the dialog keeps no tie to it.
    panels.keepAbove(dialog, std::nullopt);
    EXPECT_TRUE(client->waitUntil([&] { return !client->windowCardinal(dialog, "WM_TRANSIENT_FOR"); }));
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, DialogAboveOverviewTest, ::testing::Values("openbox", "icewm"),
                         [](const auto& info) { return std::string(info.param); });

} // namespace
