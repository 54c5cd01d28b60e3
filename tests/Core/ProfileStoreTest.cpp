#include "Core/Profiles/ProfileStore.h"
#include "Core/Settings/Settings.h"
#include "Core/Spaces/AppPaths.h"
#include "Core/Spaces/SpaceStore.h"
#include "Foundation/DataFile.h"
#include "Foundation/VirtualScheduler.h"
#include "tests/support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QTimeZone>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <ctime>
#include <functional>
#include <map>
#include <memory>

#include <gtest/gtest.h>

using namespace lumivast;
namespace K = Settings::Key;

namespace {

class ProfileStoreTest : public test::TempHomeTest {
protected:
    void SetUp() override { Settings::registerDefaults(); }

    QString path() const { return AppPaths::file(QStringLiteral("profiles.json")); }
    QByteArray fileBytes() const
    {
        QFile file(path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QStringList fileNames() const
    {
        QStringList names;
        for (const SpaceProfile& p : profiles.all())
            names.append(p.name);
        return names;
    }
    // Whose the names are is on record beside them in spaces.json: what the next start reads.
    QString active() const
    {
        const auto file = SpaceMetaCoding::fileFromBytes(DataFile::read(AppPaths::file(QStringLiteral("spaces.json"))).bytes);
        return file ? file->profile.value_or(QString()) : QString();
    }
    // What the menus mark.
    static QString setting() { return Settings::defaults().string(K::activeProfile).value_or(QString()); }
    static SpaceMetaMap named(const QString& name) { return {{"A", SpaceMeta{.name = name}}}; }
    void seed(std::vector<SpaceProfile> list) { ASSERT_TRUE(DataFile::write(path(), ProfileStore::encode(list))); }
    QDateTime at(int hour) const { return QDateTime(QDate(2025, 3, 1), QTime(hour, 30), QTimeZone::utc()); }

    VirtualScheduler scheduler;
    SpaceStore store{scheduler, AppPaths::file(QStringLiteral("spaces.json"))};
    ProfileStore profiles{store, scheduler, path()};
};

} // namespace

TEST_F(ProfileStoreTest, ActivationIgnoresCaseAndStoresTheStoredName)
{
    seed({{"Work", named("Code"), at(8)}, {"work", named("Other"), at(8)}});
    EXPECT_TRUE(profiles.activate("WORK"));
    EXPECT_EQ(active(), "Work"); // the first in file order, in its own spelling
    EXPECT_EQ(store.meta("A").name, "Code");

    EXPECT_FALSE(profiles.activate("Home"));
    EXPECT_EQ(active(), "Work");
    EXPECT_EQ(store.meta("A").name, "Code");
}

TEST_F(ProfileStoreTest, ActiveProfileIsSavedBeforeSwitchingOnlyWhenItIsAnotherByExactName)
{
    seed({{"Home", named("Sofa"), at(7)}, {"Work", named("Code"), at(8)}});
    store.setProfile(QStringLiteral("Home"));
    store.setName("Couch", "A"); // an edit made under "Home"
    scheduler.advance(1h);
    ASSERT_TRUE(profiles.activate("work"));
    EXPECT_EQ(store.meta("A").name, "Code");
    const auto list = profiles.all();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].name, "Home");
    EXPECT_EQ(list[0].metas.at("A").name, "Couch");
    EXPECT_EQ(list[0].savedAt, scheduler.wallNow().toUTC());
    EXPECT_EQ(list[1].savedAt, at(8));

    // The active one again: nothing is saved, unsaved edits are dropped.
    store.setName("Scratch", "A");
    const QByteArray before = fileBytes();
    ASSERT_TRUE(profiles.activate("Work"));
    EXPECT_EQ(fileBytes(), before);
    EXPECT_EQ(store.meta("A").name, "Code");

    // "work" active, "Work" stored: exact comparison saves the set under "work", a profile of its own.
    store.setProfile(QStringLiteral("work"));
    ASSERT_TRUE(profiles.activate("Work"));
    EXPECT_EQ(fileNames(), (QStringList{"Home", "Work", "work"}));
    EXPECT_EQ(active(), "Work");
}

