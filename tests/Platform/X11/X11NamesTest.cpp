// The user's names in the window manager's own desktop names.
#include "Platform/X11/Desktops.h"
#include "Platform/X11/Names.h"
#include "Platform/X11/Session.h"
#include "tests/Platform/X11/XServerFixture.h"

#include <gtest/gtest.h>

using namespace lumivast;
using namespace lumivast::test::x11;
using namespace std::chrono_literals;

namespace {

class X11NamesTest : public SharedDesktopTest {
protected:
    void TearDown() override
    {
        if (client) {
            writeNames({QStringLiteral("desktop 1"), QStringLiteral("desktop 2"), QStringLiteral("desktop 3"), QStringLiteral("desktop 4")});
            client->deleteRootProperty("_LUMIVAST_DESKTOP_NAMES");
        }
        SharedDesktopTest::TearDown();
    }
    // The names as another pager would set them.
    void writeNames(const QStringList& names)
    {
        QByteArray bytes;
        for (const QString& n : names)
            bytes += n.toUtf8() + '\0';
        xcb_change_property(client->get(), XCB_PROP_MODE_REPLACE, client->root(), client->atom("_NET_DESKTOP_NAMES"),
                            client->atom("UTF8_STRING"), 8, std::uint32_t(bytes.size()), bytes.constData());
        xcb_flush(client->get());
        ASSERT_TRUE(client->waitUntil([&] { return client->desktopNames() == names; }));
    }
    // Hands over the stored names and waits for the property to show `expected`, with the platform
    // hearing of the root's changes meanwhile (the window manager may write names of its own). Then the
    // platform looks once more, as it does when its own write comes back to it.
    bool store(const std::map<std::uint64_t, QString>& names, const QStringList& expected)
    {
        platform->desktopNames().setStoredNames(names);
        const bool shown = client->waitUntil([&] {
            scheduler.runPending();
            return client->desktopNames() == expected;
        }, 3s);
        if (shown)
            platform->desktopNames().setStoredNames(names);
        return shown;
    }
};

TEST_F(X11NamesTest, OnlyStoredNamesAreWrittenAndTakingOneBackRestoresTheWindowManagers)
{
    writeNames({"one", "two", "three", "four"});
    EXPECT_TRUE(store({{2, "Mail"}}, {"one", "Mail", "three", "four"})) << client->desktopNames().join('|').toStdString();
    EXPECT_TRUE(store({{2, "Mail"}, {4, "Web"}}, {"one", "Mail", "three", "Web"})) << client->desktopNames().join('|').toStdString();
    EXPECT_TRUE(store({{4, "Web"}}, {"one", "two", "three", "Web"})) << client->desktopNames().join('|').toStdString();
    // Another screen's numbers and desktops past the count name nothing here.
    EXPECT_TRUE(store({{4, "Web"}, {1002, "Elsewhere"}, {9, "Nine"}}, {"one", "two", "three", "Web"}));
}

TEST_F(X11NamesTest, NamesWrittenOverOursAreWrittenAgain)
{
    writeNames({"one", "two", "three", "four"});
    ASSERT_TRUE(store({{2, "Mail"}}, {"one", "Mail", "three", "four"})) << client->desktopNames().join('|').toStdString();
    // A window manager that starts later writes names of its own over all of them.
    writeNames({"Workspace 1", "Workspace 2", "Workspace 3", "Workspace 4"});
    const QStringList expected{"Workspace 1", "Mail", "Workspace 3", "Workspace 4"};
    EXPECT_TRUE(client->waitUntil([&] {
        scheduler.runPending();
        return client->desktopNames() == expected;
    }, 3s)) << client->desktopNames().join('|').toStdString();
}

TEST_F(X11NamesTest, ANameTakenBackAfterARestartGivesTheWindowManagersBack)
{
    writeNames({"one", "two", "three", "four"});
    ASSERT_TRUE(store({{2, "Mail"}, {3, "Web"}}, {"one", "Mail", "Web", "four"})) << client->desktopNames().join('|').toStdString();
    // The program starts again: the names it wrote are still there, and are not the window manager's.
    use(display);
    EXPECT_TRUE(store({{3, "Web"}}, {"one", "two", "Web", "four"})) << client->desktopNames().join('|').toStdString();
    use(display);
    EXPECT_TRUE(store({}, {"one", "two", "three", "four"})) << client->desktopNames().join('|').toStdString();
}

// A removed desktop's name never comes back for a later one: the list holds one name per desktop, and a
// desktop added later is called what the program calls it, whatever the window manager made up for it.
TEST_F(X11NamesTest, OneNamePerDesktopAndANewDesktopGetsTheProgramsName)
{
    writeNames({"one", "two", "three", "four", "five", "six"});
    EXPECT_TRUE(store({{1, "Start"}}, {"Start", "two", "three", "four"})) << client->desktopNames().join('|').toStdString();

    const std::map<std::uint64_t, QString> defaults{{2, "Desktop 2"}, {3, "Desktop 3"}, {4, "Desktop 4"}};
    platform->desktopNames().setDefaultNames(defaults);
    ASSERT_TRUE(store({{1, "Alpha"}, {2, "Beta"}, {3, "Gamma"}, {4, "Delta"}}, {"Alpha", "Beta", "Gamma", "Delta"}))
        << client->desktopNames().join('|').toStdString();
    // Desktop 2 removed: the later names moved down with their desktops.
    ASSERT_TRUE(setDesktopCount(display, 3));
    EXPECT_TRUE(store({{1, "Alpha"}, {2, "Gamma"}, {3, "Delta"}}, {"Alpha", "Gamma", "Delta"})) << client->desktopNames().join('|').toStdString();
    // One added: the program's name goes over the one the window manager made up for it, also when the
    // window manager's comes only after the program's was read back (made up from the list it read before).
    ASSERT_TRUE(setDesktopCount(display, 4));
    platform->desktopNames().setDefaultNames({{4, "Desktop 4"}});
    const std::map<std::uint64_t, QString> three{{1, "Alpha"}, {2, "Gamma"}, {3, "Delta"}};
    EXPECT_TRUE(store(three, {"Alpha", "Gamma", "Delta", "Desktop 4"})) << client->desktopNames().join('|').toStdString();
    writeNames({"Alpha", "Gamma", "Delta", "desktop 4"});
    EXPECT_TRUE(store(three, {"Alpha", "Gamma", "Delta", "Desktop 4"})) << client->desktopNames().join('|').toStdString();
    // Renamed by someone else a while later, a desktop without a name of ours keeps what it was given.
    scheduler.advance(2s);
    writeNames({"Alpha", "Gamma", "Delta", "Mine"});
    EXPECT_TRUE(store(three, {"Alpha", "Gamma", "Delta", "Mine"})) << client->desktopNames().join('|').toStdString();
}

TEST_F(X11NamesTest, NamesWithControlCharactersStayOneNameEachAndAreWrittenOnce)
{
    const struct {
        QString given;
        QString shown;
    } cases[] = {
        {QString::fromUtf16(u"Mail\0Inbox", 10), "MailInbox"},
        {"One\nTwo\tThree", "One Two Three"},
        {"Esc\x1b", "Esc"},
        {QString::fromUtf16(u"Half\xd800", 5), QString::fromUtf8(QString::fromUtf16(u"Half\xd800", 5).toUtf8())},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown.toStdString());
        writeNames({"one", "two", "three", "four"});
        EXPECT_TRUE(store({{2, c.given}, {3, "Web"}}, {"one", c.shown, "Web", "four"})) << client->desktopNames().join('|').toStdString();
        // What reads back is what was written, so the changes of the root that follow (each hands the names
        // over again) write nothing more.
        for (int i = 0; i < 3; ++i)
            platform->desktopNames().setStoredNames({{2, c.given}, {3, "Web"}});
        EXPECT_EQ(client->propertyChanges("_NET_DESKTOP_NAMES", 100ms), 0) << client->desktopNames().join('|').toStdString();
    }
}

