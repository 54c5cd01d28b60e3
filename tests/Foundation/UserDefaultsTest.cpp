#include "Foundation/UserDefaults.h"
#include "tests/support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>

#include <atomic>
#include <chrono>
#include <functional>
#include <limits>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace lumivast;
using lumivast::test::TempHomeTest;

using UserDefaultsTest = TempHomeTest;

TEST_F(UserDefaultsTest, KeepsTypesAcrossSaveAndReload)
{
    auto& d = home.defaults();
    d.set("flag", true);
    d.set("ratio", 1.5);
    d.set("count", 7);
    d.set("text", QStringLiteral("hello"));
    d.set("list", QJsonArray{"a", "b"});
    d.set("dict", QJsonObject{{"k", "v"}});

    auto again = home.reopenDefaults();
    EXPECT_EQ(again->object("flag"), QJsonValue(true));
    EXPECT_TRUE(again->boolValue("flag"));
    EXPECT_DOUBLE_EQ(again->doubleValue("ratio"), 1.5);
    EXPECT_EQ(again->integerValue("count"), 7);
    EXPECT_EQ(again->string("text"), QStringLiteral("hello"));
    EXPECT_EQ(again->stringList("list"), (QStringList{"a", "b"}));
    EXPECT_EQ(again->dictionary("dict")->value("k").toString(), QStringLiteral("v"));
}

TEST_F(UserDefaultsTest, RegisteredDefaultsStayApartFromStoredValues)
{
    auto& d = home.defaults();
    d.registerDefaults({{"hud", true}, {"size", QStringLiteral("regular")}});
    EXPECT_TRUE(d.boolValue("hud"));
    EXPECT_FALSE(d.hasStoredValue("hud"));
    d.set("hud", false);
    EXPECT_FALSE(d.boolValue("hud"));
    d.remove("hud");
    EXPECT_TRUE(d.boolValue("hud")); // the registered default comes back

    auto again = home.reopenDefaults();
    EXPECT_FALSE(again->object("size").has_value()); // registrations are never written
}

TEST_F(UserDefaultsTest, TypedReadsConvertLikeTheGettersNeed)
{
    auto& d = home.defaults();
    d.set("n", 2.9);
    d.set("s", QStringLiteral("42"));
    d.set("yes", QStringLiteral("YES"));
    d.set("mixed", QJsonArray{"a", 1});
    EXPECT_EQ(d.integerValue("n"), 2);
    EXPECT_TRUE(d.boolValue("n"));
    EXPECT_EQ(d.integerValue("s"), 42);
    EXPECT_TRUE(d.boolValue("yes"));
    EXPECT_FALSE(d.string("n").has_value()); // only text reads as text
    EXPECT_FALSE(d.stringList("mixed").has_value());
    EXPECT_FALSE(d.boolValue("missing"));
    EXPECT_EQ(d.integerValue("missing"), 0);
}

TEST_F(UserDefaultsTest, SignalsOnlyRealChanges)
{
    auto& d = home.defaults();
    d.registerDefaults({{"hud", true}});
    QSignalSpy spy(&d, &UserDefaults::changed);
    d.set("hud", true); // stored now, but what readers see is unchanged
    d.set("hud", true);
    EXPECT_EQ(spy.count(), 0);
    d.set("hud", false);
    d.set("hud", false);
    EXPECT_EQ(spy.count(), 1);
    d.remove("hud");
    d.remove("hud");
    EXPECT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.at(1).at(0).toString(), QStringLiteral("hud"));
}

TEST_F(UserDefaultsTest, RegisteringNamesOnlyTheKeysReadersNowSeeDifferently)
{
    auto& d = home.defaults();
    d.set("stored", 1);
    QSignalSpy spy(&d, &UserDefaults::changed);
    const auto named = [&spy] {
        QStringList keys;
        for (const auto& call : spy)
            keys.append(call.at(0).toString());
        spy.clear();
        keys.sort();
        return keys;
    };
    d.registerDefaults({{"stored", 2}, {"fresh", true}}); // the first table, taken whole
    EXPECT_EQ(named(), QStringList{"fresh"});
    d.registerDefaults({{"fresh", true}, {"other", 3}, {"stored", 4}});
    EXPECT_EQ(named(), QStringList{"other"});
    EXPECT_EQ(d.integerValue("stored"), 1);
    EXPECT_TRUE(d.boolValue("fresh"));
    EXPECT_EQ(d.integerValue("other"), 3);
    d.remove("stored");
    EXPECT_EQ(d.integerValue("stored"), 4); // the later registration holds
}

