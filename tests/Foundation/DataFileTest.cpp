#include "Foundation/DataFile.h"
#include "tests/support/NoFiles.h"
#include "tests/support/SyscallFaults.h"
#include "tests/support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <chrono>
#include <functional>
#include <thread>

#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace lumivast;

namespace {

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
}

} // namespace

TEST(DataFileTest, AFileKeptElsewhereThroughLinksIsWrittenThereAndTheLinksStay)
{
    QTemporaryDir data, dotfiles;
    const QString kept = dotfiles.filePath("spaces.json");
    ASSERT_TRUE(DataFile::write(kept, "old"));
    const QString middle = dotfiles.filePath("current.json");
    ASSERT_TRUE(QFile::link(kept, middle));
    const QString path = data.filePath("spaces.json");
    ASSERT_TRUE(QFile::link(middle, path)); // a link to a link

    ASSERT_TRUE(DataFile::write(path, "new"));
    EXPECT_TRUE(QFileInfo(path).isSymLink());
    EXPECT_TRUE(QFileInfo(middle).isSymLink());
    EXPECT_EQ(contents(kept), "new");
    EXPECT_EQ(entries(data.path()), QStringList{"spaces.json"}); // nothing left beside either
    EXPECT_EQ(entries(dotfiles.path()), (QStringList{"current.json", "spaces.json"}));
}

TEST(DataFileTest, ALinkWhoseFileCannotBeWrittenThereIsReplacedAsAnyFile)
{
    QTemporaryDir data, elsewhere;
    const QString blocker = elsewhere.filePath("plain");
    ASSERT_TRUE(DataFile::write(blocker, "x"));
    const QString path = data.filePath("stats.json");
    ASSERT_TRUE(QFile::link(blocker + "/inside/stats.json", path)); // no folder can be made under a file

    ASSERT_TRUE(DataFile::write(path, "{}"));
    EXPECT_FALSE(QFileInfo(path).isSymLink());
    EXPECT_EQ(contents(path), "{}");
    EXPECT_EQ(contents(blocker), "x");
}

TEST(DataFileTest, AReadHoldsNoMoreMemoryThanTheFileNeeds)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("settings.json");
    const QByteArray text(300, 'x');
    ASSERT_TRUE(DataFile::write(path, text));

    const DataFile::ReadResult result = DataFile::read(path);
    ASSERT_EQ(result.status, DataFile::ReadStatus::Read);
    EXPECT_EQ(result.bytes, text);
    // Memory sized to the cap, at every read of every small file, was mapped and unmapped each time.
    EXPECT_LE(result.bytes.capacity(), 64 * 1024);
}

TEST(DataFileTest, WhatAFileThatClaimsNoSizeHoldsIsReadWhole)
{
    // The system's own files tell no size (a process's command line under /proc): what they hold is
    // read in chunks until it ends.
    QStringList arguments{QStringLiteral("60")};
    QByteArray expected = "60"; // after the program's own name
    expected.append('\0');
    for (char letter : {'a', 'b', 'c'}) {
        const QString argument(100 * 1024, QLatin1Char(letter));
        arguments.append(argument);
        expected.append(argument.toLatin1());
        expected.append('\0');
    }
    QProcess sleeper;
    sleeper.start(QStringLiteral("sleep"), arguments);
    ASSERT_TRUE(sleeper.waitForStarted());
    const QString path = QStringLiteral("/proc/%1/cmdline").arg(sleeper.processId());
    ASSERT_EQ(QFileInfo(path).size(), 0);
    DataFile::ReadResult result;
    // Read once the program is running, not while it starts.
    for (int tries = 0; tries < 100 && result.bytes.size() < expected.size(); ++tries) {
        result = DataFile::read(path);
        if (result.bytes.size() < expected.size())
            QThread::msleep(10);
    }
    sleeper.kill();
    sleeper.waitForFinished();
    ASSERT_EQ(result.status, DataFile::ReadStatus::Read);
    EXPECT_TRUE(result.bytes.endsWith(QByteArray(1, '\0') + expected));
    EXPECT_EQ(result.bytes.indexOf('\0'), result.bytes.size() - expected.size() - 1);
}

