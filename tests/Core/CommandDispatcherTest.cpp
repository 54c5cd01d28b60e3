#include "Core/Automation/AutomationRunner.h"
#include "Core/Commands/CommandDispatcher.h"
#include "Core/Previews/ThumbnailService.h"
#include "Core/Profiles/ProfileStore.h"
#include "Core/Settings/Settings.h"
#include "Core/Spaces/AppPaths.h"
#include "Core/Spaces/SpaceHistory.h"
#include "Core/Spaces/SpaceStore.h"
#include "Core/Spaces/SpaceWatcher.h"
#include "Core/Switching/GlobalHotKey.h"
#include "Core/Switching/SpaceSwitcher.h"
#include "Core/Time/TimeTracker.h"
#include "Core/Updates/Updater.h"
#include "Core/Windows/LayoutManager.h"
#include "Core/Windows/SavedSpaces.h"
#include "Core/Windows/Scratchpad.h"
#include "Core/Windows/SpaceMinimizer.h"
#include "Core/Windows/WindowMarks.h"
#include "Core/Windows/WindowMover.h"
#include "Foundation/DataFile.h"
#include "Platform/RunningApplications.h"
#include "tests/support/SimWorldTest.h"

#include <QDir>
#include <QFile>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <optional>

using namespace lumivast;
using Ref = SpaceCommand::SpaceRef;

namespace {

// The views a command opens, as lines.
class RecordingViews final : public CommandDispatcher::Views {
public:
    void showToast(const QString& message, const QString&, bool isError) override
    {
        calls << (isError ? QStringLiteral("error: ") : QStringLiteral("toast: ")) + message;
    }
    void renameInDialog(const Space& space) override
    {
        calls << QStringLiteral("rename dialog: Desktop %1").arg(space.desktopNumber.value_or(0));
    }
    void toggleOverview() override { calls << QStringLiteral("overview"); }
    void overviewHotKey() override { calls << QStringLiteral("overview key"); }
    void openSettings(const std::optional<QString>& spaceID) override
    {
        calls << QStringLiteral("settings") + (spaceID ? QStringLiteral(": ") + *spaceID : QString());
    }
    void showWindowFinder(bool allSpaces) override
    {
        calls << (allSpaces ? QStringLiteral("windows: all Spaces") : QStringLiteral("windows: this Space"));
    }
    void showLauncher() override { calls << QStringLiteral("launcher"); }
    void runDemoTour() override { calls << QStringLiteral("demo tour"); }
    void offerMoreDesktops(const QString& name, int missing, int applied, std::function<void(bool)> add) override
    {
        calls << QStringLiteral("offer: %1 needs %2 after %3").arg(name).arg(missing).arg(applied);
        answers.push_back(std::move(add));
    }
    void offerLayoutRestore(int windows, std::function<void(bool)> restore) override
    {
        calls << QStringLiteral("offer: restore %1 windows").arg(windows);
        answers.push_back(std::move(restore));
    }

    QStringList calls;
    std::vector<std::function<void(bool)>> answers;
};

// Everything the dispatcher works on, over the simulated world.
class CommandDispatcherTest : public test::SimWorldTest, private CommandDispatcher::Parts {
protected:
    CommandDispatcherTest()
    {
        Settings::registerDefaults();
        watcher.onSnapshot = [this](const SpaceSnapshot& s) { switcher.observe(s); };
        watcher.onActiveSpaceChange = [this](const std::optional<Space>&, const Space& to) { history.visit(to); };
        watcher.start();
        settle();
        history.visit(*watcher.snapshot().currentSpace());
    }
    void settle() { scheduler.advance(500ms); }
    // The window lists, read by their worker.
    void readWindows()
    {
        contents.refresh();
        scheduler.advance(200ms);
        contents.waitForReading();
        scheduler.advance(10ms);
    }
    int currentDesktop() const { return watcher.snapshot().currentSpace()->desktopNumber.value_or(0); }
    QString idOf(int desktop) const { return watcher.snapshot().allSpaces().at(desktop - 1).id; }

