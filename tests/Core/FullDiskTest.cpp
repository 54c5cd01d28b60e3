#include "Core/Profiles/ProfileStore.h"
#include "Core/Profiles/SpaceTemplate.h"
#include "Core/Settings/Settings.h"
#include "Core/Settings/SettingsTransfer.h"
#include "Core/Spaces/AppPaths.h"
#include "Core/Spaces/SpaceMeta.h"
#include "Core/Spaces/SpaceStore.h"
#include "Core/Time/TimeTracker.h"
#include "Foundation/DataFile.h"
#include "Foundation/VirtualScheduler.h"
#include "tests/support/TestEnv.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTimeZone>

#include <cerrno>
#include <csignal>
#include <functional>
#include <optional>
#include <cstring>
#include <sys/resource.h>

using namespace lumivast;

namespace {

// A disk with room for `bytes` more per file: writes past it fail with EFBIG
// (the signal that would otherwise end the process is ignored meanwhile), as
// they fail with ENOSPC on a full disk.
class DiskLimit {
public:
    explicit DiskLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_before);
        m_signal = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_before;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~DiskLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_before);
        std::signal(SIGXFSZ, m_signal);
    }

private:
    rlimit m_before{};
    void (*m_signal)(int) = nullptr;
};

struct Messages {
    Messages() { previous = qInstallMessageHandler(&Messages::record); }
    ~Messages() { qInstallMessageHandler(previous); }
    static void record(QtMsgType, const QMessageLogContext&, const QString& text) { lines() << text; }
    static QStringList& lines()
    {
        static QStringList all;
        return all;
    }
    QtMessageHandler previous;
};

QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class FullDiskTest : public test::TempHomeTest {
protected:
    // Everything in the file's folder apart from the file itself: a left-over temporary file would show here.
    QStringList strays(const QString& path) const
    {
        QStringList names = QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files | QDir::Hidden);
        names.removeAll(QFileInfo(path).fileName());
        return names;
    }
};

} // namespace

TEST_F(FullDiskTest, AWriteThatDoesNotFitFailsAndLeavesTheOldFileWhole)
{
    const QString path = home.path(QStringLiteral("data/example.json"));
    const QByteArray old = QByteArrayLiteral(R"({"kept": true})");
    ASSERT_TRUE(DataFile::write(path, old));
    const QByteArray big(64 * 1024, 'x');
    for (const bool restricted : {false, true}) {
        Messages::lines().clear();
        Messages messages;
        bool written = true;
        {
            DiskLimit limit(4096);
            written = DataFile::write(path, big, restricted ? DataFile::Access::Private : DataFile::Access::Exported);
        }
        EXPECT_FALSE(written) << restricted;
        EXPECT_EQ(contentOf(path), old) << restricted;
        EXPECT_TRUE(strays(path).isEmpty()) << strays(path).join(' ').toStdString();
        EXPECT_TRUE(Messages::lines().join('\n').contains(QLatin1String("cannot write"))) << restricted;
    }
}

TEST_F(FullDiskTest, AStoreWhoseSaveFailsKeepsTheLastGoodFileAndSavesOnceThereIsRoom)
{
    Settings::registerDefaults();
    const QString path = AppPaths::file(QStringLiteral("spaces.json"));
    VirtualScheduler scheduler;
    {
        SpaceStore store(scheduler, path);
        store.setName(QStringLiteral("Mail"), QStringLiteral("S1"));
        scheduler.advance(SpaceStore::saveDelay);
    }
    const QByteArray good = contentOf(path);
    ASSERT_TRUE(good.contains("Mail"));

    SpaceStore store(scheduler, path);
    Messages::lines().clear();
    Messages messages;
    {
        DiskLimit limit(good.size() + 16);
        store.setNote(QString(32 * 1024, QLatin1Char('n')), QStringLiteral("S2"));
        scheduler.advance(SpaceStore::saveDelay);
    }
    EXPECT_EQ(contentOf(path), good);
    EXPECT_TRUE(strays(path).isEmpty()) << strays(path).join(' ').toStdString();
    EXPECT_TRUE(Messages::lines().join('\n').contains(QLatin1String("cannot write")));
    ASSERT_TRUE(SpaceMetaCoding::fromFileBytes(contentOf(path)));

    // With room again, the next change saves everything.
    store.setName(QStringLiteral("Post"), QStringLiteral("S3"));
    scheduler.advance(SpaceStore::saveDelay);
    const auto saved = SpaceMetaCoding::fromFileBytes(contentOf(path));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->at(QStringLiteral("S2")).note->size(), 32 * 1024);
    EXPECT_EQ(saved->at(QStringLiteral("S3")).name, "Post");
}