TEST(DataFileTest, AMissingFileIsMissingAndAFolderFails)
{
    QTemporaryDir dir;
    EXPECT_EQ(DataFile::read(dir.filePath("none.json")).status, DataFile::ReadStatus::Missing);
    EXPECT_EQ(DataFile::read(dir.filePath("none/inside.json")).status, DataFile::ReadStatus::Missing);
    EXPECT_EQ(DataFile::read(dir.path()).status, DataFile::ReadStatus::Failed);
}

TEST(DataFileTest, AFailedSyncFailsTheWriteAndKeepsTheOldFile)
{
    QTemporaryDir data;
    const QString path = data.filePath("profiles.json");
    ASSERT_TRUE(DataFile::write(path, "old"));

    // The disk reports the error only when the new file is synced, as a failing device does.
    std::expected<void, QString> written;
    ASSERT_TRUE(test::withFailingCalls({__NR_fsync, __NR_fdatasync}, EIO,
                                       [&] { written = DataFile::writeReportingError(path, "new"); }))
        << "this kernel cannot make a call fail (seccomp)";
    ASSERT_FALSE(written.has_value()) << "a write whose sync failed was reported as done";
    EXPECT_EQ(written.error(), QString::fromLocal8Bit(std::strerror(EIO)));
    EXPECT_EQ(contents(path), "old");
    EXPECT_EQ(entries(data.path()), QStringList{"profiles.json"}); // nothing left beside it
}

namespace {

constexpr uid_t kOtherUser = 65534;

// Runs `program` as another local user; false when this test cannot (it needs root and setpriv).
bool runAsAnotherUser(const QStringList& command)
{
    if (::geteuid() != 0 || QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
        return false;
    const QStringList arguments = QStringList{QStringLiteral("--reuid=%1").arg(kOtherUser), QStringLiteral("--regid=%1").arg(kOtherUser),
                                              QStringLiteral("--clear-groups"), QStringLiteral("--")} + command;
    return QProcess::execute(QStringLiteral("setpriv"), arguments) == 0;
}

} // namespace

// A folder others could write (an older version's, under umask 0) is made private; in it another user
// planted links before that. Nothing of theirs is written through or read, the user's own links still work.
TEST(DataFileTest, NothingAnotherUserPlantedIsWrittenThroughOrRead)
{
    QTemporaryDir home, elsewhere;
    const QString folder = home.filePath("Lumivast");
    ASSERT_TRUE(QDir().mkdir(folder));
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0777), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(home.path()).constData(), 0755), 0);
    const QString victim = elsewhere.filePath("authorized_keys");
    ASSERT_TRUE(DataFile::write(victim, "ssh-ed25519 AAAA mine"));
    const QString planted = folder + "/spaces.json";
    const QString plantedFile = folder + "/api-token.txt";
    const QString theirs = folder + "/theirs";
    if (!runAsAnotherUser({"ln", "-s", victim, planted}) || !runAsAnotherUser({"sh", "-c", "echo their-token > " + plantedFile})
        || !runAsAnotherUser({"mkdir", "-m", "0777", theirs}))
        GTEST_SKIP() << "needs root and setpriv to act as a second user";
    ASSERT_TRUE(DataFile::isPlanted(planted));

    ASSERT_TRUE(DataFile::makePrivateFolder(folder));
    EXPECT_EQ(QFileInfo(folder).permissions() & (QFileDevice::WriteGroup | QFileDevice::WriteOther), 0);

    EXPECT_EQ(DataFile::read(planted).status, DataFile::ReadStatus::Failed);
    EXPECT_EQ(DataFile::read(plantedFile).status, DataFile::ReadStatus::Failed);
    ASSERT_TRUE(DataFile::write(planted, R"({"names": 1})"));
    EXPECT_EQ(contents(victim), "ssh-ed25519 AAAA mine");
    EXPECT_FALSE(QFileInfo(planted).isSymLink());
    EXPECT_EQ(QFileInfo(planted).ownerId(), ::geteuid());
    EXPECT_EQ(DataFile::read(planted).bytes, R"({"names": 1})");

    // The user's own link in the same folder.
    const QString own = folder + "/state.json";
    ASSERT_TRUE(QFile::link(elsewhere.filePath("state.json"), own));
    ASSERT_TRUE(DataFile::write(own, "kept elsewhere"));
    EXPECT_TRUE(QFileInfo(own).isSymLink());
    EXPECT_EQ(DataFile::read(own).bytes, "kept elsewhere");

    // A folder of another user's is refused with the reason.
    const auto refused = DataFile::makePrivateFolder(theirs);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), QStringLiteral("%1 belongs to user id 65534, not to this user").arg(theirs));
}

