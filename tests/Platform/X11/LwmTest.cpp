// A window manager whose check window does not point at itself: lwm names its check window on the root and
// leaves the window's own pointer off (not under LUMIVAST_TEST_WM: it is always lwm here).
#include "App/Modules/Diagnostics/Probe.h"
#include "Core/MissionControl/SpaceManagement.h"
#include "Platform/SystemParts.h"
#include "Platform/X11/Desktops.h"
#include "tests/Platform/X11/XServerFixture.h"

#include <gtest/gtest.h>

using namespace lumivast;
using namespace lumivast::test::x11;

namespace {

class LwmTest : public X11PlatformTest {
protected:
    void SetUp() override { startWithWindowManager(QStringLiteral("lwm")); }
};

TEST_F(LwmTest, ItsDesktopIsManagedAndItsEndIsSeen)
{
    if (!windowManager)
        return;
    const SystemParts& parts = Platform::current().parts();
    EXPECT_EQ(parts.whyNoDesktops(), QString());
    EXPECT_EQ(probeReport(scheduler), (QStringList{
                                          "bridge health: 0b1111111 healthy=true",
                                          "display Main primary=true name=screen",
                                          "  * [0] desktop 1 managed=1 id=managed-1",
                                      }));
    // Its only desktop is not removed, and the window manager is named for what it does not do, not a part it
    // does not have.
    std::optional<std::expected<void, SpaceManagement::Failure>> removed;
    SpaceManagement::removeDesktop(scheduler, 1, [&](std::expected<void, SpaceManagement::Failure> r) { removed = r; });
    scheduler.advance(0ms);
    ASSERT_TRUE(removed);
    EXPECT_EQ(*removed, std::unexpected(SpaceManagement::Failure::lastDesktop));
    EXPECT_EQ(SpaceManagement::description(SpaceManagement::Failure::unavailable), QStringLiteral("lwm did not add or remove the desktop."));

    windowManager->stop();
    EXPECT_TRUE(client->waitUntil([&] { return parts.whyNoDesktops() == QStringLiteral("No window manager is running."); }));

    // Such a check window with no window manager holding the root (one left behind by another client) is none.
    xcb_connection_t* c = client->get();
    const xcb_window_t check = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, check, client->root(), 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    client->setRootCardinal("_NET_NUMBER_OF_DESKTOPS", 1);
    client->setRootWindow("_NET_SUPPORTING_WM_CHECK", check);
    const auto x = x11::XConnection::open(display);
    ASSERT_TRUE(x);
    const std::vector<x11::Row> rows = x11::readRows(*x);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].check, check);
    EXPECT_FALSE(rows[0].managed);
}

} // namespace
