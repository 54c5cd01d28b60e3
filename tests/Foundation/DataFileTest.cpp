#include "Foundation/DataFile.h"
#include "tests/support/SyscallFaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <thread>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstring>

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
