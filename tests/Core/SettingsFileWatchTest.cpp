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

// The user's programs have used up their inotify instances or watches (a busy desktop reaches the limits), so that
// the platform looks at the file every 2 s instead: an edit by hand is taken up at the first look after it, once
// the file has been quiet for 300 ms, and the log says so once. One edit is reported once, not again at each look
// that follows: the platform's own watch of the file, made beside the settings' one, counts what it reports.
class SettingsFileWatchWithoutInotifyTest : public SettingsFileWatchTest {
protected:
    void editsByHandAreFoundByLooking(const QString& said)
    {
        g_filesLog.clear();
        const QtMessageHandler previous = qInstallMessageHandler(captureFilesLog);
        defaults.set("count", 1);
        SettingsFileWatch watch(defaults, scheduler);
        watch.start();
        int reports = 0;
        auto beside = Platform::current().files().watch(defaults.filePath(), scheduler, [&](FileEvents) { ++reports; });
        ASSERT_TRUE(beside);
        scheduler.advance(300ms);
        QSignalSpy changes(&defaults, &UserDefaults::changed);

        // Written in place 0.3 s after the watches were made; looked at 2 s after they were.
        writeInPlace(R"({"count": 2})");
        scheduler.advance(1700ms);
        EXPECT_EQ(reports, 1) << "the look 2 s after the watches were made";
        scheduler.advance(299ms);
        EXPECT_EQ(defaults.integerValue("count"), 1) << "taken up before the file was quiet for 300 ms";
        scheduler.advance(1ms);
        EXPECT_EQ(defaults.integerValue("count"), 2);
        for (int look = 0; look < 5; ++look)
            scheduler.advance(2s);
        EXPECT_EQ(reports, 1) << "the same edit reported again at the looks after it";
        EXPECT_EQ(changes.count(), 1);

        // Replaced, as editors save: taken up at the next look, the file that replaced it watched from then on.
        ASSERT_TRUE(DataFile::write(defaults.filePath(), R"({"count": 3})"));
        scheduler.advance(2s);
        scheduler.advance(400ms);
        EXPECT_EQ(defaults.integerValue("count"), 3);
        writeInPlace(R"({"count": 40})");
        scheduler.advance(2s);
        scheduler.advance(300ms);
        EXPECT_EQ(defaults.integerValue("count"), 40);
        EXPECT_EQ(changes.count(), 3);

        qInstallMessageHandler(previous);
        const QStringList told = g_filesLog.filter(QStringLiteral("inotify"));
        ASSERT_EQ(told.size(), 1) << g_filesLog.join('\n').toStdString();
        EXPECT_TRUE(told.front().contains(said)) << told.front().toStdString();
    }
    void writeInPlace(const QByteArray& bytes)
    {
        QFile file(defaults.filePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
};

TEST_F(SettingsFileWatchWithoutInotifyTest, NoInstanceLeft)
{
    LUMIVAST_WITHOUT_INOTIFY();
    editsByHandAreFoundByLooking(QStringLiteral("no inotify instance is left"));
}

TEST_F(SettingsFileWatchWithoutInotifyTest, NoWatchLeft)
{
    LUMIVAST_WITH_INOTIFY_WATCHES(0);
    editsByHandAreFoundByLooking(QStringLiteral("no inotify watch is left"));
}

} // namespace
