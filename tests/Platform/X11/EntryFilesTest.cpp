#include "Platform/X11/DesktopEntries.h"
#include "Platform/X11/EntryFiles.h"
#include "Platform/Defaults/InotifyFileWatcher.h"
#include "tests/support/TestEnv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace lumivast;
using namespace lumivast::x11;

namespace {

const QStringList kGerman{QStringLiteral("de_CH"), QStringLiteral("de")};
const QStringList kXfce{QStringLiteral("XFCE")};

std::optional<EntryFile> parsed(const QByteArray& text)
{
    return EntryFile::parse(text, kGerman, kXfce);
}

QStringList g_filesLog;

void captureFilesLog(QtMsgType, const QMessageLogContext& context, const QString& message)
{
    if (QLatin1String(context.category) == QLatin1String("lumivast.Files"))
        g_filesLog.append(message);
}

} // namespace

TEST(EntryFile, ReadsAnEntryAsTheDesktopsDo)
{
    const QByteArray app = "Type=Application\nExec=true\n";
    const struct {
        const char* what;
        QByteArray text;
        const char* name;
        bool application;
        bool hidden;
        bool listed;
    } cases[] = {
        {"the most particular language", "[Desktop Entry]\n" + app + "Name=Editor\nName[de]=Bearbeiter\nName[de_CH]=Editor CH\n",
         "Editor CH", true, false, true},
        {"the language without its country", "[Desktop Entry]\n" + app + "Name=Editor\nName[de]=Bearbeiter\nName[fr]=x\n",
         "Bearbeiter", true, false, true},
        {"escapes, spaces round =", "# a comment\n[Desktop Entry]\n" + app + "Name = Two\\sWords\\\\n\n", "Two Words\\n", true,
         false, true},
        {"the first of a key", "[Desktop Entry]\n" + app + "Name=First\nName=Second\n", "First", true, false, true},
        {"an action's keys are not the entry's", "[Desktop Entry]\n" + app + "Name=Main\n[Desktop Action new]\nName=New\n",
         "Main", true, false, true},
        {"a link is no application", "[Desktop Entry]\nType=Link\nName=Site\nURL=https://example.org\n", "Site", false, false, true},
        {"nothing to run", "[Desktop Entry]\nType=Application\nName=Nothing\n", "Nothing", false, false, true},
        {"bus activated", "[Desktop Entry]\nType=Application\nName=Bus\nDBusActivatable=true\n", "Bus", true, false, true},
        {"TryExec not installed", "[Desktop Entry]\n" + app + "Name=Gone\nTryExec=/nonexistent/lumivast-none\n", "Gone", false,
         false, true},
        {"TryExec found on the path", "[Desktop Entry]\n" + app + "Name=Here\nTryExec=sh\n", "Here", true, false, true},
        {"TryExec there but not executable", "[Desktop Entry]\n" + app + "Name=Text\nTryExec=/etc/passwd\n", "Text", false,
         false, true},
        {"hidden", "[Desktop Entry]\n" + app + "Name=Deleted\nHidden=true\n", "Deleted", true, true, true},
        {"NoDisplay", "[Desktop Entry]\n" + app + "Name=Helper\nNoDisplay=true\n", "Helper", true, false, false},
        {"only in another desktop", "[Desktop Entry]\n" + app + "Name=K\nOnlyShowIn=KDE;\n", "K", true, false, false},
        {"only in this one", "[Desktop Entry]\n" + app + "Name=X\nOnlyShowIn=KDE;XFCE;\n", "X", true, false, true},
        {"not in this one", "[Desktop Entry]\n" + app + "Name=N\nNotShowIn=XFCE;\n", "N", true, false, false},
    };
    for (const auto& c : cases) {
        const std::optional<EntryFile> entry = parsed(c.text);
        ASSERT_TRUE(entry) << c.what;
        EXPECT_EQ(entry->name, QString::fromUtf8(c.name)) << c.what;
        EXPECT_EQ(entry->application, c.application) << c.what;
        EXPECT_EQ(entry->hidden, c.hidden) << c.what;
        EXPECT_EQ(entry->listed, c.listed) << c.what;
    }
    // XDG_CURRENT_DESKTOP is a list: any of its names counts.
    const QByteArray desktopBefore = qgetenv("XDG_CURRENT_DESKTOP");
    qputenv("XDG_CURRENT_DESKTOP", "ubuntu:GNOME");
    const QStringList desktops = EntryFile::currentDesktops();
    EXPECT_EQ(desktops, (QStringList{"ubuntu", "GNOME"}));
    const struct {
        const char* keys;
        bool listed;
    } shown[] = {
        {"OnlyShowIn=GNOME;\n", true},   {"OnlyShowIn=ubuntu;\n", true}, {"OnlyShowIn=KDE;Unity;\n", false},
        {"NotShowIn=GNOME;\n", false},   {"NotShowIn=KDE;\n", true},     {"OnlyShowIn=ubuntu:GNOME;\n", false},
    };
    for (const auto& c : shown) {
        const auto entry = EntryFile::parse("[Desktop Entry]\n" + app + "Name=A\n" + c.keys, kGerman, desktops);
        ASSERT_TRUE(entry) << c.keys;
        EXPECT_EQ(entry->listed, c.listed) << c.keys;
    }
    desktopBefore.isNull() ? qunsetenv("XDG_CURRENT_DESKTOP") : qputenv("XDG_CURRENT_DESKTOP", desktopBefore);

    EXPECT_FALSE(parsed("[Desktop Action x]\nName=A\n[Desktop Entry]\n" + app + "Name=B\n")) << "the entry's group comes first";
    EXPECT_FALSE(parsed("Name=No group\n"));
    const std::optional<EntryFile> icons = parsed("[Desktop Entry]\n" + app + "Icon=accessories-text-editor\nStartupWMClass=Gedit\n");
    ASSERT_TRUE(icons);
    EXPECT_EQ(icons->icon, QStringLiteral("accessories-text-editor"));
    EXPECT_EQ(icons->wmClass, QStringLiteral("Gedit"));
}

