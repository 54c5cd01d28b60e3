// Watching files: one inotify instance for every watch, and looking at the files now and then where
// the system gives none.
#include "Foundation/DataFile.h"
#include "Foundation/VirtualScheduler.h"
#include "Platform/Defaults/InotifyFileWatcher.h"
#include "tests/support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <set>

#include <gtest/gtest.h>

using namespace lumivast;

namespace {

QStringList g_log;

void captureLog(QtMsgType, const QMessageLogContext& context, const QString& message)
{
    if (QLatin1String(context.category) == QLatin1String("lumivast.Files"))
        g_log.append(message);
}

class InotifyFileWatcherTest : public test::TempHomeTest {
protected:
    InotifyFileWatcherTest() { m_previous = qInstallMessageHandler(captureLog); g_log.clear(); }
    ~InotifyFileWatcherTest() override { qInstallMessageHandler(m_previous); }

    QString file(const QString& name, const QByteArray& bytes = "1")
    {
        const QString path = home.path(name);
        EXPECT_TRUE(DataFile::write(path, bytes));
        return path;
    }
    static void writeInPlace(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }

    VirtualScheduler scheduler;

private:
    QtMessageHandler m_previous = nullptr;
};

} // namespace

TEST_F(InotifyFileWatcherTest, EveryWatchSharesOneInstanceAndEachWatcherOfAFileIsTold)
{
    int instances = 0;
    InotifyFileWatcher watcher([&instances] {
        ++instances;
        return ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    });
    const QString settings = file(QStringLiteral("settings.json"));
    const QString names = file(QStringLiteral("names.json"));
    FileEvents toFirst, toSecond, toNames;
    auto first = watcher.watch(settings, scheduler, [&](FileEvents e) { toFirst |= e; });
    auto second = watcher.watch(settings, scheduler, [&](FileEvents e) { toSecond |= e; });
    auto other = watcher.watch(names, scheduler, [&](FileEvents e) { toNames |= e; });
    ASSERT_TRUE(first && second && other);
    EXPECT_EQ(instances, 1);
    EXPECT_FALSE(watcher.watch(home.path(QStringLiteral("absent.json")), scheduler, [](FileEvents) {}));

    writeInPlace(settings, "2");
    EXPECT_TRUE(QTest::qWaitFor([&] { return toFirst && toSecond; }, 3000));
    EXPECT_FALSE(toNames);
    // One watcher of the file goes; the other is still told.
    first.reset();
    toSecond = {};
    writeInPlace(settings, "3");
    writeInPlace(names, "3");
    EXPECT_TRUE(QTest::qWaitFor([&] { return toSecond && toNames; }, 3000));
    // Replaced: told once that the file is gone from the path, nothing after.
    ASSERT_TRUE(DataFile::write(settings, "4"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return bool(toSecond & (FileEvent::Delete | FileEvent::Rename)); }, 3000));
    EXPECT_EQ(instances, 1);
    EXPECT_TRUE(g_log.isEmpty()) << g_log.join('\n').toStdString();
}

// No instance left for the user (the limit is 128 for all their programs): said once, and each file
// is looked at on the scheduler instead.
TEST_F(InotifyFileWatcherTest, WithoutAnInstanceFilesAreLookedAtNowAndThenAndTheLogSaysSoOnce)
{
    InotifyFileWatcher watcher([] {
        errno = EMFILE;
        return -1;
    });
    const QString settings = file(QStringLiteral("settings.json"));
    const QString names = file(QStringLiteral("names.json"));
    FileEvents toSettings, toNames;
    auto watch = watcher.watch(settings, scheduler, [&](FileEvents e) { toSettings |= e; });
    auto other = watcher.watch(names, scheduler, [&](FileEvents e) { toNames |= e; });
    ASSERT_TRUE(watch && other);
    EXPECT_FALSE(watcher.watch(home.path(QStringLiteral("absent.json")), scheduler, [](FileEvents) {}));
    ASSERT_EQ(g_log.size(), 1);
    EXPECT_TRUE(g_log.front().contains(QStringLiteral("no inotify instance is left"))) << g_log.front().toStdString();
    EXPECT_TRUE(g_log.front().contains(QStringLiteral("every 2 s"))) << g_log.front().toStdString();

    scheduler.advance(2s);
    EXPECT_FALSE(toSettings); // nothing changed
    writeInPlace(settings, "a longer text"); // by hand, in place
    scheduler.advance(2s - 1ms);
    EXPECT_FALSE(toSettings) << "not looked at again before 2 s";
    scheduler.advance(1ms);
    EXPECT_EQ(toSettings, FileEvents(FileEvent::Write));
    EXPECT_FALSE(toNames);
    // Told once, not again at each look after it.
    toSettings = {};
    scheduler.advance(2s);
    scheduler.advance(2s);
    EXPECT_FALSE(toSettings);
    // Another file put in its place: told once, then the owner watches anew.
    toSettings = {};
    ASSERT_TRUE(DataFile::write(settings, "5"));
    scheduler.advance(2s);
    EXPECT_EQ(toSettings, FileEvents(FileEvent::Rename));
    toSettings = {};
    writeInPlace(settings, "6");
    scheduler.advance(6s);
    EXPECT_FALSE(toSettings);
    watch = watcher.watch(settings, scheduler, [&](FileEvents e) { toSettings |= e; });
    ASSERT_TRUE(QFile::remove(names));
    writeInPlace(settings, "seven");
    scheduler.advance(2s);
    EXPECT_EQ(toSettings, FileEvents(FileEvent::Write));
    EXPECT_EQ(toNames, FileEvents(FileEvent::Delete));
    EXPECT_EQ(g_log.size(), 1);
}

