// Window managers that keep their desktops' names to themselves, seen doing so: a window manager of the test's own
// that writes its list again over the program's, on a server of the test's own.
#include "Foundation/DataFile.h"
#include "Platform/X11/Desktops.h"
#include "Platform/X11/Names.h"
#include "Platform/X11/OwnNames.h"
#include "tests/Platform/X11/XServerFixture.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

#include <atomic>
#include <poll.h>
#include <thread>

#include <gtest/gtest.h>

using namespace lumivast;
using namespace lumivast::test::x11;

namespace {

// Four desktops, A to D, and a check window that calls it `name`. At every change of the list it writes the list
// again: its own names back over any written, or the list as it reads it (as cwm does, its own writes changes too).
class RewritingManager {
public:
    enum class Kind { putsItsOwnBack, writesWhatItReads };

    RewritingManager(const QByteArray& display, Kind kind, const QByteArray& name) : m_kind(kind)
    {
        m_c = xcb_connect(display.constData(), nullptr);
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data;
        m_root = screen->root;
        m_names = atom("_NET_DESKTOP_NAMES");
        m_utf8 = atom("UTF8_STRING");
        m_check = xcb_generate_id(m_c);
        xcb_create_window(m_c, XCB_COPY_FROM_PARENT, m_check, m_root, -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
        const xcb_atom_t check = atom("_NET_SUPPORTING_WM_CHECK");
        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, m_check, check, XCB_ATOM_WINDOW, 32, 1, &m_check);
        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, m_check, atom("_NET_WM_NAME"), m_utf8, 8, std::uint32_t(name.size()),
                            name.constData());
        const std::uint32_t four = 4, first = 0;
        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, m_root, atom("_NET_NUMBER_OF_DESKTOPS"), XCB_ATOM_CARDINAL, 32, 1, &four);
        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, m_root, atom("_NET_CURRENT_DESKTOP"), XCB_ATOM_CARDINAL, 32, 1, &first);
        writeNames(kOwn);
        // Its own first write is no change it hears of, as with cwm.
        const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(m_c, m_root, XCB_CW_EVENT_MASK, &mask);
        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, m_root, check, XCB_ATOM_WINDOW, 32, 1, &m_check);
        xcb_flush(m_c);
        m_thread = std::thread([this] { run(); });
    }
    ~RewritingManager()
    {
        m_stop = true;
        m_thread.join();
        xcb_disconnect(m_c); // its check window goes with it
    }
    xcb_window_t check() const { return m_check; }

    static inline const QByteArray kOwn = QByteArray("A\0B\0C\0D\0", 8);

private:
    xcb_atom_t atom(const char* name)
    {
        auto* reply = xcb_intern_atom_reply(m_c, xcb_intern_atom(m_c, 0, std::uint16_t(strlen(name)), name), nullptr);
        const xcb_atom_t atom = reply ? reply->atom : XCB_NONE;
        std::free(reply);
        return atom;
    }
    void writeNames(const QByteArray& bytes)
    {
        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, m_root, m_names, m_utf8, 8, std::uint32_t(bytes.size()), bytes.constData());
    }
    void run()
    {
        while (!m_stop && !xcb_connection_has_error(m_c)) {
            bool changed = false;
            while (xcb_generic_event_t* e = xcb_poll_for_event(m_c)) {
                changed = changed
                    || ((e->response_type & 0x7f) == XCB_PROPERTY_NOTIFY && reinterpret_cast<xcb_property_notify_event_t*>(e)->atom == m_names);
                std::free(e);
            }
            if (changed) {
                if (m_kind == Kind::putsItsOwnBack) {
                    if (read() != kOwn)
                        writeNames(kOwn);
                } else {
                    writeNames(read());
                }
                xcb_flush(m_c);
                continue;
            }
            pollfd p{xcb_get_file_descriptor(m_c), POLLIN, 0};
            ::poll(&p, 1, 20);
        }
    }
    QByteArray read()
    {
        auto* reply = xcb_get_property_reply(m_c, xcb_get_property(m_c, 0, m_root, m_names, m_utf8, 0, 4096), nullptr);
        QByteArray bytes = reply ? QByteArray(static_cast<const char*>(xcb_get_property_value(reply)), xcb_get_property_value_length(reply))
                                 : QByteArray();
        std::free(reply);
        return bytes;
    }

    Kind m_kind;
    xcb_connection_t* m_c = nullptr;
    xcb_window_t m_root = 0, m_check = 0;
    xcb_atom_t m_names = 0, m_utf8 = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