    WindowMover& mover() override { return m_mover; }
    LayoutManager& layouts() override { return m_layouts; }
    SavedSpaces& savedSpaces() override { return m_saved; }
    AutomationRunner& automation() override { return m_automation; }
    ProfileStore& profiles() override { return m_profiles; }
    Scratchpad& scratchpad() override { return m_scratchpad; }
    const ShortcutManager* shortcutManager() const override { return nullptr; }
    QByteArray exportedState() const override { return QByteArrayLiteral("{\"spaces\":[]}"); }
    QString localAPIToken() const override { return QStringLiteral("token"); }

    SpaceWatcher watcher{scheduler};
    SpaceStore store{scheduler, AppPaths::file(QStringLiteral("spaces.json"))};
    SpaceSwitcher switcher{scheduler};
    SpaceHistory history;
    TimeTracker tracker{scheduler, AppPaths::file(QStringLiteral("stats.json"))};
    SpaceContents contents{scheduler};
    ThumbnailService thumbnails{scheduler, AppPaths::thumbnailsDirectory()};
    SpaceMinimizer minimizer;
    GlobalHotKeys hotKeys{Platform::current().hotKeys(), scheduler};
    WindowMarks marks{scheduler, hotKeys};
    Updater updater{Platform::current().updates()};
    WindowMover m_mover{switcher, scheduler};
    LayoutManager m_layouts{m_mover, contents, scheduler};
    SavedSpaces m_saved{store, contents, scheduler};
    AutomationRunner m_automation{store, scheduler};
    ProfileStore m_profiles{store, scheduler, AppPaths::file(QStringLiteral("profiles.json"))};
    Scratchpad m_scratchpad{m_mover, contents};
    RecordingViews views;
    CommandDispatcher dispatcher{{scheduler, watcher, store, switcher, history, tracker, contents, thumbnails, minimizer, marks,
                                  updater},
                                 *this,
                                 views};
};

struct CommandRow {
    const char* what;
    SpaceCommand command;
    int desktop;
    QStringList calls;
};

void PrintTo(const CommandRow& row, std::ostream* out)
{
    *out << row.what;
}

class EachCommand : public CommandDispatcherTest, public ::testing::WithParamInterface<CommandRow> {};

} // namespace

// Each command from desktop 1 of four, with no Space visited before: where
// the user ends up, and what is shown or opened.
TEST_P(EachCommand, LandsOnItsSpaceOrItsView)
{
    ASSERT_EQ(watcher.snapshot().allSpaces().size(), 4u);
    const CommandRow& row = GetParam();
    dispatcher.perform(row.command);
    settle();
    EXPECT_EQ(currentDesktop(), row.desktop) << row.what;
    EXPECT_EQ(views.calls, row.calls) << row.what;
}