TEST_F(ProfileStoreTest, SaveReplacesSortsByCodePointsAndIsPrettyPrinted)
{
    seed({{"zeta", {}, at(1)}, {"home", {}, at(2)}, {"Work", {}, at(3)}});
    store.setName("Desk", "A");
    ASSERT_TRUE(profiles.activate("zeta"));
    profiles.saveCurrent("home");
    EXPECT_EQ(fileNames(), (QStringList{"Work", "home", "zeta"}));
    EXPECT_EQ(profiles.all()[1].metas, store.metas());
    EXPECT_EQ(active(), "home"); // the names are now home's, on record beside them
    EXPECT_EQ(store.profile(), "home");
    EXPECT_EQ(setting(), "home");
    EXPECT_TRUE(fileBytes().contains("\n    {\n        \"metas\""));
    EXPECT_TRUE(fileBytes().contains("\"savedAt\": \"2026-01-05T09:00:00Z\""));
}

TEST_F(ProfileStoreTest, ActivatingAnEmptyProfileClearsEveryMetadata)
{
    seed({{"Blank", {}, at(1)}});
    store.setName("Desk", "A");
    store.setColor("#112233", "B");
    ASSERT_TRUE(profiles.activate("Blank"));
    EXPECT_TRUE(store.metas().empty());
}

TEST_F(ProfileStoreTest, DeleteAlwaysWritesAndClearsOnlyAnExactActiveName)
{
    seed({{"Work", named("Code"), at(1)}, {"home", {}, at(2)}});
    ASSERT_TRUE(profiles.activate("Work"));
    profiles.remove("work");
    EXPECT_EQ(fileNames(), (QStringList{"Work", "home"}));
    EXPECT_EQ(active(), "Work");
    EXPECT_EQ(setting(), "Work");
    profiles.remove("Work");
    EXPECT_EQ(fileNames(), QStringList{"home"});
    EXPECT_EQ(active(), ""); // on disk at once: a restart files these names under no profile
    EXPECT_EQ(store.profile(), QString());
    EXPECT_EQ(profiles.active(), "");
    EXPECT_EQ(setting(), "");
    EXPECT_EQ(store.meta("A").name, "Code"); // the Spaces keep what it gave them

    QFile::remove(path());
    profiles.remove("nobody");
    EXPECT_EQ(QJsonDocument::fromJson(fileBytes()).array().size(), 0);
}

TEST_F(ProfileStoreTest, OnlyCompleteProfilesWithTheExactDateFormDecode)
{
    const auto doc = [](const char* savedAt, const char* extra = "") {
        return QByteArray(R"([{"name":"A","metas":{"x":{"name":"N"}},"savedAt":")") + savedAt + "\"" + extra + "}]";
    };
    EXPECT_TRUE(ProfileStore::decode(doc("2025-03-01T08:30:00Z")));
    for (const QByteArray& bad : {doc("2025-03-01T08:30:00+00:00"), doc("2025-03-01T08:30:00.000Z"),
                                  doc("2025-03-01T08:30Z"), doc("2025-02-30T08:30:00Z"), doc("2025-03-01 08:30:00Z"),
                                  QByteArray(R"([{"name":"A","metas":{}}])"), QByteArray(R"([{"name":1,"metas":{},"savedAt":"2025-03-01T08:30:00Z"}])"),
                                  QByteArray(R"({"name":"A"})"), QByteArray("[1]")})
        EXPECT_FALSE(ProfileStore::decode(bad)) << bad.toStdString();
}

TEST_F(ProfileStoreTest, BrokenFileCountsAsEmptyAndIsKeptBesideUnchanged)
{
    const QByteArray broken = R"([{"name":"Home","metas":{},"savedAt":"yesterday"}])";
    ASSERT_TRUE(DataFile::write(path(), broken));
    EXPECT_FALSE(profiles.activate("home"));
    profiles.saveCurrent("Fresh");
    EXPECT_EQ(fileNames(), QStringList{"Fresh"});
    const QStringList aside = QDir(AppPaths::supportDirectory()).entryList({"profiles.json.unreadable-*"});
    ASSERT_EQ(aside.size(), 1);
    QFile kept(AppPaths::supportDirectory() + "/" + aside.front());
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), broken);
}