// A write killed between making its new file and the rename leaves that file: removed once it is
// old. The user's own copies beside the data files look much like it and are never touched.
TEST(DataFileTest, OnlyWhatAWriteCutShortLeftIsRemovedAndOnlyOnceOld)
{
    QTemporaryDir folder;
    const auto make = [&](const QString& name, mode_t mode, int ageSeconds) {
        const QString path = folder.filePath(name);
        ASSERT_TRUE(DataFile::write(path, "{}"));
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
        const struct timespec times[2] = {{::time(nullptr) - ageSeconds, 0}, {::time(nullptr) - ageSeconds, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
    };
    const struct {
        const char* name;
        mode_t mode;
        int ageSeconds;
        bool removed;
    } cases[] = {
        {"spaces.json", 0600, 3600, false},
        // The user's copies: `cp` of a 0600 file is 0600.
        {"spaces.json.backup", 0600, 3600, false},
        {"defaults.json.backup", 0600, 3600, false},
        {"profiles.json.before", 0600, 3600, false},
        {"spaces.json.041225", 0600, 3600, false},
        {"spaces.json.S3XHB1", 0600, 3600, false},
        {".spaces.json.swp", 0600, 3600, false},
        {"notes.backup", 0644, 3600, false},
        {"spaces.json.unreadable-20260101T000000000", 0600, 3600, false},
        // Left by kills.
        {".spaces.json.lumivast-new-S3XHB1", 0600, 61, true},
        {".defaults.json.lumivast-new-aB3dE9", 0600, 3600, true},
        // A write in progress; one made readable by someone else is not what a write leaves.
        {".profiles.json.lumivast-new-Qw12Er", 0600, 5, false},
        {".state.json.lumivast-new-Qw12Er", 0644, 3600, false},
    };
    QStringList kept;
    for (const auto& c : cases) {
        make(c.name, c.mode, c.ageSeconds);
        if (!c.removed)
            kept.append(c.name);
    }
    EXPECT_EQ(DataFile::removeLeftovers(folder.path()), 2);
    QStringList left = entries(folder.path());
    left.sort();
    kept.sort();
    EXPECT_EQ(left, kept);

    // What a kill leaves is what is removed: a write whose new file can be neither put in place nor removed.
    QDir(folder.path()).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(folder.path()));
    ASSERT_TRUE(test::withFailingCalls({__NR_rename, __NR_renameat, __NR_renameat2, __NR_unlink, __NR_unlinkat}, EIO,
                                       [&] { EXPECT_FALSE(DataFile::write(folder.filePath("spaces.json"), "{}")); }));
    left = entries(folder.path());
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(DataFile::removeLeftovers(folder.path(), std::chrono::seconds(0)), 1) << left.front().toStdString();
    EXPECT_EQ(entries(folder.path()), QStringList{});
}

// What stands in a file's place may be no file the program could read: a pipe (whose open would wait for a
// writer), a link to a device that never ends, a sparse file far larger than memory. None is read, none
// waits, and a file the program keeps for itself is set aside so that no later start meets it either.
TEST(DataFileTest, OnlyARegularFileWithinItsSizeIsReadAndAKeptOneThatIsNotIsSetAside)
{
    QTemporaryDir folder;
    constexpr qsizetype kCap = 4096;
    const auto make = [&](const QString& name, const std::function<bool(const QByteArray&)>& how) {
        const QString path = folder.filePath(name);
        EXPECT_TRUE(how(QFile::encodeName(path))) << name.toStdString() << ": " << std::strerror(errno);
        return path;
    };
    const auto sized = [](qint64 size) {
        return [size](const QByteArray& path) {
            const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
            const bool made = fd >= 0 && ::ftruncate(fd, size) == 0;
            if (fd >= 0)
                ::close(fd);
            return made;
        };
    };
    const struct {
        const char* name;
        std::function<bool(const QByteArray&)> how;
        bool read;
    } cases[] = {
        {"pipe.jpg", [](const QByteArray& path) { return test::putNoFile(test::NoFile::pipe, QFile::decodeName(path)); }, false},
        {"zero.jpg", [](const QByteArray& path) { return test::putNoFile(test::NoFile::zero, QFile::decodeName(path)); }, false},
        {"huge.jpg", [](const QByteArray& path) { return test::putNoFile(test::NoFile::huge, QFile::decodeName(path)); }, false},
        {"over.png", sized(kCap + 1), false},
        {"folder.png", [](const QByteArray& path) { return ::mkdir(path.constData(), 0700) == 0; }, false},
        {"full.png", sized(kCap), true},
        {"empty.png", sized(0), true},
    };
    std::vector<QString> paths;
    for (const auto& c : cases)
        paths.push_back(make(QString::fromLatin1(c.name), c.how));

    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        const auto started = std::chrono::steady_clock::now();
        const DataFile::ReadResult result = DataFile::read(paths[i], kCap);
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1)) << c.name;
        EXPECT_EQ(result.status, c.read ? DataFile::ReadStatus::Read : DataFile::ReadStatus::Failed) << c.name;
        EXPECT_LE(result.bytes.size(), kCap) << c.name;
    }

    DataFile::forgetSetAsideFiles();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        const DataFile::ReadResult result = DataFile::readKept(paths[i], kCap);
        // A folder is no file that holds anything up, and stays.
        const bool stays = c.read || QFileInfo(paths[i]).isDir();
        EXPECT_EQ(result.status, c.read ? DataFile::ReadStatus::Read : stays ? DataFile::ReadStatus::Failed : DataFile::ReadStatus::Missing) << c.name;
        struct stat left {};
        EXPECT_EQ(::lstat(QFile::encodeName(paths[i]).constData(), &left) == 0, stays) << c.name << " was not set aside";
        const QStringList aside = QDir(folder.path()).entryList({QString::fromLatin1(c.name) + ".unreadable-*"}, QDir::AllEntries | QDir::System);
        EXPECT_EQ(aside.size(), stays ? 0 : 1) << c.name;
    }
    EXPECT_EQ(DataFile::setAsideFiles().size(), 4u);
    DataFile::forgetSetAsideFiles();
    // The link went aside, not what it leads to.
    struct stat zero {};
    ASSERT_EQ(::stat("/dev/zero", &zero), 0);
    EXPECT_TRUE(S_ISCHR(zero.st_mode));
}

