// A dialog up when a panel that takes keys opens (the overview, the window finder and the app launcher) stays above
// it, as the program shows them: the panel names itself the dialog's owner before it is mapped, the dialog is
// raised, then the panel is mapped, raised and activated. A server of the test's own with each window manager in
// the table (not under LUMIVAST_TEST_WM).
#include "Platform/X11/OwnWindows.h"
#include "tests/Platform/X11/XServerFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <tuple>

using namespace lumivast;
using namespace lumivast::test::x11;

namespace {

// A panel that takes keys as the program shows it.
struct KeyPanelKind {
    const char* name;
    PanelTraits traits;
    QRect frame;
};

// gtest names a case's panel by it.
void PrintTo(const KeyPanelKind& kind, std::ostream* out)
{
    *out << kind.name;
}

const KeyPanelKind kOverview{"overview", {.takesKeys = true, .level = PanelLevel::overlay}, QRect(0, 0, 1024, 768)};
// The window finder and the app launcher are one kind of panel, over the middle of the screen.
const KeyPanelKind kSearchPanel{"finderAndLauncher", {.takesKeys = true, .level = PanelLevel::modal}, QRect(202, 84, 620, 440)};

class DialogAboveKeyPanelTest : public X11PlatformTest,
                                public ::testing::WithParamInterface<std::tuple<const char*, KeyPanelKind>> {
protected:
    void SetUp() override { startWithWindowManager(QString::fromLatin1(std::get<0>(GetParam()))); }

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

TEST_P(DialogAboveKeyPanelTest, ADialogUpWhenAPanelThatTakesKeysOpensStaysAboveIt)
{
    if (!windowManager)
        return;
    const KeyPanelKind& kind = std::get<1>(GetParam());
    xcb_connection_t* c = client->get();
    // As the program's dialogs: above other windows.
    const xcb_window_t dialog = window(QRect(300, 250, 400, 200));
    const xcb_atom_t dialogType = client->atom("_NET_WM_WINDOW_TYPE_DIALOG");
    const xcb_atom_t above = client->atom("_NET_WM_STATE_ABOVE");
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, dialog, client->atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 1, &dialogType);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, dialog, client->atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 32, 1, &above);
    xcb_map_window(c, dialog);
    ASSERT_TRUE(client->waitUntil([&] { return client->viewable(dialog); }));

    // As the program opens the panel: prepared, named the dialog's owner and the dialog raised, then mapped,
    // raised and activated.
    auto& panels = dynamic_cast<x11::X11PanelWindows&>(Platform::current().panelWindows());
    const xcb_window_t panel = window(kind.frame);
    panels.prepare(panel, kind.traits);
    panels.keepAbove(dialog, panel);
    const std::uint32_t raise = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(c, dialog, XCB_CONFIG_WINDOW_STACK_MODE, &raise);
    xcb_map_window(c, panel);
    xcb_configure_window(c, panel, XCB_CONFIG_WINDOW_STACK_MODE, &raise);
    client->askAsPager(panel, "_NET_ACTIVE_WINDOW");
    EXPECT_TRUE(client->waitUntil([&] {
        scheduler.advance(25ms);
        return client->viewable(panel) && client->viewable(dialog) && stackedAbove(dialog, panel);
    })) << "the dialog is under the " << kind.name;
    // And stays so once the program has told the window manager all it tells (its looks end within 10 s), and the
    // window manager has done what it was asked before the panel is activated once more.
    scheduler.advance(10s);
    client->askAsPager(panel, "_NET_ACTIVE_WINDOW");
    EXPECT_TRUE(client->waitUntil([&] { return client->rootCardinal("_NET_ACTIVE_WINDOW") == panel; }));
    EXPECT_TRUE(stackedAbove(dialog, panel)) << "the dialog went under the " << kind.name;

    // Let go, the dialog keeps no tie to it.
    panels.keepAbove(dialog, std::nullopt);
    EXPECT_TRUE(client->waitUntil([&] { return !client->windowCardinal(dialog, "WM_TRANSIENT_FOR"); }));
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, DialogAboveKeyPanelTest,
                         ::testing::Combine(::testing::Values("openbox", "icewm"), ::testing::Values(kOverview, kSearchPanel)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param)) + "_" + std::get<1>(info.param).name;
                         });

} // namespace