TEST_F(FullDiskTest, OnAFullDiskEveryOldFileStaysWholeAndEveryFailureSaysWhy)
{
    LUMIVAST_ON_SMALL_DISK();
    Settings::registerDefaults();
    VirtualScheduler scheduler;
    SpaceStore store(scheduler, AppPaths::file(QStringLiteral("spaces.json")));
    ProfileStore profiles(store, scheduler, AppPaths::file(QStringLiteral("profiles.json")));
    TimeTracker tracker(scheduler, AppPaths::file(QStringLiteral("stats.json")));
    std::vector<QString> reasons;
    store.onSaveFailed = [&](const QString& reason) { reasons.push_back(reason); };

    // Everything written once while there is room.
    store.setName(QStringLiteral("Code"), QStringLiteral("A"));
    ASSERT_TRUE(profiles.saveCurrent(QStringLiteral("Beta")));
    store.setName(QStringLiteral("Mail"), QStringLiteral("A"));
    ASSERT_TRUE(profiles.saveCurrent(QStringLiteral("Alpha")));
    ASSERT_TRUE(store.saveNow());
    tracker.track(QStringLiteral("A"));
    scheduler.advance(std::chrono::minutes(2));
    tracker.saveNow();
    const QString backup = home.path(QStringLiteral("Lumivast Settings.json"));
    const QString csv = home.path(QStringLiteral("Lumivast time.csv"));
    ASSERT_TRUE(SettingsTransfer::exportTo(backup, store, scheduler));
    ASSERT_TRUE(tracker.exportCSV(csv, {}));

    std::map<QString, QByteArray> before;
    for (QDirIterator it(home.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();) {
        const QString path = it.next();
        before[path] = contentOf(path);
    }
    ASSERT_GE(before.size(), 6u);
    test::fillDisk(home.path());
    const QString filler = home.path(QStringLiteral("filler"));
    const QString full = QString::fromLocal8Bit(::strerror(ENOSPC));

    // A rename: the names stay in memory, the file as it was, and the reason goes out.
    store.setName(QStringLiteral("Post"), QStringLiteral("A"));
    scheduler.advance(SpaceStore::saveDelay);
    ASSERT_EQ(reasons.size(), 1u);
    EXPECT_EQ(reasons.front(), full);
    // A profile switch: nothing changes, the active profile included.
    const auto switched = profiles.activate(QStringLiteral("Beta"));
    ASSERT_FALSE(switched);
    EXPECT_EQ(switched.error(), ProfileStore::Failure::notWritten);
    EXPECT_EQ(Settings::defaults().string(Settings::Key::activeProfile), QStringLiteral("Alpha"));
    EXPECT_EQ(store.meta(QStringLiteral("A")).name, QStringLiteral("Post"));
    // Both exports, over the earlier ones.
    const auto exported = SettingsTransfer::exportTo(backup, store, scheduler);
    ASSERT_FALSE(exported);
    EXPECT_EQ(exported.error(), full);
    const auto csvExported = tracker.exportCSV(csv, {});
    ASSERT_FALSE(csvExported);
    EXPECT_EQ(csvExported.error(), full);
    // Time and a small file of each kind.
    scheduler.advance(std::chrono::minutes(2));
    tracker.saveNow();
    EXPECT_FALSE(DataFile::write(AppPaths::file(QStringLiteral("state.json")), "{}"));

    for (const auto& [path, bytes] : before)
        EXPECT_EQ(contentOf(path), bytes) << path.toStdString();
    for (QDirIterator it(home.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();) {
        const QString path = it.next();
        EXPECT_TRUE(before.contains(path) || path == filler) << "left behind: " << path.toStdString();
    }

    // With room again, the next save takes everything.
    ASSERT_TRUE(QFile::remove(filler));
    store.setName(QStringLiteral("Desk"), QStringLiteral("B"));
    scheduler.advance(SpaceStore::saveDelay);
    const auto saved = SpaceMetaCoding::fromFileBytes(contentOf(AppPaths::file(QStringLiteral("spaces.json"))));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->at(QStringLiteral("A")).name, QStringLiteral("Post"));
    EXPECT_EQ(saved->at(QStringLiteral("B")).name, QStringLiteral("Desk"));
}

// What the user starts in the settings window says why it was not written, never that it was.
TEST_F(FullDiskTest, EveryWriteTheUserStartsReportsItsFailure)
{
    LUMIVAST_ON_SMALL_DISK();
    Settings::registerDefaults();
    VirtualScheduler scheduler;
    SpaceStore store(scheduler, AppPaths::file(QStringLiteral("spaces.json")));
    ProfileStore profiles(store, scheduler, AppPaths::file(QStringLiteral("profiles.json")));
    ASSERT_TRUE(profiles.saveCurrent(QStringLiteral("Alpha")));
    const QString templates = AppPaths::file(QStringLiteral("templates.json"));
    const QString mine = home.path(QStringLiteral("Mine.json"));
    ASSERT_TRUE(DataFile::write(mine, R"({"name":"Mine","summary":"","slots":[]})"));
    Settings::defaults().set(Settings::Key::hudDuration, 1.0);
    QSignalSpy failures(&Settings::defaults(), &UserDefaults::writeFailed);
    test::fillDisk(home.path());
    const QString full = QString::fromLocal8Bit(::strerror(ENOSPC));

    const auto imported = SpaceTemplate::importFile(mine, templates);
    ASSERT_FALSE(imported);
    EXPECT_EQ(imported.error(), SpaceTemplate::ImportFailure::notWritten);
    EXPECT_EQ(imported.error().reason, full);

    const auto removed = profiles.remove(QStringLiteral("Alpha"));
    ASSERT_FALSE(removed);
    EXPECT_EQ(removed.error(), full);
    EXPECT_EQ(profiles.all().size(), 1u);

    // Said once, not at every later change, until a write works again.
    Settings::defaults().set(Settings::Key::hudDuration, 2.0);
    Settings::defaults().set(Settings::Key::hudDuration, 3.0);
    ASSERT_EQ(failures.count(), 1);
    EXPECT_EQ(failures.front().front().toString(), full);
    EXPECT_EQ(Settings::defaults().writeError(), full);

    ASSERT_TRUE(QFile::remove(home.path(QStringLiteral("filler"))));
    Settings::defaults().set(Settings::Key::hudDuration, 4.0);
    EXPECT_TRUE(Settings::defaults().writeError().isEmpty());
    Settings::defaults().set(Settings::Key::hudDuration, 5.0);
    EXPECT_EQ(failures.count(), 1);
}

// A profile switch writes two files: the profiles (the names in use go back to their own profile first)
// and the names of the one switched to. When either alone cannot be written, every profile keeps its
// own names, and the names in use stay those of the profile on record.
TEST_F(FullDiskTest, AProfileSwitchThatCannotWriteOneOfItsFilesLeavesEachProfileItsOwnNames)
{
    Settings::registerDefaults();
    const QString spacesPath = AppPaths::file(QStringLiteral("spaces.json"));
    const auto names = [](const QString& name) { return SpaceMetaMap{{QStringLiteral("A"), SpaceMeta{.name = name}}}; };
    const QDateTime saved(QDate(2025, 3, 1), QTime(8, 0), QTimeZone::utc());
    // Gamma carries a long note, so the profiles file is far larger than the names in use.
    SpaceMetaMap gamma = names(QStringLiteral("Gamma-1"));
    gamma[QStringLiteral("A")].note = QString(64 * 1024, QLatin1Char('n'));
    const std::vector<SpaceProfile> seeded{{QStringLiteral("Alpha"), names(QStringLiteral("Alpha-1")), saved},
                                           {QStringLiteral("Beta"), names(QStringLiteral("Beta-1")), saved},
                                           {QStringLiteral("Gamma"), gamma, saved}};
    QByteArray kept;
    const struct {
        const char* unwritable;
        std::function<void()> block, unblock;
    } cases[] = {
        {"profiles.json", [] {}, [] {}}, // blocked by the size limit below, which the names in use fit
        {"spaces.json",
         [&] {
             // A folder where the file goes: renaming the new file over it fails, for root too.
             kept = contentOf(spacesPath);
             ASSERT_TRUE(QFile::remove(spacesPath));
             ASSERT_TRUE(QDir().mkdir(spacesPath));
         },
         [&] {
             // And the file as it was, as a failed write leaves it.
             ASSERT_TRUE(QDir().rmdir(spacesPath));
             ASSERT_TRUE(DataFile::write(spacesPath, kept));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.unwritable);
        const bool bySize = std::strcmp(c.unwritable, "profiles.json") == 0;
        // Each case starts afresh: no names, no profile on record.
        QFile::remove(spacesPath);
        Settings::defaults().set(Settings::Key::activeProfile, QString());
        ASSERT_TRUE(DataFile::write(AppPaths::file(QStringLiteral("profiles.json")), ProfileStore::encode(seeded)));
        VirtualScheduler scheduler;
        SpaceStore store(scheduler, spacesPath);
        ProfileStore profiles(store, scheduler, AppPaths::file(QStringLiteral("profiles.json")));
        ASSERT_TRUE(profiles.activate(QStringLiteral("Alpha")));
        store.setName(QStringLiteral("Alpha-edited"), QStringLiteral("A")); // an edit under Alpha
        ASSERT_TRUE(store.saveNow());

        c.block();
        std::expected<void, ProfileStore::Failure> switched;
        {
            std::optional<DiskLimit> limit;
            if (bySize)
                limit.emplace(16 * 1024);
            switched = profiles.activate(QStringLiteral("Beta"));
        }
        ASSERT_FALSE(switched);
        EXPECT_EQ(switched.error(), ProfileStore::Failure::notWritten);
        EXPECT_EQ(Settings::defaults().string(Settings::Key::activeProfile), QStringLiteral("Alpha"));
        EXPECT_EQ(store.meta(QStringLiteral("A")).name, QStringLiteral("Alpha-edited"));
        c.unblock();
        scheduler.advance(SpaceStore::saveMaxWait);
        const auto onDisk = SpaceMetaCoding::fromFileBytes(contentOf(spacesPath));
        ASSERT_TRUE(onDisk);
        EXPECT_EQ(onDisk->at(QStringLiteral("A")).name, QStringLiteral("Alpha-edited"));

        // With room again the switch goes through, and Alpha keeps its edit.
        ASSERT_TRUE(profiles.activate(QStringLiteral("Beta")));
        EXPECT_EQ(store.meta(QStringLiteral("A")).name, QStringLiteral("Beta-1"));
        std::map<QString, QString> filed;
        for (const SpaceProfile& p : profiles.all())
            filed[p.name] = p.metas.at(QStringLiteral("A")).name.value_or(QString());
        EXPECT_EQ(filed, (std::map<QString, QString>{{QStringLiteral("Alpha"), QStringLiteral("Alpha-edited")},
                                                     {QStringLiteral("Beta"), QStringLiteral("Beta-1")},
                                                     {QStringLiteral("Gamma"), QStringLiteral("Gamma-1")}}));
    }
}