// Another client writing the names without end: one look at them is pending at a time, however many writes
// came, so the main thread never has a queue of them to work through before anything else.
TEST_F(X11NamesTest, WritesOfTheNamesWithoutEndAreLookedAtOnceAtATime)
{
    writeNames({"one", "two", "three", "four"});
    const auto session = x11::Session::create(display, scheduler);
    x11::X11DesktopNames names(session);
    ASSERT_TRUE(session->connection());
    names.setStoredNames({{2, "Mail"}});
    const QStringList ours{"one", "Mail", "three", "four"};
    ASSERT_TRUE(client->waitUntil([&] {
        scheduler.runPending();
        return client->desktopNames() == ours;
    })) << client->desktopNames().join('|').toStdString();
    scheduler.runPending();
    const std::size_t pending = scheduler.pendingCount();
    const std::uint64_t heard = session->desktopNamesWrites();

    constexpr int kWrites = 3000;
    for (int i = 0; i < kWrites; ++i) {
        const QByteArray bytes = QByteArray("one", 4) + QByteArray::number(i) + QByteArray("\0three\0four\0", 12);
        xcb_change_property(client->get(), XCB_PROP_MODE_REPLACE, client->root(), client->atom("_NET_DESKTOP_NAMES"),
                            client->atom("UTF8_STRING"), 8, std::uint32_t(bytes.size()), bytes.constData());
    }
    xcb_flush(client->get());
    ASSERT_TRUE(client->waitUntil([&] { return session->desktopNamesWrites() >= heard + kWrites; }, 30s))
        << session->desktopNamesWrites() - heard;
    // One for this session's names and one for the platform's the fixture installed.
    EXPECT_LE(scheduler.pendingCount(), pending + 2);
    // That one look puts ours back.
    EXPECT_TRUE(client->waitUntil([&] {
        scheduler.runPending();
        return client->desktopNames() == ours;
    })) << client->desktopNames().join('|').toStdString();
}