TEST_F(UserDefaultsTest, SetsAsideAnUnreadableFileInsteadOfLosingIt)
{
    const QString file = home.defaults().filePath();
    QDir().mkpath(QFileInfo(file).absolutePath());
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("{ not json");
    }
    UserDefaults d(QStringLiteral("Lumivast"), file);
    EXPECT_FALSE(d.object("anything").has_value());
    const QStringList aside = QDir(QFileInfo(file).absolutePath()).entryList({"defaults.json.unreadable-*"});
    ASSERT_EQ(aside.size(), 1);
    QFile kept(QFileInfo(file).absolutePath() + "/" + aside.first());
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("{ not json"));

    d.set("k", 1); // the next save starts a fresh file
    EXPECT_EQ(home.reopenDefaults()->integerValue("k"), 1);
}

TEST_F(UserDefaultsTest, OtherDomainsAreSeparateStores)
{
    auto& dock = UserDefaults::domainNamed(QStringLiteral("com.example.dock"));
    dock.set("mru-spaces", false);
    EXPECT_EQ(&dock, &UserDefaults::domainNamed(QStringLiteral("com.example.dock")));
    EXPECT_FALSE(home.defaults().object("mru-spaces").has_value());
    EXPECT_NE(dock.filePath(), home.defaults().filePath());
}

TEST_F(UserDefaultsTest, IntegerReadsOfHugeNumbersSaturate)
{
    auto& d = home.defaults();
    d.set("big", 1e300);
    d.set("small", -1e300);
    d.set("bigText", QStringLiteral("1e300"));
    EXPECT_EQ(d.integerValue("big"), std::numeric_limits<qint64>::max());
    EXPECT_EQ(d.integerValue("small"), std::numeric_limits<qint64>::min());
    EXPECT_EQ(d.integerValue("bigText"), std::numeric_limits<qint64>::max());
}

TEST_F(UserDefaultsTest, SetsAsideAFileThatCannotBeOpenedBeforeSaving)
{
    // A directory in the file's place stands for a file that exists but cannot be read.
    const QString file = home.defaults().filePath();
    ASSERT_TRUE(QDir().mkpath(file));
    QFile inside(file + "/kept");
    ASSERT_TRUE(inside.open(QIODevice::WriteOnly));
    inside.close();

    UserDefaults d(QStringLiteral("Lumivast"), file);
    d.set("k", 1);
    const QStringList aside = QDir(QFileInfo(file).absolutePath()).entryList({"defaults.json.unreadable-*"});
    ASSERT_EQ(aside.size(), 1);
    EXPECT_TRUE(QFile::exists(QFileInfo(file).absolutePath() + "/" + aside.first() + "/kept"));
    EXPECT_EQ(home.reopenDefaults()->integerValue("k"), 1);
}

namespace {

// The file as a person leaves it after an edit by hand.
void editByHand(const QString& file, const QByteArray& bytes)
{
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

QJsonObject onDisk(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(f.readAll()).object() : QJsonObject();
}

QStringList changedKeys(const QSignalSpy& spy)
{
    QStringList keys;
    for (const QList<QVariant>& arguments : spy)
        keys << arguments.at(0).toString();
    keys.sort();
    return keys;
}

} // namespace

TEST_F(UserDefaultsTest, AnEditByHandIsTakenUpAndNeverWrittenOver)
{
    auto& d = home.defaults();
    d.registerDefaults({{"hud", true}});
    d.set("count", 1);
    d.set("text", QStringLiteral("kept"));
    d.set("gone", 2);
    QSignalSpy spy(&d, &UserDefaults::changed);

    // Edited while the program runs: one value changed, one added, one removed, a registered default overridden.
    editByHand(d.filePath(), R"({"count": 5, "text": "kept", "hud": false, "added": [1]})");
    // The program's next write takes the edit up first.
    d.set("mine", 3);
    EXPECT_EQ(onDisk(d.filePath()),
              (QJsonObject{{"count", 5}, {"text", "kept"}, {"hud", false}, {"added", QJsonArray{1}}, {"mine", 3}}));
    EXPECT_EQ(d.integerValue("count"), 5);
    EXPECT_FALSE(d.boolValue("hud"));
    EXPECT_FALSE(d.hasStoredValue("gone"));
    EXPECT_EQ(changedKeys(spy), (QStringList{"added", "count", "gone", "hud", "mine"}));

    // Every road that writes does the same.
    const struct {
        const char* road;
        std::function<void()> write;
    } roads[] = {
        {"remove", [&] { d.remove("mine"); }},
        {"saveUnsaved", [&] { d.setUnsaved("later", 1), d.saveUnsaved(); }},
        {"reload", [&] { d.reload(); }},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.road);
        editByHand(d.filePath(), QJsonDocument(onDisk(d.filePath())).toJson().replace("\"text\": \"kept\"", "\"text\": \"edited\""));
        road.write();
        EXPECT_EQ(onDisk(d.filePath()).value("text"), "edited");
        EXPECT_EQ(d.string("text"), "edited");
        d.set("text", QStringLiteral("kept"));
    }
}