TEST_F(ProfileStoreTest, AtEveryWriteOfASwitchTheFilesDescribeOneProfile)
{
    seed({{"Alpha", named("Mail"), at(8)}, {"Beta", named("Code"), at(8)}});
    ASSERT_TRUE(profiles.activate("Alpha"));
    scheduler.advance(SpaceStore::saveDelay);
    store.setName(QStringLiteral("Post"), QStringLiteral("A")); // an edit under Alpha, not yet saved

    // What a restart would read, at each moment a file is written.
    const QString spacesPath = AppPaths::file(QStringLiteral("spaces.json"));
    auto onDisk = [&] {
        const auto names = SpaceMetaCoding::fromFileBytes(DataFile::read(spacesPath).bytes);
        const QJsonObject defaults = QJsonDocument::fromJson(DataFile::read(Settings::defaults().filePath()).bytes).object();
        const QString activeOnDisk = defaults.value(K::activeProfile).toString();
        return std::pair{activeOnDisk, names ? names->at("A").name.value_or(QString()) : QString()};
    };
    std::vector<std::pair<QString, QString>> seen;
    QObject::connect(&Settings::defaults(), &UserDefaults::changed, [&](const QString& key) {
        if (key == K::activeProfile)
            seen.push_back(onDisk());
    });
    ASSERT_TRUE(profiles.activate("Beta"));
    seen.push_back(onDisk());
    scheduler.advance(SpaceStore::saveMaxWait);
    seen.push_back(onDisk());

    ASSERT_FALSE(seen.empty());
    for (const auto& [activeOnDisk, name] : seen) {
        // A profile on record is the one whose names are on disk; none on record mixes nothing.
        if (activeOnDisk == "Alpha")
            EXPECT_EQ(name, "Post");
        else if (activeOnDisk == "Beta")
            EXPECT_EQ(name, "Code");
        else
            EXPECT_TRUE(activeOnDisk.isEmpty()) << activeOnDisk.toStdString();
    }
    EXPECT_EQ(seen.back(), std::pair(QStringLiteral("Beta"), QStringLiteral("Code")));
    // Alpha kept its edit.
    EXPECT_EQ(profiles.all().front().metas.at("A").name, "Post");
}

TEST_F(ProfileStoreTest, ATimeInADaylightSavingGapLoadsInEveryZone)
{
    const QByteArray zone = qgetenv("TZ");
    const QByteArray file = R"([{"name": "Work", "savedAt": "2025-03-30T02:30:00Z", "metas": {}},)"
                            R"( {"name": "Home", "savedAt": "2025-10-26T02:30:00Z", "metas": {}}])";
    for (const char* name : {"Europe/Berlin", "America/New_York", "Australia/Lord_Howe", "UTC"}) {
        qputenv("TZ", name);
        ::tzset();
        const auto decoded = ProfileStore::decode(file);
        ASSERT_TRUE(decoded) << name;
        ASSERT_EQ(decoded->size(), 2u);
        EXPECT_EQ(decoded->at(0).savedAt, QDateTime(QDate(2025, 3, 30), QTime(2, 30), QTimeZone::utc())) << name;
        EXPECT_EQ(decoded->at(1).savedAt, QDateTime(QDate(2025, 10, 26), QTime(2, 30), QTimeZone::utc())) << name;
        // And what is written reads back the same.
        const auto again = ProfileStore::decode(ProfileStore::encode(*decoded));
        ASSERT_TRUE(again) << name;
        EXPECT_EQ(again->at(0).savedAt, decoded->at(0).savedAt) << name;
    }
    zone.isNull() ? qunsetenv("TZ") : qputenv("TZ", zone);
    ::tzset();
}

// A stale copy of the settings file (an editor's older buffer, a sync tool, a restored backup) saved
// while the program runs says nothing about whose names are on disk.
TEST_F(ProfileStoreTest, AStaleSettingsFileNeverFilesOneProfilesNamesUnderAnother)
{
    seed({{"Alpha", named("Alpha-1"), at(8)}, {"Beta", named("Beta-1"), at(8)}, {"Gamma", named("Gamma-1"), at(8)}});
    ASSERT_TRUE(profiles.activate("Alpha"));
    UserDefaults& defaults = Settings::defaults();
    defaults.set(K::hudDuration, 1.5);
    QFile settings(defaults.filePath());
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    const QByteArray editorBuffer = settings.readAll();
    settings.close();
    ASSERT_TRUE(editorBuffer.contains("\"activeProfile\": \"Alpha\""));

    ASSERT_TRUE(profiles.activate("Beta"));
    store.setName(QStringLiteral("Beta-1-edited"), "A");
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly | QIODevice::Truncate));
    settings.write(QByteArray(editorBuffer).replace("\"hudDuration\": 1.5", "\"hudDuration\": 3"));
    settings.close();
    defaults.reload();
    EXPECT_EQ(defaults.doubleValue(K::hudDuration), 3); // the preference is taken up

    ASSERT_TRUE(profiles.activate("Gamma"));
    std::map<QString, QString> names;
    for (const SpaceProfile& p : profiles.all())
        names[p.name] = p.metas.at("A").name.value_or(QString());
    EXPECT_EQ(names, (std::map<QString, QString>{{"Alpha", "Alpha-1"}, {"Beta", "Beta-1-edited"}, {"Gamma", "Gamma-1"}}));
    EXPECT_EQ(active(), "Gamma");
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    EXPECT_EQ(QJsonDocument::fromJson(settings.readAll()).object().value(K::activeProfile), "Gamma");
}