// Some window managers fill a short list at once, so fewer names than desktops are checked on the merge itself;
// more names than desktops are cut to the count.
TEST(X11DesktopNamesMerge, StoredNamesOverTheWindowManagersWithMoreAndFewerNames)
{
    using lumivast::x11::mergedNames;
    const struct {
        QStringList current;
        std::map<std::uint32_t, QString> stored;
        std::uint32_t count;
        QStringList expected;
    } cases[] = {
        {{"a", "b", "c"}, {{1, "Mail"}}, 3, {"a", "Mail", "c"}},
        {{"a", "b", "c", "d", "e"}, {{0, "Start"}}, 3, {"Start", "b", "c"}},
        {{"a"}, {{2, "Third"}}, 4, {"a", "Desktop 2", "Third", "Desktop 4"}},
        {{}, {{0, "Only"}}, 1, {"Only"}},
        {{"a", "b"}, {{5, "Gone"}}, 2, {"a", "b"}},
        {{"a", "b"}, {}, 3, {"a", "b", "Desktop 3"}},
    };
    const std::map<std::uint32_t, QString> defaults{{1, "Desktop 2"}, {2, "Desktop 3"}, {3, "Desktop 4"}};
    for (const auto& c : cases)
        EXPECT_EQ(mergedNames(c.current, c.stored, c.count, defaults), c.expected) << c.current.join('|').toStdString();
    EXPECT_EQ(lumivast::x11::decodeNames(QByteArray("one\0two\0", 8)), (QStringList{"one", "two"}));
    EXPECT_EQ(lumivast::x11::encodeNames({"one", "two"}), QByteArray("one\0two\0", 8));
}

} // namespace