INSTANTIATE_TEST_SUITE_P(
    CommandDispatcher, EachCommand,
    ::testing::Values(
        CommandRow{"switchTo(Ref::number(3))", SpaceCommand::switchTo(Ref::number(3)), 3, {}},
        CommandRow{"switchTo(Ref::current())", SpaceCommand::switchTo(Ref::current()), 1, {}}, // no Space visited before
        CommandRow{"switchTo(Ref::number(12))", SpaceCommand::switchTo(Ref::number(12)), 1, {"error: There is no Desktop 12"}},
        CommandRow{"switchTo(Ref::name('Nowhere'))", SpaceCommand::switchTo(Ref::name("Nowhere")), 1, {"error: No Space is called Nowhere"}},
        CommandRow{"step(false)", SpaceCommand::step(false), 4, {}},
        CommandRow{"step(true)", SpaceCommand::step(true), 2, {}},
        CommandRow{"back()", SpaceCommand::back(), 1, {}},
        CommandRow{"rename(Ref::number(2), std::nullopt)", SpaceCommand::rename(Ref::number(2), std::nullopt), 1, {"rename dialog: Desktop 2"}},
        CommandRow{"rename(Ref::number(7), std::nullopt)", SpaceCommand::rename(Ref::number(7), std::nullopt), 1, {"error: There is no Desktop 7"}},
        CommandRow{"note(Ref::number(7), QStringLiteral('x'))", SpaceCommand::note(Ref::number(7), QStringLiteral("x")), 1, {"error: There is no Desktop 7"}},
        CommandRow{"notes(Ref::number(9))", SpaceCommand::notes(Ref::number(9)), 1, {"error: There is no Desktop 9"}},
        CommandRow{"removeDesktop(Ref::number(9))", SpaceCommand::removeDesktop(Ref::number(9)), 1, {"error: There is no Desktop 9"}},
        CommandRow{"setup(Ref::number(8))", SpaceCommand::setup(Ref::number(8)), 1, {"error: There is no Desktop 8"}},
        CommandRow{"setup(Ref::number(2))", SpaceCommand::setup(Ref::number(2)), 2, {}},
        CommandRow{"moveWindow(Ref::name('Nowhere'))", SpaceCommand::moveWindow(Ref::name("Nowhere")), 1, {"error: No Space is called Nowhere"}},
        CommandRow{"overview()", SpaceCommand::overview(), 1, {"overview"}},
        CommandRow{"settings()", SpaceCommand::settings(), 1, {"settings"}},
        CommandRow{"windows(true)", SpaceCommand::windows(true), 1, {"windows: all Spaces"}},
        CommandRow{"windows(false)", SpaceCommand::windows(false), 1, {"windows: this Space"}},
        CommandRow{"launcher()", SpaceCommand::launcher(), 1, {"launcher"}},
        CommandRow{"demoTour()", SpaceCommand::demoTour(), 1, {"demo tour"}},
        CommandRow{"profile('Nobody')", SpaceCommand::profile("Nobody"), 1, {"error: No profile is called Nobody"}},
        CommandRow{"template_('Gardener')", SpaceCommand::template_("Gardener"), 1, {"error: No template is called Gardener"}},
        CommandRow{"restoreLayout()", SpaceCommand::restoreLayout(), 1, {"error: No saved window layout for these displays yet"}}));

TEST_F(CommandDispatcherTest, RenamesAndNotesAreTrimmedAndAnEmptyNameIsTheDefault)
{
    dispatcher.perform(SpaceCommand::rename(Ref::number(3), QStringLiteral("  Development \n")));
    dispatcher.perform(SpaceCommand::note(Ref::name("dev"), QStringLiteral(" ship it ")));
    const Space desktop3 = watcher.snapshot().allSpaces()[2];
    EXPECT_EQ(store.displayName(desktop3), QStringLiteral("Development"));
    EXPECT_EQ(store.meta(desktop3.id).note, QStringLiteral("ship it"));
    dispatcher.perform(SpaceCommand::rename(Ref::number(3), QStringLiteral("   ")));
    EXPECT_EQ(store.displayName(desktop3), QStringLiteral("Desktop 3"));
    EXPECT_TRUE(views.calls.isEmpty());
}

TEST_F(CommandDispatcherTest, TheSinksOwnCallsActOnExactlyTheirSpace)
{
    const Space desktop2 = watcher.snapshot().allSpaces()[1];
    const Duration before = dispatcher.lastOwnSwitch();
    dispatcher.switchTo(desktop2);
    EXPECT_EQ(dispatcher.lastOwnSwitch(), scheduler.now());
    EXPECT_GT(dispatcher.lastOwnSwitch(), before);
    settle();
    EXPECT_EQ(currentDesktop(), 2);
    // Not back and forth: asked again, it stays.
    dispatcher.switchTo(desktop2);
    settle();
    EXPECT_EQ(currentDesktop(), 2);
    EXPECT_EQ(dispatcher.previousSpace()->desktopNumber, 1);

    dispatcher.editSpace(desktop2);
    dispatcher.overviewHotKey();
    dispatcher.reportError(QStringLiteral("Lumivast does not understand x"));
    EXPECT_EQ(views.calls, (QStringList{"settings: " + desktop2.id, "overview key", "error: Lumivast does not understand x"}));
}