class X11OwnNamesTest : public X11PlatformTest {
protected:
    // The platform on the test's own server, the window manager given one name: waits until the program, seeing
    // it write its own list over that name, marks it on the root (it wrote the name, so it did not take the
    // window manager for one that keeps its names before it saw that), and its desktops go by its names.
    void learnsItNamesItsDesktops(const RewritingManager& manager, const QByteArray& name)
    {
        use(server->display());
        client->propertyChanges("_NET_DESKTOP_NAMES", 50ms); // those before
        platform->desktopNames().setStoredNames({{2, "Mail"}});
        EXPECT_TRUE(client->waitUntil([&] {
            scheduler.runPending();
            return client->rootCardinal(x11::kOwnNamesMark) == manager.check();
        })) << client->desktopNames().join('|').toStdString();
        // Its names stand (one that writes the list as it read it may write the program's name back once
        // more, having read the list just before its own names were put back), and its desktops go by them.
        auto x = x11::XConnection::open(server->display());
        ASSERT_TRUE(x);
        std::vector<x11::Row> rows;
        EXPECT_TRUE(client->waitUntil([&] {
            scheduler.runPending();
            rows = x11::readRows(*x);
            return rows.size() == 1 && rows[0].namesItself && rows[0].ownNames == kOwn;
        })) << client->desktopNames().join('|').toStdString();
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].manager, QString::fromLatin1(name));
    }

    static QString noteFile()
    {
        return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Lumivast/window-managers.json");
    }

    inline static const QStringList kOwn{"A", "B", "C", "D"};
};

// One name given: the window manager writes its list again over it, and the program, seeing that, writes none
// more and knows its desktops by its names, for as long as the X server runs: another program (a pager) may have
// done it in its name. The next X session's is given names again, and found again, also where an earlier
// version's file lists it as one found so; what else that file holds is kept.
TEST_F(X11OwnNamesTest, AWindowManagerThatWritesItsListAgainOverOursIsLeftItsNamesForTheXSession)
{
    const struct {
        RewritingManager::Kind kind;
        QByteArray name;
    } cases[] = {
        {RewritingManager::Kind::putsItsOwnBack, "PutsBack"},
        {RewritingManager::Kind::writesWhatItReads, "Echoes"},
    };
    const QStringList screen{QStringLiteral("640x480x24")};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        startServer(screen);
        if (!server)
            return;
        {
            RewritingManager manager(server->display(), c.kind, c.name);
            ASSERT_TRUE(client->waitUntil([&] { return client->rootCardinal("_NET_SUPPORTING_WM_CHECK") == manager.check(); }));
            learnsItNamesItsDesktops(manager, c.name);
            if (HasFatalFailure())
                return;
            // The platform goes before its window manager.
            Platform::install(SimPlatform::create(SimWorld::defaultWorld()));
            platform.reset();
        }

        // The next X session, on the same display, and the program started again: nothing tells the window
        // manager from one that takes the names given.
        for (const bool earlierVersionsFile : {false, true}) {
            SCOPED_TRACE(earlierVersionsFile ? "an earlier version's file" : "the program's own file");
            startNextXSession(screen);
            if (HasFatalFailure())
                return;
            EXPECT_FALSE(client->rootCardinal(x11::kOwnNamesMark));
            if (earlierVersionsFile) {
                ASSERT_TRUE(DataFile::write(noteFile(), QByteArray(R"({"namingTheirDesktops": [")") + c.name
                                                            + R"("], "takenUp": ["Elsewhere"], "kept": "as it was"})"));
            }
            RewritingManager again(server->display(), c.kind, c.name);
            ASSERT_TRUE(client->waitUntil([&] { return client->rootCardinal("_NET_SUPPORTING_WM_CHECK") == again.check(); }));
            ASSERT_TRUE(client->waitUntil([&] { return client->desktopNames() == kOwn; }));
            learnsItNamesItsDesktops(again, c.name);
            if (HasFatalFailure())
                return;
            Platform::install(SimPlatform::create(SimWorld::defaultWorld()));
            platform.reset();
        }
        // What the program noted in the earlier version's file, the rest of it kept: that the window manager
        // was taken up, not that it keeps its names.
        QFile noted(noteFile());
        ASSERT_TRUE(noted.open(QIODevice::ReadOnly));
        const QJsonObject file = QJsonDocument::fromJson(noted.readAll()).object();
        EXPECT_FALSE(file.contains(QStringLiteral("namingTheirDesktops")));
        EXPECT_EQ(file.value(QStringLiteral("takenUp")).toArray(), QJsonArray({QStringLiteral("Elsewhere")}));
        EXPECT_EQ(file.value(QStringLiteral("kept")).toString(), QStringLiteral("as it was"));
        EXPECT_TRUE(file.value(QStringLiteral("carried")).toObject().contains(QString::fromLatin1(c.name)));
        client.reset();
        server.reset();
    }
}