TEST_F(UserDefaultsTest, OwnWritesAndValuesNotYetWrittenSurviveAReload)
{
    auto& d = home.defaults();
    d.set("count", 1);
    d.setUnsaved("recent", QJsonArray{"Mail"});
    QSignalSpy spy(&d, &UserDefaults::changed);
    d.reload(); // the file is as this store wrote it
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(d.stringList("recent"), QStringList{"Mail"});

    editByHand(d.filePath(), R"({"count": 1, "other": true})");
    d.reload();
    EXPECT_EQ(changedKeys(spy), QStringList{"other"});
    EXPECT_EQ(d.stringList("recent"), QStringList{"Mail"});
    d.saveUnsaved();
    EXPECT_EQ(onDisk(d.filePath()), (QJsonObject{{"count", 1}, {"other", true}, {"recent", QJsonArray{"Mail"}}}));

    // Where the edit and the program change one key, the later change counts.
    editByHand(d.filePath(), R"({"count": 9, "other": true, "recent": ["Mail"]})");
    d.set("count", 2);
    EXPECT_EQ(d.integerValue("count"), 2);
    EXPECT_EQ(onDisk(d.filePath()).value("count"), 2);
}

TEST_F(UserDefaultsTest, AnEditThatCannotBeReadIsKeptAsideAndTheValuesInUseWrittenAgain)
{
    auto& d = home.defaults();
    d.set("count", 1);
    const QDir folder = QFileInfo(d.filePath()).absoluteDir();
    QSignalSpy spy(&d, &UserDefaults::changed);

    // An editor that empties the file before it writes: nothing to take up yet.
    editByHand(d.filePath(), "");
    d.reload();
    EXPECT_TRUE(folder.entryList({"defaults.json.unreadable-*"}).isEmpty());

    editByHand(d.filePath(), R"({"count": 5,)");
    d.reload();
    const QStringList aside = folder.entryList({"defaults.json.unreadable-*"});
    ASSERT_EQ(aside.size(), 1);
    QFile kept(folder.filePath(aside.first()));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray(R"({"count": 5,)"));
    EXPECT_EQ(onDisk(d.filePath()), (QJsonObject{{"count", 1}}));
    EXPECT_EQ(spy.count(), 0);
}

TEST_F(UserDefaultsTest, AStaleCopyOfTheFileNeverChangesTheProgramsOwnValues)
{
    auto& d = home.defaults();
    d.keepOwnValues({"activeProfile"});
    d.set("activeProfile", QStringLiteral("Alpha"));
    d.set("hudDuration", 1);
    QFile file(d.filePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray stale = file.readAll();
    d.set("activeProfile", QStringLiteral("Beta"));

    editByHand(d.filePath(), QByteArray(stale).replace("\"hudDuration\": 1", "\"hudDuration\": 2"));
    d.reload();
    EXPECT_EQ(d.integerValue("hudDuration"), 2);
    EXPECT_EQ(d.string("activeProfile"), "Beta");
    // Written back at once, so the file says it too should the program end now.
    EXPECT_EQ(onDisk(d.filePath()), (QJsonObject{{"activeProfile", "Beta"}, {"hudDuration", 2}}));
}

namespace {

enum class Save { Replace, InPlace, InPlaceInTwoParts };

// Another program's save of `file` with "hand" set to `value`, made the way editors make them.
void saveAsAnEditorDoes(const QString& file, int value, Save how)
{
    QJsonObject object = onDisk(file);
    object.insert("hand", value);
    const QByteArray bytes = QJsonDocument(object).toJson();
    const QByteArray name = QFile::encodeName(file);
    if (how == Save::Replace) {
        const QByteArray temp = name + ".edit";
        const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, bytes.constData(), std::size_t(bytes.size())), bytes.size());
        ::close(fd);
        ASSERT_EQ(::rename(temp.constData(), name.constData()), 0);
        return;
    }
    const int fd = ::open(name.constData(), O_WRONLY | O_TRUNC);
    ASSERT_GE(fd, 0);
    const qsizetype half = how == Save::InPlaceInTwoParts ? bytes.size() / 2 : bytes.size();
    ASSERT_EQ(::write(fd, bytes.constData(), std::size_t(half)), half);
    if (how == Save::InPlaceInTwoParts) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_EQ(::write(fd, bytes.constData() + half, std::size_t(bytes.size() - half)), bytes.size() - half);
    }
    ::close(fd);
}

} // namespace

