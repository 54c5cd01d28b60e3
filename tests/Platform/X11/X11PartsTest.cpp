// The real desktop's own parts: its words, the parts it lacks, and the keys its window manager holds.
#include "App/Program/AppDelegateAlerts.h"
#include "Core/Settings/Settings.h"
#include "Core/Settings/SettingsTransfer.h"
#include "Core/Spaces/SpaceModel.h"
#include "Core/Switching/GlobalHotKey.h"
#include "Core/Switching/ShortcutManager.h"
#include "Platform/PanelWindows.h"
#include "UI/MenuBar/TrayStatusItem.h"
#include "UI/Settings/EdgeStyle.h"
#include "tests/Platform/X11/XServerFixture.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace lumivast;
using namespace lumivast::test::x11;

namespace {

class X11PartsTest : public SharedDesktopTest {
protected:
    // The tray's selection's owner now, or none.
    xcb_window_t trayOwner()
    {
        std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> owner(
            xcb_get_selection_owner_reply(client->get(), xcb_get_selection_owner(client->get(), client->atom("_NET_SYSTEM_TRAY_S0")),
                                          nullptr),
            &std::free);
        return owner ? owner->owner : xcb_window_t(XCB_NONE);
    }
    // A window of the test's that takes the tray's selection, as a tray starting up does.
    xcb_window_t startTray()
    {
        const xcb_window_t tray = client->plainWindow(QRect(0, 0, 10, 10), 0x000000, 0);
        xcb_set_selection_owner(client->get(), tray, client->atom("_NET_SYSTEM_TRAY_S0"), XCB_CURRENT_TIME);
        xcb_flush(client->get());
        EXPECT_TRUE(client->waitUntil([&] { return trayOwner() == tray; }));
        return tray;
    }
    // The tray's colours (normal, error, warning and success, 16 bits a channel): `normal`, red for errors.
    void publishTrayColours(xcb_window_t tray, std::uint32_t normal)
    {
        const auto channel = [normal](int shift) { return ((normal >> shift) & 0xff) * 0x101; };
        const std::uint32_t colors[12] = {channel(16), channel(8), channel(0), 0xffff, 0, 0,
                                          channel(16), channel(8), channel(0), channel(16), channel(8), channel(0)};
        xcb_change_property(client->get(), XCB_PROP_MODE_REPLACE, tray, client->atom("_NET_SYSTEM_TRAY_COLORS"),
                            XCB_ATOM_CARDINAL, 32, 12, colors);
        xcb_flush(client->get());
    }
};

TEST_F(X11PartsTest, TheDesktopNamesItsOwnPartsAndHasOnlyItsPagersNames)
{
    const SystemParts::Words words = platform->parts().words();
    const SystemParts::Words first;
    EXPECT_EQ(words.computer, "computer");
    EXPECT_EQ(words.fileManager, "the file manager");
    EXPECT_EQ(words.systemSettings, "system settings");
    EXPECT_EQ(words.statusArea, "system tray");
    EXPECT_EQ(words.commandKey, "ctrl");
    EXPECT_EQ(words.logoKey, "super");
    EXPECT_FALSE(words.system.isEmpty());
    EXPECT_NE(words.system, first.system);
    EXPECT_FALSE(words.system.contains(QRegularExpression("\\d"))) << "the name, not the version";
    using P = SystemParts::Part;
    for (P part : {P::dock, P::missionControl, P::trackpadGestures, P::shortcutsTool, P::appleScript, P::checkableSettings,
                   P::permissionPrompts, P::desktopShortcuts, P::altTabIsFree, P::fullscreenSpaces, P::commandKeyGlyph,
                   P::firstSystemApps})
        EXPECT_FALSE(platform->parts().has(part)) << int(part);
    EXPECT_TRUE(platform->parts().has(P::desktopNames)) << "the window manager's pager shows them";
}

// The welcome as the real desktop words it: the program's keys reach it from anywhere in an X11 session, and
// only over X11 windows where the X server is a Wayland compositor's (KWin and mutter share their desktops, so
// the overview is there to open).
TEST_F(X11PartsTest, TheWelcomeSaysWhereTheKeysWorkInTheSessionItRunsIn)
{
    const QString x11 = QStringLiteral("Lumivast lives in your system tray. Press Ctrl+Alt+Space to open the Space overview.");
    const QString xwayland = QStringLiteral(
        "Lumivast lives in your system tray. Press Ctrl+Alt+Space to open the Space overview while a window of an X11 "
        "program has the keyboard. To reach it from anywhere, bind commands such as \"lumivast switch-space 2\" or "
        "\"xdg-open lumivast://overview\" to keys in the desktop's own keyboard settings.");
    const struct {
        const char* session;
        const char* waylandDisplay;
        const char* sessionType;
        QString expected;
    } cases[] = {
        {"X11", "", "x11", x11},
        {"no session type", "", "", x11},
        {"Xwayland, by its display", "wayland-0", "", xwayland},
        {"Xwayland, by the session type", "", "wayland", xwayland},
    };
    const QByteArray keptDisplay = qgetenv("WAYLAND_DISPLAY"), keptType = qgetenv("XDG_SESSION_TYPE");
    const auto set = [](const char* name, const QByteArray& value) {
        if (value.isEmpty())
            qunsetenv(name);
        else
            qputenv(name, value);
    };
    for (const auto& k : cases) {
        set("WAYLAND_DISPLAY", k.waylandDisplay);
        set("XDG_SESSION_TYPE", k.sessionType);
        use(display);
        EXPECT_EQ(Alerts::onboardingText(QStringLiteral("Ctrl+Alt+Space"), platform->parts(), true), k.expected) << k.session;
    }
    set("WAYLAND_DISPLAY", keptDisplay);
    set("XDG_SESSION_TYPE", keptType);
}

// A tray that publishes its colours has the status item drawn in its foreground; one that does not, or no tray, none.
TEST_F(X11PartsTest, TheTraysForegroundIsWhatItsOwnerPublishes)
{
    PanelWindows& panels = platform->panelWindows();
    if (trayOwner() != XCB_NONE)
        GTEST_SKIP() << "a tray runs on the shared desktop";
    EXPECT_EQ(panels.statusAreaForeground(), std::nullopt);

    const xcb_window_t tray = startTray();
    EXPECT_EQ(panels.statusAreaForeground(), std::nullopt) << "no colours published";

    publishTrayColours(tray, 0xeedd11);
    EXPECT_TRUE(client->waitUntil([&] { return panels.statusAreaForeground() == 0xeedd11u; }));

    xcb_destroy_window(client->get(), tray);
    xcb_flush(client->get());
    EXPECT_TRUE(client->waitUntil([&] { return !panels.statusAreaForeground(); }));
}

// A tray keeps publishing the colours of the theme it started with: the item reads against what the panel
// shows around it instead, read from the screen.
TEST_F(X11PartsTest, TheItemReadsAgainstThePanelItsTrayDrawsNotTheColoursItPublishes)
{
    PanelWindows& panels = platform->panelWindows();
    const QRect item(220, 309, 22, 22);
    // Nothing of one colour there yet: a window of its own for each half of the ring.
    const xcb_window_t left = client->plainWindow(QRect(100, 300, 131, 40), 0x2b2b2b, 0);
    const xcb_window_t right = client->plainWindow(QRect(231, 300, 131, 40), 0xf6f5f4, 0);
    ASSERT_TRUE(client->waitUntil([&] { return panels.colourAround(item) == std::nullopt; }));
    xcb_destroy_window(client->get(), right);
    xcb_destroy_window(client->get(), left);
    // A dark panel, and an item window in the stale dark ink the tray still publishes.
    const xcb_window_t panel = client->plainWindow(QRect(100, 300, 300, 40), 0x2b2b2b, 0);
    const xcb_window_t glyphs = client->plainWindow(item, 0x2e3436, 0);
    ASSERT_TRUE(client->waitUntil([&] { return panels.colourAround(item) == 0x2b2b2bu; }));

    using T = TrayStatusItem;
    const QColor stale(0x2e3436), panelShown(QRgb(*panels.colourAround(item)));
    const std::optional<QColor> ink = T::inkOver(stale, panelShown);
    ASSERT_TRUE(ink);
    EXPECT_GE(EdgeStyle::contrast(*ink, panelShown), T::kLeastContrast) << ink->name().toStdString();

    // The panel's theme turned light: the same published colour now reads and is taken as it is.
    xcb_destroy_window(client->get(), glyphs);
    xcb_destroy_window(client->get(), panel);
    const xcb_window_t light = client->plainWindow(QRect(100, 300, 300, 40), 0xf6f5f4, 0);
    ASSERT_TRUE(client->waitUntil([&] { return panels.colourAround(item) == 0xf6f5f4u; }));
    EXPECT_EQ(T::inkOver(stale, QColor(0xf6f5f4)), stale);
    xcb_destroy_window(client->get(), light);
    xcb_flush(client->get());
}

// The item itself, in a tray that publishes a colour its panel no longer shows: its glyphs take the ink that
// reads on the panel's pixels, not the published colour; and a theme changed under the running tray is seen at
// the next look at the panel, 2 s on, with no event to say so.
TEST_F(X11PartsTest, TheItemsInkComesFromThePanelsPixelsAndIsLookedAtAgainEveryTwoSeconds)
{
    PanelWindows& panels = platform->panelWindows();
    if (trayOwner() != XCB_NONE)
        GTEST_SKIP() << "a tray runs on the shared desktop";
    const xcb_window_t tray = startTray();
    const std::uint32_t published = 0x2e3436; // a light theme's dark ink
    publishTrayColours(tray, published);
    const QRect place(220, 309, 22, 22);
    const xcb_window_t dark = client->plainWindow(QRect(100, 300, 300, 40), 0x2b2b2b, 0);
    // A loaded machine may take its time; a pass stays fast.
    ASSERT_TRUE(client->waitUntil([&] { return panels.statusAreaForeground() == published; }, 20s));
    ASSERT_TRUE(client->waitUntil([&] { return panels.colourAround(place) == 0x2b2b2bu; }, 20s));

    TrayStatusItem item(scheduler);
    item.setPlaceSource([place] { return place; });
    QImage glyph(16, 16, QImage::Format_ARGB32_Premultiplied);
    glyph.fill(Qt::black);
    item.setImage(StatusItem::Image{glyph, true});
    scheduler.runPending();
    // The colour of the glyph's middle in the image the tray was given.
    const auto ink = [&item] {
        const QImage shown = item.shownImage().convertToFormat(QImage::Format_ARGB32);
        return QColor::fromRgba(shown.pixel(shown.width() / 2, shown.height() / 2));
    };
    EXPECT_EQ(ink().alpha(), 255);
    EXPECT_NE(ink().rgb() & 0xffffff, published);
    EXPECT_GE(EdgeStyle::contrast(ink(), QColor(0x2b2b2b)), TrayStatusItem::kLeastContrast) << ink().name().toStdString();

    // The panel turns light under the running tray, which still publishes the same colour: now it reads.
    xcb_destroy_window(client->get(), dark);
    const xcb_window_t light = client->plainWindow(QRect(100, 300, 300, 40), 0xf6f5f4, 0);
    ASSERT_TRUE(client->waitUntil([&] { return panels.colourAround(place) == 0xf6f5f4u; }, 20s));
    scheduler.runPending();
    EXPECT_NE(ink().rgb() & 0xffffff, published) << "seen before the next look";
    scheduler.advance(2000ms);
    EXPECT_EQ(ink().rgb() & 0xffffff, published);

    xcb_destroy_window(client->get(), light);
    xcb_destroy_window(client->get(), tray);
    xcb_flush(client->get());
}

// What the item's glyphs are drawn in, for the colours a tray publishes and the panel it shows.
TEST(TrayInk, ThePublishedColourOnlyWhereItReads)
{
    using T = TrayStatusItem;
    const QColor light = QColor::fromRgba(T::kGlyph), dark = QColor::fromRgba(T::kPlate);
    const struct {
        const char* name;
        std::optional<QColor> published, panel, ink;
    } cases[] = {
        {"stale dark ink on a dark panel", QColor(0x2e3436), QColor(0x2b2b2b), light},
        {"stale light ink on a light panel", QColor(0xeeeeec), QColor(0xf6f5f4), dark},
        {"ink that reads", QColor(0xeedd11), QColor(0x202020), QColor(0xeedd11)},
        {"a panel that cannot be read", QColor(0x2e3436), std::nullopt, std::nullopt},
        {"a tray that publishes nothing", std::nullopt, QColor(0x2b2b2b), std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(T::inkOver(c.published, c.panel), c.ink) << c.name;
}

TEST_F(X11PartsTest, TheOverviewKeyIsFreeAndTakenKeysShowInDiagnostics)
{
    Settings::registerDefaults();
    EXPECT_EQ(Settings::overlayHotKey(), OverlayHotKeyPreset::controlOptionSpace);
    GlobalHotKeys hotKeys(platform->hotKeys(), scheduler);
    {
        ShortcutManager shortcuts(hotKeys, {});
        shortcuts.refresh();
        // openbox leaves it free (icewm keeps it for its address bar, and then it is reported like any other).
        if (WindowManager::chosen() == "openbox") {
            EXPECT_FALSE(shortcuts.takenKeys().contains("Ctrl+Alt+Space"));
        }
        const QString report = SettingsTransfer::diagnostics(SpaceSnapshot::empty(), shortcuts.failures());
        const QStringList lines = report.split('\n');
        ASSERT_GE(lines.size(), 2);
        EXPECT_TRUE(lines[1].startsWith(platform->parts().words().system)) << lines[1].toStdString();
        EXPECT_FALSE(report.contains("macOS"));
        EXPECT_FALSE(report.contains("Accessibility:"));
        EXPECT_FALSE(report.contains("Desktop shortcuts"));
        // Whatever this window manager holds is named, and the check says so.
        EXPECT_EQ(report.contains("Check Shortcuts: needs attention"), !shortcuts.takenKeys().isEmpty());
        for (const QString& taken : shortcuts.failures())
            EXPECT_TRUE(report.contains(taken)) << taken.toStdString();
    }
    if (WindowManager::chosen() != "openbox")
        return;
    // Alt+Tab is openbox's own switcher.
    Settings::defaults().set(Settings::Key::overlayHotKey, QStringLiteral("optionTab"));
    ShortcutManager shortcuts(hotKeys, {});
    shortcuts.refresh();
    EXPECT_TRUE(shortcuts.takenKeys().contains("Alt+Tab"));
    EXPECT_TRUE(shortcuts.failures().contains("Overview (Alt+Tab)"));
}

} // namespace