// A step left or right is not counted as the program's own switch; up, down and "back" are.
TEST_F(CommandDispatcherTest, OnlyStepsAcrossRowsAndBackCountAsTheProgramsOwnSwitch)
{
    const Duration start = dispatcher.lastOwnSwitch();
    dispatcher.perform(SpaceCommand::step(true));
    settle();
    ASSERT_EQ(currentDesktop(), 2);
    EXPECT_EQ(dispatcher.lastOwnSwitch(), start);

    dispatcher.perform(SpaceCommand::back());
    EXPECT_EQ(dispatcher.lastOwnSwitch(), scheduler.now());
    settle();
    EXPECT_EQ(currentDesktop(), 1);

    Settings::defaults().set(Settings::Key::gridColumns, 2);
    dispatcher.perform(SpaceCommand::step2D(false));
    EXPECT_EQ(dispatcher.lastOwnSwitch(), scheduler.now());
    settle();
    EXPECT_EQ(currentDesktop(), 3);
}

TEST_F(CommandDispatcherTest, ATemplateShortOfDesktopsAsksTheViewsThenSaysItWasApplied)
{
    dispatcher.perform(SpaceCommand::template_(QStringLiteral("developer"))); // five slots, four desktops
    ASSERT_EQ(views.calls, (QStringList{"offer: Developer needs 1 after 4"}));
    views.answers.front()(false);
    EXPECT_EQ(views.calls.back(), QStringLiteral("toast: Applied the Developer template"));
    EXPECT_EQ(store.displayName(watcher.snapshot().allSpaces()[0]), QStringLiteral("Code"));
}

TEST_F(CommandDispatcherTest, QueriesAnswerFromTheWorldAndTheRoot)
{
    EXPECT_EQ(dispatcher.snapshot().allSpaces().size(), 4u);
    EXPECT_EQ(dispatcher.currentNumber(), 1);
    EXPECT_EQ(dispatcher.displayName(dispatcher.snapshot().allSpaces()[1]), QStringLiteral("Desktop 2"));
    EXPECT_FALSE(dispatcher.previousSpace());
    EXPECT_EQ(dispatcher.stateJSON(), QByteArrayLiteral("{\"spaces\":[]}"));
    EXPECT_EQ(dispatcher.apiToken(), QStringLiteral("token"));
    EXPECT_TRUE(dispatcher.takenKeys().isEmpty()); // no shortcuts before the launch made them
    EXPECT_FALSE(dispatcher.canUndoMinimize());
    EXPECT_TRUE(dispatcher.profileNames().isEmpty());
}

// The Dock pulled the user to desktop 3: back to desktop 2 as the program's own switch, then the app is asked
// for a new window there and brought forward.
// Where the desktops after a removed one take the ids of the ones before them (an EWMH row), what is
// kept per Space moves down with their windows: names, time and saved layouts; the removed desktop's go with it.
TEST_F(CommandDispatcherTest, WhenADesktopGoesTheNamesTimeAndLayoutsOfTheLaterOnesMoveDown)
{
    const SpaceSnapshot before = watcher.snapshot();
    ASSERT_EQ(before.allSpaces().size(), 4u);
    store.setName(QStringLiteral("Two"), idOf(2));
    store.setName(QStringLiteral("Three"), idOf(3));
    store.setName(QStringLiteral("Four"), idOf(4));
    tracker.track(idOf(3));
    scheduler.advance(60s);
    tracker.track(idOf(4));
    scheduler.advance(30s); // still running when the desktop goes
    // A saved layout, as an earlier run wrote it, with windows on desktops 2, 3 and 4.
    WindowLayout saved{LayoutManager::kManual, QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC), "Main", {}};
    for (int n : {2, 3, 4})
        saved.entries.push_back({QStringLiteral("org.example.app%1").arg(n), {}, QRectF(10, 10, 300, 200), idOf(n), "Main"});
    const QString layoutFile = LayoutManager::filePath(LayoutManager::kManual, "Main");
    ASSERT_TRUE(DataFile::write(layoutFile, saved.encoded()));
    std::vector<int> told;
    dispatcher.onDesktopRemoved = [&](const SpaceSnapshot& snapshot, int number) {
        EXPECT_EQ(snapshot.allSpaces().size(), 4u);
        told.push_back(number);
    };

    dispatcher.desktopRemoved(before, 3);

    EXPECT_EQ(store.metas().at(idOf(2)).name, "Two");
    EXPECT_EQ(store.metas().at(idOf(3)).name, "Four");
    EXPECT_FALSE(store.metas().contains(idOf(4)));
    const std::map<QString, double> today = tracker.days().at(tracker.dayKey(scheduler.wallNow()));
    EXPECT_EQ(today, (std::map<QString, double>{{idOf(3), 30.0}}));
    // The layout's windows keep their Spaces, in the format it was read in; desktop 3's went to desktop 2.
    QFile file(layoutFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const std::optional<WindowLayout> moved = WindowLayout::decode(file.readAll());
    ASSERT_TRUE(moved);
    ASSERT_EQ(moved->entries.size(), 3u);
    EXPECT_EQ(moved->entries[0].spaceUUID, idOf(2));
    EXPECT_EQ(moved->entries[1].spaceUUID, idOf(2));
    EXPECT_EQ(moved->entries[2].spaceUUID, idOf(3));
    EXPECT_EQ(moved->savedAt, saved.savedAt);
    EXPECT_EQ(told, std::vector<int>{3}); // the focus memory's turn
}