// Another program saves the file while this store writes it again and again: every save is taken up,
// and one written in parts is waited for, not set aside.
TEST_F(UserDefaultsTest, NoEditIsLostWhileTheStoreWritesTheFile)
{
    auto& d = home.defaults();
    d.set("writes", 0);
    const QDir folder = QFileInfo(d.filePath()).absoluteDir();
    for (const auto& [how, rounds] : {std::pair{Save::Replace, 100}, {Save::InPlace, 100}, {Save::InPlaceInTwoParts, 20}}) {
        SCOPED_TRACE(int(how));
        int lost = 0;
        for (int round = 1; round <= rounds; ++round) {
            std::atomic<bool> saved = false;
            std::thread editor([&] {
                std::this_thread::sleep_for(std::chrono::microseconds(round * 37 % 400));
                saveAsAnEditorDoes(d.filePath(), round, how);
                saved = true;
            });
            for (int write = 1; !saved; ++write)
                d.set("writes", write);
            editor.join();
            d.reload(); // the file went quiet
            d.set("writes", 0);
            if (d.integerValue("hand") != round || onDisk(d.filePath()).value("hand") != round)
                ++lost;
        }
        EXPECT_EQ(lost, 0);
    }
    EXPECT_EQ(folder.entryList({"defaults.json.*", ".defaults.json.*"}, QDir::Files | QDir::Hidden), QStringList{});
}

namespace {

// Whether the file system of `folder` grants read leases, by which a writer that holds a file open is told.
bool leasesOffered(const QString& folder)
{
    const QByteArray probe = QFile::encodeName(folder + "/lease-probe");
    const int fd = ::open(probe.constData(), O_RDONLY | O_CREAT | O_CLOEXEC, 0600);
    const bool offered = fd >= 0 && ::fcntl(fd, F_SETLEASE, F_RDLCK) == 0;
    if (fd >= 0)
        ::close(fd);
    ::unlink(probe.constData());
    return offered;
}

} // namespace

// An editor's save is under way when the program changes a value: the change waits rather than put a new
// file where the editor writes, the editor's save lands whole, and once the file is quiet both are in it.
TEST_F(UserDefaultsTest, AChangeMadeWhileAnEditorSavesWaitsAndIsWrittenOnceTheFileIsQuiet)
{
    auto& d = home.defaults();
    const QByteArray name = QFile::encodeName(d.filePath());
    if (!leasesOffered(home.path()))
        GTEST_SKIP() << "the file system of the temporary folder grants no leases";
    const QByteArray saved = R"({"count": 1, "hand": 5})";
    const qsizetype half = saved.size() / 2;
    const struct {
        const char* how;
        std::function<int()> begin;        // the editor's save so far; its file, still open, or -1
        std::function<void(int)> finish;   // the rest of its save
    } saves[] = {
        {"emptied and half written, then closed for a moment",
         [&] {
             const int fd = ::open(name.constData(), O_WRONLY | O_TRUNC | O_CLOEXEC);
             EXPECT_EQ(::write(fd, saved.constData(), std::size_t(half)), half);
             ::close(fd);
             return -1;
         },
         [&](int) {
             const int fd = ::open(name.constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
             EXPECT_EQ(::write(fd, saved.constData() + half, std::size_t(saved.size() - half)), saved.size() - half);
             ::close(fd);
         }},
        {"opened for writing, nothing written yet",
         [&] { return ::open(name.constData(), O_WRONLY | O_CLOEXEC); },
         [&](int fd) {
             EXPECT_EQ(::ftruncate(fd, 0), 0);
             EXPECT_EQ(::pwrite(fd, saved.constData(), std::size_t(saved.size()), 0), saved.size());
             ::close(fd);
         }},
    };
    for (const auto& save : saves) {
        SCOPED_TRACE(save.how);
        d.remove("hand");
        d.remove("mine");
        d.set("count", 1);
        ASSERT_EQ(onDisk(d.filePath()), (QJsonObject{{"count", 1}}));
        const int editing = save.begin();
        d.set("mine", 2);
        EXPECT_EQ(d.integerValue("mine"), 2);
        save.finish(editing);
        EXPECT_EQ(onDisk(d.filePath()), (QJsonObject{{"count", 1}, {"hand", 5}})) << "the editor's save went astray";
        d.reload(); // the file went quiet
        EXPECT_EQ(onDisk(d.filePath()), (QJsonObject{{"count", 1}, {"hand", 5}, {"mine", 2}}));
        EXPECT_EQ(d.integerValue("hand"), 5);
    }
}