TEST(EntryFile, TheUsersLanguagesFromTheirLocale)
{
    const struct {
        const char* language;
        const char* lang;
        QStringList expected;
        const char* lcAll = "";
        const char* lcMessages = "";
    } cases[] = {
        {"", "de_CH.UTF-8@euro", {"de_CH@euro", "de@euro", "de_CH", "de"}},
        {"fr:de_AT", "en_US.UTF-8", {"fr", "de_AT", "de", "en_US", "en"}},
        {"fr", "C", {}}, // LANGUAGE counts only where a language is chosen
        {"", "en_US.UTF-8", {"pt_BR", "pt"}, "pt_BR.UTF-8", "de_DE.UTF-8"}, // LC_ALL over everything
        {"", "en_US.UTF-8", {"de_DE", "de"}, "", "de_DE.UTF-8"},            // LC_MESSAGES over LANG
        {"fr", "en_US.UTF-8", {}, "C", "de_DE.UTF-8"},                      // LC_ALL=C: no language at all
        {"", "C", {"sv"}, "", "sv"},
    };
    for (const auto& c : cases) {
        qputenv("LANGUAGE", c.language);
        qputenv("LANG", c.lang);
        qputenv("LC_ALL", c.lcAll);
        qputenv("LC_MESSAGES", c.lcMessages);
        EXPECT_EQ(EntryFile::userLanguages(), c.expected) << c.lang << " " << c.lcAll << " " << c.lcMessages;
    }
    for (const char* name : {"LANGUAGE", "LANG", "LC_ALL", "LC_MESSAGES"})
        qunsetenv(name);
}

