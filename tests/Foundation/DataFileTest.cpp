#include "Foundation/DataFile.h"
#include "tests/support/SyscallFaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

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