// What the file says was carried over, read so that nothing is carried twice: an earlier version's "takenUp" is
// everything carried, as is a list the program did not write; its "namingTheirDesktops" is not read.
TEST(X11OwnNamesFileTest, WhatWentOverIsReadSoThatNothingGoesOverTwice)
{
    test::TempHome home;
    const QString path = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Lumivast/window-managers.json");
    const struct {
        const char* file;
        std::optional<x11::CarriedPlaces> carried; // for "Mine"
    } cases[] = {
        {R"({})", std::nullopt},
        {R"({"takenUp": ["Mine"]})", x11::CarriedPlaces{.all = true}},
        {R"({"takenUp": ["Other"], "carried": {"Other": [1]}})", std::nullopt},
        {R"({"carried": {"Mine": [1, 3, 1002]}})", x11::CarriedPlaces{.managed = {1, 3, 1002}}},
        {R"({"carried": {"Mine": []}})", x11::CarriedPlaces{}},
        {R"({"carried": {"Mine": "1"}})", x11::CarriedPlaces{.all = true}},
        {R"({"carried": {"Mine": [1, "2"]}})", x11::CarriedPlaces{.all = true, .managed = {1}}},
        {R"({"namingTheirDesktops": ["Mine"]})", std::nullopt},
        {R"(not JSON)", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_TRUE(DataFile::write(path, QByteArray(c.file)));
        const auto carried = x11::carriedPlaces(QStringLiteral("Mine"));
        ASSERT_EQ(carried.has_value(), c.carried.has_value());
        if (carried) {
            EXPECT_EQ(carried->all, c.carried->all);
            EXPECT_EQ(carried->managed, c.carried->managed);
        }
        EXPECT_FALSE(x11::namesItsDesktops(QStringLiteral("Mine")));
    }
    EXPECT_TRUE(x11::namesItsDesktops(QStringLiteral("i3")));

    // A note adds to what the file holds, and keeps the rest of it.
    ASSERT_TRUE(DataFile::write(path, R"({"takenUp": ["Other"], "carried": {"Mine": [2]}, "kept": 1, "namingTheirDesktops": ["Mine"]})"));
    ASSERT_TRUE(x11::noteCarriedPlaces(QStringLiteral("Mine"), {1, 3}));
    ASSERT_TRUE(x11::noteCarriedPlaces(QStringLiteral("New"), {}));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QJsonDocument::fromJson(file.readAll()).object(),
              QJsonObject({{"takenUp", QJsonArray({"Other"})},
                           {"carried", QJsonObject({{"Mine", QJsonArray({1, 2, 3})}, {"New", QJsonArray()}})},
                           {"kept", 1}}));
}

} // namespace
