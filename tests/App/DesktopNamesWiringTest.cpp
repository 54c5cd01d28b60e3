#include "App/Program/AppDelegate.h"
#include "Core/Settings/Settings.h"
#include "tests/support/FakeAlertService.h"
#include "tests/support/FakeStatusItem.h"
#include "tests/support/SimWorldTest.h"

#include <gtest/gtest.h>

using namespace lumivast;

namespace {

class DesktopNamesWiringTest : public test::SimWorldTest {
protected:
    DesktopNamesWiringTest()
    {
        home.defaults().set(Settings::Key::didShowOnboarding, true);
        delegate = std::make_unique<AppDelegate>(scheduler, alerts, statusItem, QStringList{"lumivast"});
        delegate->applicationDidFinishLaunching();
        scheduler.advance(500ms);
    }
    const std::vector<std::map<std::uint64_t, QString>>& received()
    {
        return static_cast<SimPlatform&>(Platform::current()).simDesktopNames().received;
    }

    test::FakeAlertService alerts;
    test::FakeStatusItem statusItem;
    std::unique_ptr<AppDelegate> delegate;
};

TEST_F(DesktopNamesWiringTest, TheSystemReceivesTheStoredNamesByManagedNumber)
{
    ASSERT_FALSE(received().empty()); // the first snapshot already hands them over
    EXPECT_TRUE(received().back().empty());

    // The default world's second desktop is managed number 3.
    const Space second = delegate->watcher().snapshot().allSpaces().at(1);
    delegate->store().setName(QStringLiteral("Mail"), second.id);
    EXPECT_EQ(received().back(), (std::map<std::uint64_t, QString>{{3, "Mail"}}));

    // A new snapshot hands them over again; a name taken back is no longer among them.
    const std::size_t before = received().size();
    ASSERT_TRUE(world->switchSpace(world->displays[0].identifier, 4));
    scheduler.advance(500ms);
    EXPECT_GT(received().size(), before);
    EXPECT_EQ(received().back(), (std::map<std::uint64_t, QString>{{3, "Mail"}}));
    delegate->store().setName(std::nullopt, second.id);
    EXPECT_TRUE(received().back().empty());
}

TEST_F(DesktopNamesWiringTest, NamesFromOutsideReachTheSystemAndTheBusAsOneLineEach)
{
    const struct {
        const char* url;
        QString shown;
    } cases[] = {
        {"lumivast://rename/2?name=Mail%00Inbox", "MailInbox"},
        {"lumivast://rename/2?name=One%0ATwo%09Three", "One Two Three"},
        {"lumivast://rename/2?name=%1B%5B2JClear%7F", "[2JClear"},
        {"lumivast://rename/2/?name=%00", "Desktop 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        delegate->handleURL(QStringLiteral("lumivast://rename/2?name=Old"));
        delegate->handleURL(QString::fromLatin1(c.url));
        EXPECT_EQ(delegate->queries().allNames().split('\n'),
                  (QStringList{"Desktop 1", c.shown, "Desktop 3", "Desktop 4"}));
        const auto& handed = received().back();
        EXPECT_EQ(handed.contains(3) ? handed.at(3) : QStringLiteral("Desktop 2"), c.shown);
    }
}

} // namespace