// A file the program keeps (a Space's icon, a desktop picture) is set aside for what it is: no regular file, too
// large, another user's. A read that failed only this time (no descriptor or memory left, an input error) leaves
// it where it is, not read this time, and the next read takes it.
TEST(DataFileTest, AKeptFileIsSetAsideForWhatItIsNeverForAReadThatFailedThisTime)
{
    QTemporaryDir folder;
    constexpr qsizetype kCap = 4096;
    const QByteArray picture = "the user's own picture";
    const auto plainRead = [](const std::function<void()>& read) { read(); };
    const auto failing = [](long call, int error) {
        return [call, error](const std::function<void()>& read) {
            ASSERT_TRUE(test::withFailingCalls({call}, error, read)) << "no seccomp here";
        };
    };
    const bool root = ::geteuid() == 0;
    const struct {
        const char* name;
        std::function<bool(const QByteArray&)> make;
        std::function<void(const std::function<void()>&)> reading;
        bool setAside;
    } cases[] = {
        {"no-descriptor.png", nullptr, test::withNoDescriptorLeft, false},
        {"no-memory.png", nullptr, failing(__NR_openat, ENOMEM), false},
        {"input-error.png", nullptr, failing(__NR_read, EIO), false},
        {"pipe.png", [](const QByteArray& path) { return ::mkfifo(path.constData(), 0600) == 0; }, plainRead, true},
        {"socket.png", [](const QByteArray& path) {
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             std::strncpy(address.sun_path, path.constData(), sizeof address.sun_path - 1);
             const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
             const bool made = fd >= 0 && path.size() < qsizetype(sizeof address.sun_path)
                               && ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
             if (fd >= 0)
                 ::close(fd);
             return made;
         }, plainRead, true},
        {"circle.png", [](const QByteArray& path) { return ::symlink(path.constData(), path.constData()) == 0; }, plainRead, true},
        {"too-large.png", [](const QByteArray& path) {
             const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
             const bool made = fd >= 0 && ::ftruncate(fd, kCap + 1) == 0;
             if (fd >= 0)
                 ::close(fd);
             return made;
         }, plainRead, true},
        {"theirs.png", [&](const QByteArray& path) {
             return DataFile::write(QFile::decodeName(path), picture) && ::chown(path.constData(), 65534, 65534) == 0;
         }, plainRead, true},
    };
    DataFile::forgetSetAsideFiles();
    std::size_t setAside = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (std::strcmp(c.name, "theirs.png") == 0 && !root)
            continue; // giving a file to another user needs root
        const QString path = folder.filePath(QLatin1String(c.name));
        ASSERT_TRUE(c.make ? c.make(QFile::encodeName(path)) : DataFile::write(path, picture)) << std::strerror(errno);
        DataFile::ReadResult result{DataFile::ReadStatus::Read, "not read"};
        c.reading([&] { result = DataFile::readKept(path, kCap); });
        const QStringList aside = QDir(folder.path()).entryList({QLatin1String(c.name) + ".unreadable-*"}, QDir::AllEntries | QDir::System);
        if (c.setAside) {
            ++setAside;
            EXPECT_EQ(result.status, DataFile::ReadStatus::Missing);
            EXPECT_FALSE(QFileInfo::exists(path));
            EXPECT_EQ(aside.size(), 1);
            continue;
        }
        EXPECT_EQ(result.status, DataFile::ReadStatus::Failed);
        EXPECT_TRUE(result.bytes.isEmpty());
        EXPECT_EQ(aside, QStringList()) << "set aside for a read that failed this time";
        EXPECT_EQ(contents(path), picture) << "left where it is";
        const DataFile::ReadResult next = DataFile::readKept(path, kCap);
        EXPECT_EQ(next.status, DataFile::ReadStatus::Read);
        EXPECT_EQ(next.bytes, picture);
    }
    EXPECT_EQ(DataFile::setAsideFiles().size(), setAside);
    DataFile::forgetSetAsideFiles();
}

// A link the user keeps to a file elsewhere is written through; one to a pipe or a device is replaced: as root,
// writing through it would put a file in the device's place.
TEST(DataFileTest, ALinkToAnythingButAFileIsReplacedNotWrittenThrough)
{
    QTemporaryDir data, elsewhere;
    const QString pipe = elsewhere.filePath("pipe");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString path = data.filePath("1234.badge");
    ASSERT_TRUE(QFile::link(pipe, path));

    ASSERT_TRUE(DataFile::write(path, "picture"));
    EXPECT_FALSE(QFileInfo(path).isSymLink());
    EXPECT_EQ(DataFile::read(path).bytes, "picture");
    struct stat left {};
    ASSERT_EQ(::lstat(QFile::encodeName(pipe).constData(), &left), 0);
    EXPECT_TRUE(S_ISFIFO(left.st_mode));
    EXPECT_EQ(entries(elsewhere.path()), QStringList{"pipe"});
}
