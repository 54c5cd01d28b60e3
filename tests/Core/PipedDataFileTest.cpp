// A pipe (or any file that is not a regular one) in the place of a data file, a preview or an icon: set
// aside like any file that cannot be read, and nothing waits for someone to write into it.
#include "Core/Previews/ThumbnailService.h"
#include "Core/Spaces/AppPaths.h"
#include "Core/Spaces/SpaceStore.h"
#include "Foundation/DataFile.h"
#include "Foundation/VirtualScheduler.h"
#include "tests/support/NoFiles.h"
#include "tests/support/TestEnv.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace lumivast;

namespace {

class PipedDataFileTest : public test::TempHomeTest {
protected:
    void TearDown() override
    {
        done = true;
        if (watchdog.joinable())
            watchdog.join();
    }
    void pipeAt(const QString& path)
    {
        QFile::remove(path);
        ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
        if (std::find(folders.begin(), folders.end(), folder) == folders.end())
            folders.push_back(folder);
    }
    // A read that waits on one of the pipes for more than a few seconds is let go by a writer that
    // comes and goes, and counted.
    void watchPipes()
    {
        watchdog = std::thread([this] {
            for (int tick = 0; !done; ++tick) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                if (tick < 60)
                    continue;
                // Wherever the pipes went meanwhile (set aside, or swapped with a new file).
                for (const QByteArray& folder : folders) {
                    DIR* listing = ::opendir(folder.constData());
                    while (const dirent* entry = listing ? ::readdir(listing) : nullptr) {
                        const QByteArray pipe = folder + '/' + entry->d_name;
                        const int fd = entry->d_type == DT_FIFO ? ::open(pipe.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC) : -1;
                        if (fd >= 0) {
                            ++waits;
                            ::close(fd);
                        }
                    }
                    if (listing)
                        ::closedir(listing);
                }
            }
        });
    }
    static QStringList setAside(const QString& path)
    {
        const QFileInfo file(path);
        return QDir(file.absolutePath()).entryList({file.fileName() + QStringLiteral(".unreadable-*")}, QDir::Files | QDir::System);
    }
    static bool isRegular(const QString& path)
    {
        struct stat info {};
        return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode);
    }

    VirtualScheduler scheduler;
    std::vector<QByteArray> folders; // of the pipes, all made before the watchdog starts
    std::atomic<bool> done = false;
    std::atomic<int> waits = 0;
    std::thread watchdog;
};

} // namespace

TEST_F(PipedDataFileTest, APipeInPlaceOfTheNamesOrTheSettingsIsSetAsideAtStartAndWhileRunning)
{
    const QString spaces = AppPaths::file(QStringLiteral("spaces.json"));
    const QString settings = home.defaults().filePath();
    home.defaults().set(QStringLiteral("count"), 1);
    const QString later = settings + QStringLiteral(".pipe"); // put in place while running
    pipeAt(spaces);
    pipeAt(settings);
    pipeAt(later);
    watchPipes();

    // At start.
    {
        SpaceStore store(scheduler, spaces);
        EXPECT_TRUE(store.metas().empty());
        EXPECT_EQ(setAside(spaces).size(), 1);
        store.setName(QStringLiteral("Mail"), QStringLiteral("A"));
        EXPECT_TRUE(store.saveNow());
        EXPECT_TRUE(isRegular(spaces));
    }
    {
        const auto defaults = home.reopenDefaults();
        EXPECT_FALSE(defaults->object(QStringLiteral("count")));
        EXPECT_EQ(setAside(settings).size(), 1);
        defaults->set(QStringLiteral("count"), 2);
        EXPECT_TRUE(isRegular(settings));
    }

    // Put in place while the program runs: the next read refuses it too, and the values in use stay.
    UserDefaults defaults(QStringLiteral("test"), settings);
    ASSERT_EQ(defaults.integerValue(QStringLiteral("count")), 2);
    ASSERT_EQ(::rename(QFile::encodeName(later).constData(), QFile::encodeName(settings).constData()), 0);
    defaults.reload();
    EXPECT_EQ(defaults.integerValue(QStringLiteral("count")), 2);
    EXPECT_EQ(setAside(settings).size(), 2);
    EXPECT_TRUE(isRegular(settings));

    EXPECT_EQ(waits, 0) << "a read waited for a writer";
}

// In place of a preview or an icon: a pipe, a link to a device that never ends, a sparse file far larger than
// memory. The start reads none of them and waits on none: each is set aside, and what else is kept shows.
TEST_F(PipedDataFileTest, NoFileInPlaceOfAPreviewOrAnIconHoldsUpTheStart)
{
    const QString picture = home.path(QStringLiteral("chosen.png"));
    QImage colour(40, 30, QImage::Format_RGB32);
    colour.fill(Qt::darkCyan);
    ASSERT_TRUE(colour.save(picture));
    const QString thumbnails = AppPaths::thumbnailsDirectory();
    ASSERT_TRUE(colour.save(thumbnails + QStringLiteral("/good.jpg")));
    const QString spaces = AppPaths::file(QStringLiteral("spaces.json"));
    QStringList kinds;
    for (const test::NoFile kind : test::kNoFiles)
        kinds << QString::fromLatin1(test::name(kind));
    std::map<QString, QString> icons; // by Space
    {
        SpaceStore store(scheduler, spaces);
        for (const QString& id : kinds + QStringList{QStringLiteral("good")}) {
            store.setCustomIcon(picture, id);
            ASSERT_TRUE(store.meta(id).iconFile);
            icons[id] = AppPaths::iconsDirectory() + QLatin1Char('/') + *store.meta(id).iconFile;
        }
        ASSERT_TRUE(store.saveNow());
    }
    for (const test::NoFile noFile : test::kNoFiles) {
        const QString kind = QString::fromLatin1(test::name(noFile));
        for (const QString& path : {thumbnails + QLatin1Char('/') + kind + QStringLiteral(".jpg"), icons[kind]}) {
            QFile::remove(path);
            if (noFile == test::NoFile::pipe)
                pipeAt(path);
            else
                ASSERT_TRUE(test::putNoFile(noFile, path)) << kind.toStdString();
        }
    }
    watchPipes();

    ThumbnailService previews(scheduler, thumbnails);
    SpaceStore store(scheduler, spaces);
    EXPECT_TRUE(previews.picture(Space{QStringLiteral("good")}));
    ASSERT_TRUE(store.customIcon(Space{QStringLiteral("good")}));
    EXPECT_EQ(store.customIcon(Space{QStringLiteral("good")})->pixel(20, 15), QColor(Qt::darkCyan).rgb());
    for (const QString& kind : kinds) {
        EXPECT_FALSE(previews.picture(Space{kind})) << kind.toStdString();
        EXPECT_FALSE(store.customIcon(Space{kind})) << kind.toStdString();
        EXPECT_EQ(setAside(thumbnails + QLatin1Char('/') + kind + QStringLiteral(".jpg")).size(), 1) << kind.toStdString();
        EXPECT_EQ(setAside(icons[kind]).size(), 1) << kind.toStdString();
    }
    EXPECT_EQ(waits, 0) << "a read waited for a writer";
}