TEST(DesktopEntries, ClassesFindTheirEntriesAndAChangeIsSeenAtTheNextLook)
{
    QTemporaryDir home;
    const QString own = home.filePath(QStringLiteral("own")), system = home.filePath(QStringLiteral("system"));
    ASSERT_TRUE(QDir().mkpath(system + QStringLiteral("/kde")));
    const auto write = [](const QString& path, const QByteArray& keys) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Desktop Entry]\nType=Application\nExec=true\n" + keys);
    };
    write(system + QStringLiteral("/org.example.Mail.desktop"), "Name=Mail\nStartupWMClass=Thunderbird\n");
    write(system + QStringLiteral("/thunderbird.desktop"), "Name=Old Thunderbird\n");
    write(system + QStringLiteral("/kde/konsole.desktop"), "Name=Konsole\n");
    write(system + QStringLiteral("/gone.desktop"), "Name=Gone\n");
    Duration now{0};
    DesktopEntries entries({own, system}, [&] { return now; });

    using App = DesktopEntries::Application;
    EXPECT_EQ(entries.forClass(QStringLiteral("thunderbird")), (App{"org.example.Mail", "Mail"})) << "StartupWMClass first";
    EXPECT_EQ(entries.forClass(QStringLiteral("Kde-Konsole")), (App{"kde-konsole", "Konsole"})) << "a sub-folder's id";
    EXPECT_EQ(entries.fileOf(QStringLiteral("kde-konsole")), system + QStringLiteral("/kde/konsole.desktop"));
    EXPECT_EQ(entries.forClass(QStringLiteral("gone"))->name, QStringLiteral("Gone"));
    EXPECT_EQ(entries.forClass(QStringLiteral("xterm")), std::nullopt);

    // The user's folder comes into being with their own copies: one renames, one hides, one is new.
    ASSERT_TRUE(QDir().mkpath(own));
    write(own + QStringLiteral("/kde-konsole.desktop"), "Name=My Konsole\n");
    write(own + QStringLiteral("/gone.desktop"), "Name=Gone\nHidden=true\n");
    write(own + QStringLiteral("/xterm.desktop"), "Name=XTerm\nIcon=xterm-color\n");
    now += 2s - 1ms;
    EXPECT_EQ(entries.forClass(QStringLiteral("xterm")), std::nullopt) << "not looked at again so soon";
    now += 1ms;
    EXPECT_EQ(entries.forClass(QStringLiteral("xterm")), (App{"xterm", "XTerm"}));
    EXPECT_EQ(entries.iconOf(QStringLiteral("xterm")), QStringLiteral("xterm-color"));
    EXPECT_EQ(entries.forClass(QStringLiteral("kde-konsole"))->name, QStringLiteral("My Konsole"));
    EXPECT_EQ(entries.forClass(QStringLiteral("gone")), std::nullopt) << "hidden by the user's copy";
    EXPECT_EQ(entries.fileOf(QStringLiteral("gone")), std::nullopt);

    // An entry removed, another written where it stands.
    ASSERT_TRUE(QFile::remove(own + QStringLiteral("/xterm.desktop")));
    write(system + QStringLiteral("/kde/konsole.desktop"), "Name=Konsole 2\n");
    ASSERT_TRUE(QFile::remove(own + QStringLiteral("/kde-konsole.desktop")));
    now += 2s;
    EXPECT_EQ(entries.forClass(QStringLiteral("xterm")), std::nullopt);
    EXPECT_EQ(entries.forClass(QStringLiteral("kde-konsole"))->name, QStringLiteral("Konsole 2"));

    // One change alone at each look. Times set well back first, so that no change falls in the tick of the last look.
    const QString kde = system + QStringLiteral("/kde"), konsole = kde + QStringLiteral("/konsole.desktop");
    const auto setBack = [](const QString& path) {
        const timespec times[2] = {{1'600'000'000, 0}, {1'600'000'000, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
    };
    setBack(kde);
    setBack(konsole);
    now += 2s;
    ASSERT_EQ(entries.forClass(QStringLiteral("kde-konsole"))->name, QStringLiteral("Konsole 2"));
    write(kde + QStringLiteral("/yakuake.desktop"), "Name=Yakuake\n"); // a new entry in a sub-folder
    now += 2s;
    EXPECT_EQ(entries.forClass(QStringLiteral("kde-yakuake")), (App{"kde-yakuake", "Yakuake"}));
    // Rewritten where it stands, its time kept (as a copy that keeps times makes it).
    write(konsole, "Name=Konsole the Third\n");
    setBack(konsole);
    now += 2s;
    EXPECT_EQ(entries.forClass(QStringLiteral("kde-konsole"))->name, QStringLiteral("Konsole the Third"));
}

namespace {

// Two roots, the user's not there yet, as a fresh account has it, and the system's with a sub-folder.
class WatchedEntries : public ::testing::Test {
protected:
    WatchedEntries()
    {
        EXPECT_TRUE(QDir().mkpath(system + QStringLiteral("/kde")));
        write(system + QStringLiteral("/gone.desktop"), "Name=Gone\n");
        write(system + QStringLiteral("/kde/konsole.desktop"), "Name=Konsole\n");
    }
    static void write(const QString& path, const QByteArray& keys)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Desktop Entry]\nType=Application\nExec=true\n" + keys);
    }
    // As `cp -p` leaves a copy: its times those of the original, long ago.
    static void setBack(const QString& path)
    {
        const timespec times[2] = {{1'600'000'000, 0}, {1'600'000'000, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
    }
    std::optional<QString> nameOf(const char* windowClass)
    {
        const auto app = entries.forClass(QLatin1String(windowClass));
        return app ? std::optional(app->name) : std::nullopt;
    }
    // Serves the event loop, the clock moved on by `step` at each turn, until `windowClass` is named `name`.
    bool named(const char* windowClass, const std::optional<QString>& name, Duration step = 2s)
    {
        return QTest::qWaitFor([&] {
            now += step;
            return nameOf(windowClass) == name;
        }, 5000);
    }

    QTemporaryDir home;
    const QString own = home.filePath(QStringLiteral("own/applications"));
    const QString system = home.filePath(QStringLiteral("system"));
    Duration now{0};
    DesktopEntries entries{{own, system}, [this] { return now; }};
};

} // namespace

// Watched, each change is read at the next lookup, 2 s after the last look at the soonest, and no file or folder
// is looked at for it: not one stat. What is read is what the change touched: an entry alone, a folder that came
// with what it holds, nothing for a file that is no entry (the cache every installation rewrites beside them) or
// for an entry that one in an earlier folder hides. Every entry is read again only where the system lost count:
// the user's folder came, or its queue of news ran over.
TEST_F(WatchedEntries, EachChangeReadsWhatItTouchedWithoutLookingAtTheFiles)
{
    InotifyFileWatcher watcher;
    auto watch = entries.watchWith(watcher);
    ASSERT_TRUE(watch);
    ASSERT_EQ(nameOf("kde-konsole"), QStringLiteral("Konsole"));
    // The test's own watch of both folders is told in the same turn as the entries'.
    int told = 0;
    auto beside = watcher.watchFolders(home.path(), [&](const FolderNews&) { ++told; });
    ASSERT_TRUE(beside);
    const QString konsole = system + QStringLiteral("/kde/konsole.desktop");
    const auto plain = [](const QString& path, const QByteArray& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    // More news than the system keeps: everything before the last change is told, the last is lost.
    const auto overflow = [&] {
        QFile limit(QStringLiteral("/proc/sys/fs/inotify/max_queued_events"));
        ASSERT_TRUE(limit.open(QIODevice::ReadOnly));
        const int most = limit.readAll().trimmed().toInt();
        ASSERT_GT(most, 0);
        ASSERT_LT(most, 1'000'000) << "too many events to make in a test";
        const QByteArray junk = QFile::encodeName(system + QStringLiteral("/junk"));
        for (int i = 0; i < most; ++i) {
            const int fd = ::open(junk.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
            ASSERT_GE(fd, 0);
            ::close(fd);
            ASSERT_EQ(::unlink(junk.constData()), 0);
        }
        write(konsole, "Name=Konsole lost\n");
    };
    const struct {
        const char* what;
        std::function<void()> change;
        const char* windowClass;
        std::optional<QString> name;
        int files;  // the entry files read for it
        bool whole; // every entry read again
    } changes[] = {
        {"a file that is no entry is written beside them",
         [&] { plain(system + QStringLiteral("/mimeinfo.cache"), "[MIME Cache]\nx-scheme-handler/mailto=gone.desktop;\n"); },
         "gone", QStringLiteral("Gone"), 0, false},
        {"an entry comes", [&] { write(system + QStringLiteral("/xterm.desktop"), "Name=XTerm\n"); }, "xterm",
         QStringLiteral("XTerm"), 1, false},
        {"an entry goes", [&] { ASSERT_TRUE(QFile::remove(system + QStringLiteral("/gone.desktop"))); }, "gone",
         std::nullopt, 0, false},
        {"an entry is rewritten in place", [&] { write(konsole, "Name=Konsole 2\n"); }, "kde-konsole",
         QStringLiteral("Konsole 2"), 1, false},
        {"an entry is rewritten in place, its time kept", [&] {
             write(konsole, "Name=Konsole 3\n");
             setBack(konsole);
         }, "kde-konsole", QStringLiteral("Konsole 3"), 1, false},
        {"a sub-folder comes with an entry in it", [&] {
             ASSERT_TRUE(QDir().mkpath(system + QStringLiteral("/gnome")));
             write(system + QStringLiteral("/gnome/maps.desktop"), "Name=Maps\n");
         }, "gnome-maps", QStringLiteral("Maps"), 1, false},
        {"an entry comes in that sub-folder alone", [&] { write(system + QStringLiteral("/gnome/clocks.desktop"), "Name=Clocks\n"); },
         "gnome-clocks", QStringLiteral("Clocks"), 1, false},
        {"a folder of two entries is moved in", [&] {
             const QString outside = home.filePath(QStringLiteral("outside"));
             ASSERT_TRUE(QDir().mkpath(outside + QStringLiteral("/deep")));
             write(outside + QStringLiteral("/deep/one.desktop"), "Name=One\n");
             write(outside + QStringLiteral("/two.desktop"), "Name=Two\n");
             ASSERT_TRUE(QDir().rename(outside, system + QStringLiteral("/moved")));
         }, "moved-deep-one", QStringLiteral("One"), 2, false},
        {"a sub-folder goes with its entries", [&] { ASSERT_TRUE(QDir(system + QStringLiteral("/gnome")).removeRecursively()); },
         "gnome-maps", std::nullopt, 0, false},
        {"the user's folder comes with their own copy of an entry", [&] {
             ASSERT_TRUE(QDir().mkpath(own));
             write(own + QStringLiteral("/xterm.desktop"), "Name=My XTerm\n");
         }, "xterm", QStringLiteral("My XTerm"), -1, true},
        {"the entry their copy hides is rewritten", [&] { write(system + QStringLiteral("/xterm.desktop"), "Name=XTerm 2\n"); },
         "xterm", QStringLiteral("My XTerm"), 0, false},
        {"their copy goes, and the one it hid counts again", [&] { ASSERT_TRUE(QFile::remove(own + QStringLiteral("/xterm.desktop"))); },
         "xterm", QStringLiteral("XTerm 2"), 1, false},
        {"the system's queue of news runs over", overflow, "kde-konsole", QStringLiteral("Konsole lost"), -1, true},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.what);
        const DesktopEntries::Costs before = entries.costs();
        now += 2s; // the last look long enough ago
        told = 0;
        c.change();
        ASSERT_TRUE(QTest::qWaitFor([&] { return told > 0; }, 5000));
        EXPECT_EQ(nameOf(c.windowClass), c.name);
        const DesktopEntries::Costs after = entries.costs();
        EXPECT_EQ(after.readings, before.readings + (c.whole ? 1 : 0));
        if (c.files >= 0)
            EXPECT_EQ(after.files, before.files + std::uint64_t(c.files));
    }
    EXPECT_EQ(nameOf("moved-two"), QStringLiteral("Two"));
    EXPECT_EQ(nameOf("gnome-clocks"), std::nullopt);
    // A change told within 2 s of the last look is read once those 2 s are over.
    told = 0;
    write(system + QStringLiteral("/late.desktop"), "Name=Late\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return told > 0; }, 5000));
    now += 1999ms;
    EXPECT_EQ(nameOf("late"), std::nullopt);
    now += 1ms;
    EXPECT_EQ(nameOf("late"), QStringLiteral("Late"));
    EXPECT_EQ(entries.costs().stats, 0u);
}

// 3,000 entries, watched: a minute of lookups, one every 4 s as the contents passes make them, reads them once
// and looks at no file; unwatched, each look stats every entry.
TEST_F(WatchedEntries, IdleLookupsCostNothingWhileWatched)
{
    for (int i = 0; i < 3000; ++i) {
        const QString folder = system + QStringLiteral("/group%1").arg(i % 10);
        ASSERT_TRUE(QDir().mkpath(folder));
        write(folder + QStringLiteral("/app%1.desktop").arg(i), "Name=App\nStartupWMClass=Class" + QByteArray::number(i) + "\n");
    }
    InotifyFileWatcher watcher;
    auto watch = entries.watchWith(watcher);
    ASSERT_TRUE(watch);
    DesktopEntries unwatched({own, system}, [this] { return now; });
    const auto minute = [&](DesktopEntries& e) {
        for (Duration at = 0s; at < 60s; at += 4s) {
            now += 4s;
            QCoreApplication::processEvents(); // what the system tells, the readings' own opening of files among it
            for (int i = 0; i < 3000; i += 150)
                ASSERT_TRUE(e.forClass(QStringLiteral("class%1").arg(i)));
        }
    };
    minute(entries);
    EXPECT_EQ(entries.costs().readings, 1u);
    EXPECT_EQ(entries.costs().stats, 0u);
    minute(unwatched);
    EXPECT_EQ(unwatched.costs().readings, 1u);
    EXPECT_GE(unwatched.costs().stats, 15u * 3000u) << "the look the watch saves";
}

// An installation writing 500 entries is one look, each of them read once.
TEST_F(WatchedEntries, AFloodOfNewEntriesIsReadOnce)
{
    InotifyFileWatcher watcher;
    auto watch = entries.watchWith(watcher);
    ASSERT_TRUE(watch);
    ASSERT_EQ(nameOf("kde-konsole"), QStringLiteral("Konsole"));
    now += 2s;
    for (int i = 0; i < 500; ++i)
        write(system + QStringLiteral("/new%1.desktop").arg(i), "Name=New\n");
    EXPECT_TRUE(named("new499", QStringLiteral("New"), 0ms));
    for (int i = 0; i < 15; ++i) {
        now += 4s;
        QCoreApplication::processEvents();
        EXPECT_EQ(nameOf("new0"), QStringLiteral("New"));
    }
    EXPECT_EQ(entries.costs().readings, 1u);
    EXPECT_EQ(entries.costs().files, 2u + 500u);
    EXPECT_EQ(entries.costs().stats, 0u);
}

// What a link reaches changes with no word from the watch: the link pointed elsewhere further up its way (a
// profile switched to another folder), or what it points to rewritten where it is (a sandboxed application's
// update). Those alone are looked at, every 2 s.
TEST_F(WatchedEntries, WhatLinksReachIsLookedAtEveryTwoSeconds)
{
    const QString profile = home.filePath(QStringLiteral("profile")), elsewhere = home.filePath(QStringLiteral("elsewhere"));
    for (const char* store : {"store1", "store2", "elsewhere"})
        ASSERT_TRUE(QDir().mkpath(home.filePath(QLatin1String(store) + QStringLiteral("/applications"))));
    write(home.filePath(QStringLiteral("store1/applications/tool.desktop")), "Name=Tool 1\n");
    write(home.filePath(QStringLiteral("store2/applications/tool.desktop")), "Name=Tool 2\n");
    write(elsewhere + QStringLiteral("/applications/sandboxed.desktop"), "Name=Sandboxed 1\n");
    ASSERT_TRUE(QFile::link(home.filePath(QStringLiteral("store1")), profile));
    ASSERT_TRUE(QFile::link(elsewhere + QStringLiteral("/applications/sandboxed.desktop"), system + QStringLiteral("/sandboxed.desktop")));
    DesktopEntries linked({profile + QStringLiteral("/applications"), system}, [this] { return now; });
    InotifyFileWatcher watcher;
    auto watch = linked.watchWith(watcher);
    ASSERT_TRUE(watch);
    const auto name = [&](const char* windowClass) {
        const auto app = linked.forClass(QLatin1String(windowClass));
        return app ? app->name : QString();
    };
    ASSERT_EQ(name("tool"), QStringLiteral("Tool 1"));
    ASSERT_EQ(name("sandboxed"), QStringLiteral("Sandboxed 1"));
    const std::uint64_t stats = linked.costs().stats;
    now += 2s;
    EXPECT_EQ(name("tool"), QStringLiteral("Tool 1"));
    EXPECT_EQ(linked.costs().stats, stats + 2) << "the root reached through a link and the linked entry";

    write(elsewhere + QStringLiteral("/applications/sandboxed.desktop"), "Name=Sandboxed 2\n");
    now += 1999ms;
    EXPECT_EQ(name("sandboxed"), QStringLiteral("Sandboxed 1"));
    now += 1ms;
    EXPECT_EQ(name("sandboxed"), QStringLiteral("Sandboxed 2"));

    ASSERT_TRUE(QFile::remove(profile));
    ASSERT_TRUE(QFile::link(home.filePath(QStringLiteral("store2")), profile));
    now += 2s;
    EXPECT_EQ(name("tool"), QStringLiteral("Tool 2"));
}

// A link to a folder beside it: that folder's entries have two ways, a reading takes one of them, and the system
// tells of a change in it by one of them only. Watched, the entries answer as a fresh reading does, the link coming
// or an entry changing by either way.
TEST_F(WatchedEntries, AFolderOfTwoWaysIsNamedAsAReadingNamesIt)
{
    ASSERT_TRUE(QDir().mkpath(system + QStringLiteral("/real")));
    write(system + QStringLiteral("/real/tool.desktop"), "Name=Tool\n");
    InotifyFileWatcher watcher;
    auto watch = entries.watchWith(watcher);
    ASSERT_TRUE(watch);
    ASSERT_EQ(nameOf("real-tool"), QStringLiteral("Tool"));
    const auto answers = [](DesktopEntries& e) {
        QStringList names;
        for (const char* id : {"real-tool", "alias-tool", "real-new", "alias-new"}) {
            const auto app = e.forClass(QLatin1String(id));
            names << (app ? app->name : QStringLiteral("-"));
        }
        return names;
    };
    const auto asAReading = [&] {
        DesktopEntries fresh({own, system}, [] { return Duration{0}; });
        const QStringList expected = answers(fresh);
        const bool same = QTest::qWaitFor([&] {
            now += 2s;
            return answers(entries) == expected;
        }, 5000);
        return same ? ::testing::AssertionSuccess()
                    : ::testing::AssertionFailure() << answers(entries).join(' ').toStdString() << " where a reading has "
                                                    << expected.join(' ').toStdString();
    };
    const struct {
        const char* what;
        std::function<void()> change;
    } changes[] = {
        {"the link comes, and an entry by it", [&] {
             ASSERT_TRUE(QFile::link(system + QStringLiteral("/real"), system + QStringLiteral("/alias")));
             write(system + QStringLiteral("/alias/new.desktop"), "Name=New\n");
         }},
        {"an entry rewritten by one way", [&] { write(system + QStringLiteral("/real/tool.desktop"), "Name=Tool 2\n"); }},
        {"an entry rewritten by the other", [&] { write(system + QStringLiteral("/alias/tool.desktop"), "Name=Tool 3\n"); }},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.what);
        c.change();
        EXPECT_TRUE(asAReading());
    }
    EXPECT_EQ(entries.costs().readings, 1u);
}

// No inotify instance left: no watch, and changes are seen by looking at the files every 2 s.
TEST_F(WatchedEntries, WithoutInotifyChangesAreSeenByLooking)
{
    LUMIVAST_WITHOUT_INOTIFY();
    InotifyFileWatcher watcher;
    EXPECT_FALSE(entries.watchWith(watcher));
    ASSERT_EQ(nameOf("kde-konsole"), QStringLiteral("Konsole"));
    write(system + QStringLiteral("/kde/konsole.desktop"), "Name=Konsole 2\n");
    now += 1999ms;
    EXPECT_EQ(nameOf("kde-konsole"), QStringLiteral("Konsole"));
    now += 1ms;
    EXPECT_EQ(nameOf("kde-konsole"), QStringLiteral("Konsole 2"));
    EXPECT_GT(entries.costs().stats, 0u);
}

// Watches used up: none for the folders at all means no watch; none for a folder made later means the
// files are looked at again from then on, and the log says so once.
TEST_F(WatchedEntries, WhenWatchesRunOutChangesAreSeenByLooking)
{
    // The system's folder and its sub-folder, and the folder above the user's, not there yet.
    LUMIVAST_WITH_INOTIFY_WATCHES(3);
    const QtMessageHandler previous = qInstallMessageHandler(captureFilesLog);
    {
        DesktopEntries more({own, system, home.filePath(QStringLiteral("other"))}, [this] { return now; });
        ASSERT_TRUE(QDir().mkpath(home.filePath(QStringLiteral("other"))));
        InotifyFileWatcher watcher;
        EXPECT_FALSE(more.watchWith(watcher)) << "a fourth folder";
    }
    g_filesLog.clear();
    InotifyFileWatcher watcher;
    auto watch = entries.watchWith(watcher);
    ASSERT_TRUE(watch);
    ASSERT_EQ(nameOf("kde-konsole"), QStringLiteral("Konsole"));
    write(system + QStringLiteral("/kde/konsole.desktop"), "Name=Konsole 2\n");
    EXPECT_TRUE(named("kde-konsole", QStringLiteral("Konsole 2")));
    EXPECT_EQ(entries.costs().stats, 0u);
    // A sub-folder made now gets no watch.
    ASSERT_TRUE(QDir().mkpath(system + QStringLiteral("/gnome")));
    write(system + QStringLiteral("/gnome/maps.desktop"), "Name=Maps\n");
    EXPECT_TRUE(named("gnome-maps", QStringLiteral("Maps")));
    // Looked at from now on: an entry rewritten in place in the unwatched folder is seen 2 s after the last look.
    const QString maps = system + QStringLiteral("/gnome/maps.desktop");
    now += 2s;
    ASSERT_EQ(nameOf("gnome-maps"), QStringLiteral("Maps"));
    write(maps, "Name=Maps 2\n");
    now += 1999ms;
    EXPECT_EQ(nameOf("gnome-maps"), QStringLiteral("Maps"));
    now += 1ms;
    EXPECT_EQ(nameOf("gnome-maps"), QStringLiteral("Maps 2"));
    EXPECT_GT(entries.costs().stats, 0u);
    qInstallMessageHandler(previous);
    EXPECT_EQ(g_filesLog.filter(QStringLiteral("no inotify watch is left")).size(), 1) << g_filesLog.join('\n').toStdString();
}