TEST_F(CommandDispatcherTest, ABounceBackReturnsAsItsOwnSwitchThenActivatesTheApp)
{
    dispatcher.switchTo(watcher.snapshot().allSpaces()[2]);
    settle();
    ASSERT_EQ(currentDesktop(), 3);
    scheduler.advance(2s);
    ASSERT_FALSE(dispatcher.ownSwitchJustNow());
    views.calls.clear();

    ASSERT_FALSE(world->apps.empty());
    RunningApplication app;
    app.pid = world->apps.front().pid;
    app.localizedName = QStringLiteral("Editor");
    world->activatedPIDs.clear();
    dispatcher.bounceBack(watcher.snapshot().allSpaces()[1], app);
    EXPECT_TRUE(dispatcher.ownSwitchJustNow());
    EXPECT_EQ(views.calls, (QStringList{"toast: Stayed here and opened a new Editor window"}));
    settle();
    EXPECT_EQ(currentDesktop(), 2);
    EXPECT_TRUE(dispatcher.ownSwitchJustNow());
    scheduler.advance(1s);
    EXPECT_FALSE(dispatcher.ownSwitchJustNow());
    EXPECT_EQ(world->activatedPIDs, (std::vector<std::int32_t>{app.pid}));
}

// Soon after a restart the saved layout is offered; a yes puts the moved window back and says so.
TEST_F(CommandDispatcherTest, AfterARestartTheSavedLayoutIsOfferedAndAYesPutsTheWindowsBack)
{
    readWindows();
    const WindowLayout saved = m_layouts.save(LayoutManager::kAuto, watcher.snapshot()).value();
    ASSERT_FALSE(saved.entries.empty());
    auto window = std::find_if(world->windows.begin(), world->windows.end(),
                               [&](const SimWorld::Window& w) { return w.title == saved.entries.front().title; });
    ASSERT_NE(window, world->windows.end());
    const std::vector<std::uint64_t> before = window->spaces;
    std::optional<std::uint64_t> elsewhere;
    for (const Space& space : watcher.snapshot().allSpaces()) {
        if (std::find(before.begin(), before.end(), space.managedID) == before.end())
            elsewhere = space.managedID;
    }
    ASSERT_TRUE(elsewhere);
    window->spaces = {*elsewhere};
    readWindows();

    world->systemUptime = 600;
    dispatcher.offerLayoutRestoreAfterRestart();
    scheduler.advance(44s);
    EXPECT_TRUE(views.calls.isEmpty());
    scheduler.advance(2s);
    ASSERT_EQ(views.calls, (QStringList{QStringLiteral("offer: restore %1 windows").arg(saved.entries.size())}));
    views.answers.back()(true);
    settle();
    scheduler.advance(2s);
    EXPECT_EQ(window->spaces, before);
    EXPECT_EQ(views.calls.back(), QStringLiteral("toast: Put 1 windows back"));
}

// Long after the system started a saved layout is not offered.
TEST_F(CommandDispatcherTest, LongAfterTheSystemStartedNoRestoreIsOffered)
{
    readWindows();
    ASSERT_FALSE(m_layouts.save(LayoutManager::kAuto, watcher.snapshot())->entries.empty());
    world->systemUptime = 1200;
    dispatcher.offerLayoutRestoreAfterRestart();
    scheduler.advance(60s);
    EXPECT_TRUE(views.calls.isEmpty());
}

