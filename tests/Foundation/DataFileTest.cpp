#include "Foundation/DataFile.h"
#include "tests/support/SyscallFaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <thread>

#include <cstring>
#include <ctime>

#include <fcntl.h>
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
    return QDir(folder).entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot);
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
    // A pipe tells no size; what arrives is read in chunks until it ends.
    QTemporaryDir dir;
    const QString path = dir.filePath("pipe");
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    QByteArray sent(300 * 1024, Qt::Uninitialized);
    for (qsizetype i = 0; i < sent.size(); ++i)
        sent[i] = char('a' + i % 26);
    std::thread writer([&] {
        QFile pipe(path);
        if (pipe.open(QIODevice::WriteOnly))
            pipe.write(sent);
    });
    const DataFile::ReadResult result = DataFile::read(path);
    writer.join();
    ASSERT_EQ(result.status, DataFile::ReadStatus::Read);
    EXPECT_EQ(result.bytes, sent);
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

// A write killed between making its new file and the rename leaves that file: removed once it is old.
TEST(DataFileTest, WhatAWriteCutShortLeftIsRemovedOnceOld)
{
    QTemporaryDir folder;
    const auto make = [&](const QString& name, mode_t mode, int ageSeconds) {
        const QString path = folder.filePath(name);
        ASSERT_TRUE(DataFile::write(path, "{}"));
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
        const struct timespec times[2] = {{::time(nullptr) - ageSeconds, 0}, {::time(nullptr) - ageSeconds, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
    };
    make("spaces.json", 0600, 3600);
    make("spaces.json.S3XHB1", 0600, 61);       // left by a kill
    make("defaults.json.aB3dE9", 0600, 3600);    // left by a kill
    make("profiles.json.Qw12Er", 0600, 5);       // a write in progress
    make("notes.backup", 0644, 3600);            // not a file the program made
    make("spaces.json.unreadable-20260101T000000000", 0600, 3600);
    EXPECT_EQ(DataFile::removeLeftovers(folder.path()), 2);
    EXPECT_EQ(entries(folder.path()), (QStringList{"notes.backup", "profiles.json.Qw12Er", "spaces.json",
                                                   "spaces.json.unreadable-20260101T000000000"}));
}