// A tree of folders, its root not there yet: told of each change of its entries, in the folders made later
// too, with the path of what changed (or that anything may have, where the root came or went), and of nothing
// else (an entry read, a file beside it).
TEST_F(InotifyFileWatcherTest, AFolderTreeIsToldOfEachChangeOfItsEntriesInFoldersMadeLaterToo)
{
    InotifyFileWatcher watcher;
    const QString root = home.path(QStringLiteral("data/applications"));
    int changes = 0;
    bool unwatched = false, anything = false;
    std::set<QString> paths;
    auto watch = watcher.watchFolders(root, [&](const FolderNews& news) {
        if (news.change == FolderChange::Unwatched) {
            unwatched = true;
            return;
        }
        ++changes;
        anything = anything || news.anything;
        paths.insert(news.paths.begin(), news.paths.end());
    });
    ASSERT_TRUE(watch);
    const auto at = [&](const char* relative) { return root + QLatin1Char('/') + QLatin1String(relative); };
    const auto setBack = [](const QString& path) {
        const timespec times[2] = {{1'600'000'000, 0}, {1'600'000'000, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
    };
    const struct {
        const char* what;
        std::function<void()> change;
        std::vector<const char*> told; // beneath the root; none: anything
    } steps[] = {
        {"the folder comes, with the one above it", [&] { ASSERT_TRUE(QDir().mkpath(root)); }, {}},
        {"an entry comes", [&] { file(QStringLiteral("data/applications/a.desktop")); }, {"a.desktop"}},
        {"an entry is written in place", [&] { writeInPlace(at("a.desktop"), "2"); }, {"a.desktop"}},
        {"an entry is written in place, its time kept", [&] {
             writeInPlace(at("a.desktop"), "3");
             setBack(at("a.desktop"));
         }, {"a.desktop"}},
        {"an entry is put in place of another", [&] { file(QStringLiteral("data/applications/a.desktop"), "4"); }, {"a.desktop"}},
        {"a folder comes with an entry in it", [&] {
             ASSERT_TRUE(QDir().mkpath(at("kde")));
             file(QStringLiteral("data/applications/kde/k.desktop"));
         }, {"kde"}},
        {"an entry comes in that folder alone", [&] { file(QStringLiteral("data/applications/kde/k2.desktop")); }, {"kde/k2.desktop"}},
        {"a folder is moved in with a folder in it", [&] {
             ASSERT_TRUE(QDir().mkpath(home.path(QStringLiteral("outside/deep"))));
             ASSERT_EQ(::rename(QFile::encodeName(home.path(QStringLiteral("outside"))).constData(),
                                QFile::encodeName(at("moved")).constData()), 0);
         }, {"moved"}},
        {"an entry comes in the folder within it alone", [&] { file(QStringLiteral("data/applications/moved/deep/d.desktop")); },
         {"moved/deep/d.desktop"}},
        {"an entry is renamed", [&] { ASSERT_TRUE(QFile::rename(at("kde/k2.desktop"), at("kde/k3.desktop"))); },
         {"kde/k2.desktop", "kde/k3.desktop"}},
        {"an entry goes", [&] { ASSERT_TRUE(QFile::remove(at("a.desktop"))); }, {"a.desktop"}},
        {"the folder goes", [&] { ASSERT_TRUE(QDir(root).removeRecursively()); }, {}},
        {"the folder comes back", [&] { ASSERT_TRUE(QDir().mkpath(root)); }, {}},
        {"an entry comes in it", [&] { file(QStringLiteral("data/applications/b.desktop")); }, {"b.desktop"}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        anything = false;
        paths.clear();
        step.change();
        EXPECT_TRUE(QTest::qWaitFor([&] {
            return step.told.empty() ? anything
                                     : std::all_of(step.told.begin(), step.told.end(),
                                                   [&](const char* relative) { return paths.contains(at(relative)); });
        }, 5000)) << QStringList(paths.begin(), paths.end()).join(' ').toStdString();
    }
    // Read, or a file beside the folder written: nothing to tell.
    const int before = changes;
    QFile entry(at("b.desktop"));
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    entry.readAll();
    entry.close();
    file(QStringLiteral("data/beside.txt"));
    EXPECT_FALSE(QTest::qWaitFor([&] { return changes > before; }, 300));
    EXPECT_FALSE(unwatched);
    // Dropped: told nothing more.
    watch.reset();
    file(QStringLiteral("data/applications/c.desktop"));
    EXPECT_FALSE(QTest::qWaitFor([&] { return changes > before; }, 300));
    EXPECT_TRUE(g_log.isEmpty()) << g_log.join('\n').toStdString();
}
