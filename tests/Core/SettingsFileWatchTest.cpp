// Edits of the settings file while the program runs.
#include "Core/Settings/SettingsFileWatch.h"
#include "Foundation/DataFile.h"
#include "Platform/Defaults/InotifyFileWatcher.h"
#include "tests/support/SimWorldTest.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace lumivast;

namespace {

class SettingsFileWatchTest : public test::SimWorldTest {
protected:
    // Serves the event loop, letting the quiet time pass, until `condition` holds.
    bool takenUp(const std::function<bool()>& condition, int withinMs = 3000)
    {
        return QTest::qWaitFor([&] {
            scheduler.advance(300ms);
            return condition();
        }, withinMs);
    }
    UserDefaults& defaults = home.defaults();
};

TEST_F(SettingsFileWatchTest, EditsByHandAreTakenUpAndTheProgramsOwnWritesChangeNothing)
{
    defaults.set("count", 1);
    SettingsFileWatch watch(defaults, scheduler);
    watch.start();
    QSignalSpy spy(&defaults, &UserDefaults::changed);
    const struct {
        const char* how;
        std::function<void(const QByteArray&)> write;
    } edits[] = {
        {"written in place", [&](const QByteArray& bytes) {
             QFile f(defaults.filePath());
             ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
             f.write(bytes);
         }},
        {"replaced", [&](const QByteArray& bytes) { ASSERT_TRUE(DataFile::write(defaults.filePath(), bytes)); }},
        {"written in place after a replacement", [&](const QByteArray& bytes) {
             QFile f(defaults.filePath());
             ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
             f.write(bytes);
         }},
    };
    int count = 1;
    for (const auto& edit : edits) {
        SCOPED_TRACE(edit.how);
        ++count;
        edit.write(QStringLiteral(R"({"count": %1})").arg(count).toUtf8());
        EXPECT_TRUE(takenUp([&] { return defaults.integerValue("count") == count; }));
    }
    EXPECT_EQ(spy.count(), 3);

    // The program's own write reads back as written: one change, and no more however long it runs.
    defaults.set("own", true);
    EXPECT_EQ(spy.count(), 4);
    EXPECT_FALSE(takenUp([&] { return spy.count() > 4; }, 300));
    // The watch follows the file its own write put in place.
    edits[0].write(R"({"count": 9, "own": true})");
    EXPECT_TRUE(takenUp([&] { return defaults.integerValue("count") == 9; }));
}

TEST_F(SettingsFileWatchTest, AFileThatComesLaterIsWatchedFromThen)
{
    ASSERT_FALSE(QFile::exists(defaults.filePath()));
    SettingsFileWatch watch(defaults, scheduler);
    watch.start();
    ASSERT_TRUE(DataFile::write(defaults.filePath(), R"({"count": 4})"));
    scheduler.advance(5s);
    EXPECT_TRUE(takenUp([&] { return defaults.integerValue("count") == 4; }));
}

TEST_F(SettingsFileWatchTest, AnEditIsTakenUpAfterThreeTenthsOfASecondOfQuiet)
{
    defaults.set("count", 1);
    // Changed behind the store's back, before the watch starts: the watch reads it once the quiet time is over.
    ASSERT_TRUE(DataFile::write(defaults.filePath(), R"({"count": 2})"));
    SettingsFileWatch watch(defaults, scheduler);
    watch.start();
    scheduler.advance(299ms);
    EXPECT_EQ(defaults.integerValue("count"), 1);
    scheduler.advance(1ms);
    EXPECT_EQ(defaults.integerValue("count"), 2);
}

QStringList g_filesLog;

void captureFilesLog(QtMsgType, const QMessageLogContext& context, const QString& message)
{
    if (QLatin1String(context.category) == QLatin1String("lumivast.Files"))
        g_filesLog.append(message);
}

// The user's programs have used up their inotify instances (a busy desktop reaches the 128 allowed):
// edits by hand are still taken up, found by looking at the file now and then, and the log says so once.
TEST_F(SettingsFileWatchTest, WithNoInotifyInstanceLeftEditsByHandAreStillTakenUp)
{
    LUMIVAST_WITHOUT_INOTIFY();
    const QtMessageHandler previous = qInstallMessageHandler(captureFilesLog);
    defaults.set("count", 1);
    SettingsFileWatch watch(defaults, scheduler);
    watch.start();
    scheduler.advance(300ms);
    const auto takenUpInTime = [&](qint64 count) {
        for (int look = 0; look < 2 && defaults.integerValue("count") != count; ++look) {
            scheduler.advance(2s);
            scheduler.advance(100ms);
            scheduler.advance(300ms);
        }
        return defaults.integerValue("count") == count;
    };

    QFile file(defaults.filePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(R"({"count": 2})");
    file.close();
    EXPECT_TRUE(takenUpInTime(2));
    ASSERT_TRUE(DataFile::write(defaults.filePath(), R"({"count": 3})")); // replaced, as editors save
    EXPECT_TRUE(takenUpInTime(3));
    QSignalSpy reported(&defaults, &UserDefaults::changed);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(R"({"count": 40})");
    file.close();
    EXPECT_TRUE(takenUpInTime(40));
    // One edit is reported once, not again at each look that follows.
    for (int look = 0; look < 5; ++look) {
        scheduler.advance(2s);
        scheduler.advance(100ms);
        scheduler.advance(300ms);
    }
    EXPECT_EQ(reported.count(), 1);

    qInstallMessageHandler(previous);
    ASSERT_EQ(g_filesLog.filter(QStringLiteral("inotify")).size(), 1) << g_filesLog.join('\n').toStdString();
    EXPECT_TRUE(g_filesLog.filter(QStringLiteral("inotify")).front().contains(QStringLiteral("no inotify instance is left")));
}

} // namespace