// Whose names are on disk is on record beside them: a settings file put back while the program was
// off (a dotfiles pull, a sync, a restore), or deleted to reset the settings, says nothing about it.
// A spaces.json of an older version has no such record; the setting stands in for it.
TEST_F(ProfileStoreTest, ASettingsFilePutBackOrDeletedWhileOffNeverFilesOneProfilesNamesUnderAnother)
{
    const QString spacesPath = AppPaths::file(QStringLiteral("spaces.json"));
    const QString settingsPath = Settings::defaults().filePath();
    const struct {
        const char* what;
        std::function<void(const QByteArray& copyUnderBeta)> whileOff;
    } cases[] = {
        {"an old copy put back", [&](const QByteArray& copy) { ASSERT_TRUE(DataFile::write(settingsPath, copy)); }},
        {"deleted", [&](const QByteArray&) { ASSERT_TRUE(QFile::remove(settingsPath)); }},
        {"names of an older version", [&](const QByteArray&) {
             // No record beside the names: the setting, still Alpha, is what there is.
             QJsonObject names = QJsonDocument::fromJson(DataFile::read(spacesPath).bytes).object();
             ASSERT_TRUE(names.contains(QStringLiteral("~profile")));
             names.remove(QStringLiteral("~profile"));
             ASSERT_TRUE(DataFile::write(spacesPath, QJsonDocument(names).toJson()));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(spacesPath);
        QFile::remove(settingsPath);
        seed({{"Alpha", named("Alpha-1"), at(8)}, {"Beta", named("Beta-1"), at(8)}, {"Gamma", named("Gamma-1"), at(8)}});
        std::unique_ptr<UserDefaults> settings = home.reopenDefaults();
        UserDefaults::setStandard(settings.get());
        Settings::registerDefaults();
        {
            SpaceStore names(scheduler, spacesPath);
            ProfileStore before(names, scheduler, path());
            ASSERT_TRUE(before.activate("Beta"));
            const QByteArray copyUnderBeta = DataFile::read(settingsPath).bytes;
            ASSERT_TRUE(copyUnderBeta.contains("\"activeProfile\": \"Beta\""));
            ASSERT_TRUE(before.activate("Alpha"));
            names.setName(QStringLiteral("Alpha-renamed"), "A");
            names.flushPendingSave(); // the program quits
            c.whileOff(copyUnderBeta);
        }

        // The next start, and the next switch.
        settings = home.reopenDefaults();
        UserDefaults::setStandard(settings.get());
        Settings::registerDefaults();
        SpaceStore names(scheduler, spacesPath);
        ProfileStore::takeUpRecord(names);
        ProfileStore after(names, scheduler, path());
        EXPECT_EQ(after.active(), "Alpha");
        EXPECT_EQ(setting(), "Alpha"); // what the menus mark
        ASSERT_TRUE(after.activate("Gamma"));
        std::map<QString, QString> filed;
        for (const SpaceProfile& p : after.all())
            filed[p.name] = p.metas.contains("A") ? p.metas.at("A").name.value_or(QString()) : QString();
        EXPECT_EQ(filed, (std::map<QString, QString>{{"Alpha", "Alpha-renamed"}, {"Beta", "Beta-1"}, {"Gamma", "Gamma-1"}}));
        EXPECT_EQ(names.meta("A").name, "Gamma-1");
        // The names on disk say whose they are.
        const auto onDisk = SpaceMetaCoding::fileFromBytes(DataFile::read(spacesPath).bytes);
        ASSERT_TRUE(onDisk);
        EXPECT_EQ(onDisk->profile, "Gamma");
        EXPECT_EQ(onDisk->metas, named("Gamma-1"));
        UserDefaults::setStandard(&home.defaults());
    }
}


// The program ends, or another reads the files, in the moment between a switch's write of the new names and its
// change of the setting: the setting read then names no other profile than the names on disk, and the next start
// files those names under their own profile.
TEST_F(ProfileStoreTest, InTheMomentBetweenTheNamesAndTheSettingNoNamesAreFiledUnderAnother)
{
    seed({{"Alpha", named("Alpha-1"), at(8)}, {"Beta", named("Beta-1"), at(8)}, {"Gamma", named("Gamma-1"), at(8)}});
    ASSERT_TRUE(profiles.activate("Alpha"));
    store.setName(QStringLiteral("Alpha-edited"), "A"); // not yet saved
    const QString spacesPath = AppPaths::file(QStringLiteral("spaces.json"));
    const QString settingsPath = Settings::defaults().filePath();
    // The settings file as it is when the new names are taken up, right before they are written.
    QByteArray settingsThen;
    QObject::connect(&store, &SpaceStore::changed, [&] { settingsThen = DataFile::read(settingsPath).bytes; });
    ASSERT_TRUE(profiles.activate("Beta"));
    ASSERT_FALSE(settingsThen.isEmpty());
    ASSERT_TRUE(DataFile::write(settingsPath, settingsThen)); // the setting's change never came

    std::unique_ptr<UserDefaults> settings = home.reopenDefaults();
    UserDefaults::setStandard(settings.get());
    Settings::registerDefaults();
    // An older version knows only the setting.
    const QString setting = ProfileStoreTest::setting();
    EXPECT_TRUE(setting.isEmpty() || setting == "Beta") << setting.toStdString();
    SpaceStore names(scheduler, spacesPath);
    ProfileStore::takeUpRecord(names);
    ProfileStore after(names, scheduler, path());
    EXPECT_EQ(after.active(), "Beta");
    ASSERT_TRUE(after.activate("Gamma"));
    std::map<QString, QString> filed;
    for (const SpaceProfile& p : after.all())
        filed[p.name] = p.metas.at("A").name.value_or(QString());
    EXPECT_EQ(filed, (std::map<QString, QString>{{"Alpha", "Alpha-edited"}, {"Beta", "Beta-1"}, {"Gamma", "Gamma-1"}}));
    UserDefaults::setStandard(&home.defaults());
}

// A switch whose names cannot be written changes nothing: the names in use stay on record as the old
// profile's, in memory and in the save that follows once the disk takes writes again.
TEST_F(ProfileStoreTest, AFailedSwitchLeavesTheNamesOnRecordAsTheOldProfiles)
{
    seed({{"Alpha", named("Alpha-1"), at(8)}, {"Beta", named("Beta-1"), at(8)}});
    // spaces.json in a folder that cannot be made while a file holds its name; profiles.json writes.
    const QString folder = home.path(QStringLiteral("names"));
    const QString spacesPath = folder + QStringLiteral("/spaces.json");
    ASSERT_TRUE(QDir().mkpath(folder));
    SpaceStore names(scheduler, spacesPath);
    ProfileStore switcher(names, scheduler, path());
    ASSERT_TRUE(switcher.activate("Alpha"));
    names.setName(QStringLiteral("Alpha-edited"), "A");
    ASSERT_TRUE(QDir(folder).removeRecursively());
    ASSERT_TRUE(DataFile::write(folder, "not a folder"));

    const auto switched = switcher.activate("Beta");
    ASSERT_FALSE(switched);
    EXPECT_EQ(switched.error(), ProfileStore::Failure::notWritten);
    EXPECT_EQ(names.meta("A").name, "Alpha-edited");
    EXPECT_EQ(names.profile(), "Alpha");
    EXPECT_EQ(switcher.active(), "Alpha");
    EXPECT_EQ(setting(), "Alpha");
    std::map<QString, QString> filed;
    for (const SpaceProfile& p : switcher.all())
        filed[p.name] = p.metas.at("A").name.value_or(QString());
    EXPECT_EQ(filed, (std::map<QString, QString>{{"Alpha", "Alpha-edited"}, {"Beta", "Beta-1"}}));

    // Room again: the save that was due writes Alpha's names as Alpha's.
    ASSERT_TRUE(QFile::remove(folder));
    ASSERT_TRUE(QDir().mkpath(folder));
    scheduler.advance(SpaceStore::saveMaxWait);
    const auto onDisk = SpaceMetaCoding::fileFromBytes(DataFile::read(spacesPath).bytes);
    ASSERT_TRUE(onDisk);
    EXPECT_EQ(onDisk->profile, "Alpha");
    EXPECT_EQ(onDisk->metas.at("A").name, "Alpha-edited");
}