// A caller that waits (a subcommand) hears what the toast said went wrong, or
// nothing when the command went through; a window move answers once it is done.
TEST_F(CommandDispatcherTest, ACallerThatWaitsHearsWhatFailed)
{
    struct Heard {
        int times = 0;
        std::optional<QString> failure;
    };
    const auto perform = [&](const SpaceCommand& command, Heard& heard) {
        dispatcher.perform(command, [&heard](const std::optional<QString>& failure) {
            ++heard.times;
            heard.failure = failure;
        });
    };
    const struct {
        SpaceCommand command;
        std::optional<QString> failure;
    } rows[] = {
        {SpaceCommand::switchTo(Ref::number(3)), std::nullopt},
        {SpaceCommand::switchTo(Ref::number(12)), QStringLiteral("There is no Desktop 12")},
        {SpaceCommand::switchTo(Ref::name("Nope")), QStringLiteral("No Space is called Nope")},
        {SpaceCommand::moveWindow(Ref::number(9)), QStringLiteral("There is no Desktop 9")},
        {SpaceCommand::profile("Nope"), QStringLiteral("No profile is called Nope")},
        {SpaceCommand::back(), std::nullopt},
    };
    for (const auto& row : rows) {
        Heard heard;
        perform(row.command, heard);
        EXPECT_EQ(heard.times, 1);
        EXPECT_EQ(heard.failure, row.failure);
        settle();
        EXPECT_EQ(heard.times, 1);
    }
    views.calls.clear();
    Heard moved;
    perform(SpaceCommand::moveWindow(Ref::number(4)), moved);
    EXPECT_EQ(moved.times, 0) << "answered before the window moved";
    settle();
    scheduler.advance(3000ms);
    EXPECT_EQ(moved.times, 1);
    EXPECT_EQ(moved.failure, std::nullopt) << views.calls.join(" | ").toStdString();
    EXPECT_TRUE(views.calls.last().startsWith("toast: Moved ")) << views.calls.join(" | ").toStdString();
}

// A layout that could not be written is not reported as saved: the toast says why.
TEST_F(CommandDispatcherTest, SavingALayoutThatCannotBeWrittenSaysWhy)
{
    readWindows();
    const QString folder = LayoutManager::folder();
    ASSERT_TRUE(QDir(folder).removeRecursively());
    QFile blocker(folder); // where the folder should be, a file: root writes through modes, not through this
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    dispatcher.perform(SpaceCommand::saveLayout());
    EXPECT_EQ(views.calls, QStringList{QStringLiteral("error: Could not save the window layout: ") + QString::fromLocal8Bit(::strerror(ENOTDIR))});

    ASSERT_TRUE(QFile::remove(folder));
    views.calls.clear();
    dispatcher.perform(SpaceCommand::saveLayout());
    ASSERT_EQ(views.calls.size(), 1);
    EXPECT_TRUE(views.calls.front().startsWith("toast: Saved the position of ")) << views.calls.front().toStdString();
}

// A switch that cannot be written says so once: the profile exists, so no second toast denies it.
TEST_F(CommandDispatcherTest, AProfileSwitchThatCannotBeWrittenSaysSoOnce)
{
    const QDateTime saved(QDate(2025, 3, 1), QTime(8, 0), QTimeZone::utc());
    ASSERT_TRUE(DataFile::write(AppPaths::file(QStringLiteral("profiles.json")),
                                ProfileStore::encode({{QStringLiteral("Beta"), {{idOf(1), SpaceMeta{.name = QStringLiteral("Code")}}}, saved}})));
    const QString spacesPath = AppPaths::file(QStringLiteral("spaces.json"));
    QFile::remove(spacesPath);
    ASSERT_TRUE(QDir().mkdir(spacesPath)); // the names cannot be put in place, for root too
    dispatcher.perform(SpaceCommand::profile("Beta"));
    EXPECT_EQ(views.calls, QStringList{QStringLiteral("error: Could not switch to profile Beta: the files could not be written")});
    ASSERT_TRUE(QDir().rmdir(spacesPath));
}
