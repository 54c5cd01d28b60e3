// The real desktop's switching and reads, timed against an Xvfb and openbox
// of the benchmark's own: the median and p95 of each measure, in one run.
//
//   floor          a bare _NET_CURRENT_DESKTOP client message to the root's PropertyNotify, seen on a second connection
//   backend        the floor's message to the backend's Spaces notification
//   road instant   SpaceSwitcher::switchTo (instant) to the backend's Spaces notification
//   road classic   the same with the classic switch
//   wmctrl -s N    spawning wmctrl to that notification
//   publish        that notification to the watcher's publish, on the Qt scheduler
//   window list    copyWindowInfo with 100 helper windows of 20 processes
//   contents       one window-contents refresh (SpaceContents::readWindowList) with those windows and
//                  300 desktop entries, 10 of the 20 window classes named by one of them; the window list
//                  and this one are read more than a second apart (the backend reuses a fresh listing)
//   contents warm  the same, back to back
//   window finder  a refresh and the finder's rows for every window (what opening it on all Spaces asks)
//   Spaces list    the bridge's Spaces list
//   tray menu      the status menu as it opens (its tree, the QMenu made, laid out and drawn) against a bare QMenu of
//                  as many rows, in alternating rounds, with no windows, 100 and 300 windows (20 and 60
//                  processes with icons, spread over the desktops): medians, p95s and their ratios
#include "CGSBridge/CGSBridge.h"
#include "Core/Settings/Settings.h"
#include "Core/Spaces/SpaceContents.h"
#include "Core/Spaces/SpaceProvider.h"
#include "Core/Spaces/SpaceStore.h"
#include "Core/Spaces/SpaceWatcher.h"
#include "Core/Switching/SpaceSwitcher.h"
#include "Foundation/QtScheduler.h"
#include "Foundation/UserDefaults.h"
#include "Foundation/VirtualScheduler.h"
#include "Platform/Sim/SimPlatform.h"
#include "Platform/X11/EntryReader.h"
#include "Platform/X11/X11Platform.h"
#include "bench/x11/BenchWindows.h"
#include "bench/x11/Figures.h"
#include "bench/x11/StatusBarRig.h"
#include "tests/Platform/X11/XServerFixture.h"
#include "UI/MenuBar/StatusBarController.h"
#include "UI/Menus/MenuAdapter.h"
#include "UI/Search/PanelSources.h"

#include <QApplication>
#include <QMenu>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

using namespace lumivast;
using namespace lumivast::test::x11;
using namespace lumivast::bench;

namespace {

// How long a switch may take to be seen before it counts as lost: far above any sample, since the quick
// run shares a loaded machine with the whole suite.
constexpr std::chrono::seconds kSeenWithin{10};

// Set when a measure took no sample: the run then ends with 1.
bool unmeasured = false;

void report(const char* name, const std::vector<double>& samples, const char* target)
{
    unmeasured = unmeasured || samples.empty();
    const Figures f = figures(samples);
    std::printf("%-16s %9.3f ms %9.3f ms  n=%-4zu %s\n", name, f.median, f.p95, samples.size(), target);
    std::fflush(stdout);
}

// The backend's Spaces notification, heard on its event thread.
struct Notifications {
    std::mutex mutex;
    std::condition_variable arrived;
    int count = 0;
    Clock::time_point last;
    static void callback(std::uint32_t event, void* context)
    {
        if (event != 1401)
            return;
        auto* self = static_cast<Notifications*>(context);
        const auto now = Clock::now();
        std::lock_guard lock(self->mutex);
        ++self->count;
        self->last = now;
        self->arrived.notify_all();
    }
    int seen()
    {
        std::lock_guard lock(mutex);
        return count;
    }
    // The time of the first notification after `before` of them; none once the switch counts as lost.
    std::optional<Clock::time_point> after(int before)
    {
        std::unique_lock lock(mutex);
        if (!arrived.wait_for(lock, kSeenWithin, [&] { return count > before; }))
            return std::nullopt;
        return last;
    }
};

std::uint32_t currentDesktop(Client& client)
{
    return client.rootCardinal("_NET_CURRENT_DESKTOP").value_or(0);
}

std::vector<double> floorSamples(const QByteArray& display, int n)
{
    Client sender(display), watcher(display);
    const xcb_atom_t current = watcher.atom("_NET_CURRENT_DESKTOP");
    std::vector<double> samples;
    for (int i = 0; i < n; ++i) {
        while (xcb_generic_event_t* e = xcb_poll_for_event(watcher.get()))
            std::free(e);
        const std::uint32_t target = (currentDesktop(sender) + 1) % 4;
        const auto start = Clock::now();
        sender.sendRootMessage("_NET_CURRENT_DESKTOP", target);
        // Polled with a deadline: a window manager that folds two requests into one change sends one notify.
        bool seen = false;
        const auto deadline = start + kSeenWithin;
        while (!seen && Clock::now() < deadline) {
            xcb_generic_event_t* e = xcb_poll_for_event(watcher.get());
            if (!e) {
                pollfd p{xcb_get_file_descriptor(watcher.get()), POLLIN, 0};
                ::poll(&p, 1, 10);
                continue;
            }
            seen = (e->response_type & 0x7f) == XCB_PROPERTY_NOTIFY
                && reinterpret_cast<xcb_property_notify_event_t*>(e)->atom == current;
            std::free(e);
        }
        if (!seen)
            continue;
        samples.push_back(ms(Clock::now() - start));
        watcher.waitUntil([&] { return currentDesktop(watcher) == target; });
    }
    return samples;
}

Space desktopNumbered(const SpaceSnapshot& snapshot, qint64 number)
{
    for (const Space& space : snapshot.allSpaces()) {
        if (space.desktopNumber == number)
            return space;
    }
    return {};
}

std::vector<double> roadSamples(const QByteArray& display, Notifications& notes, const char* mode, int n)
{
    Settings::defaults().set(Settings::Key::switchMode, QString::fromLatin1(mode));
    VirtualScheduler clock;
    SpaceSwitcher switcher(clock);
    Client client(display);
    std::vector<double> samples;
    for (int i = 0; i < n; ++i) {
        auto snapshot = SpaceProvider::snapshot(clock);
        if (!snapshot)
            break;
        switcher.observe(*snapshot);
        const std::uint32_t from = currentDesktop(client);
        // One step each time, to and fro between the first two desktops: one request to the window manager.
        const std::uint32_t to = from == 0 ? 1 : 0;
        const Space target = desktopNumbered(*snapshot, to + 1);
        const int before = notes.seen();
        const auto start = Clock::now();
        if (!switcher.switchTo(target, *snapshot))
            break;
        // Swipes are sent to the window manager on the way back to the event loop, as in the program.
        QCoreApplication::processEvents();
        const auto heard = notes.after(before);
        if (!heard)
            break;
        samples.push_back(ms(*heard - start));
        client.waitUntil([&] { return currentDesktop(client) == to; });
        // Past the bounce watch and the restore of any shortcut enabled for the press.
        clock.advance(SpaceSwitcher::kHotKeyRestoreDelay + 1ms);
    }
    return samples;
}

std::vector<double> wmctrlSamples(const QByteArray& display, Notifications& notes, int n)
{
    Client client(display);
    std::vector<double> samples;
    const QByteArray displayVariable = "DISPLAY=" + display;
    for (int i = 0; i < n; ++i) {
        const std::uint32_t to = currentDesktop(client) == 0 ? 1 : 0;
        const QByteArray number = QByteArray::number(to);
        char* argv[] = {const_cast<char*>("wmctrl"), const_cast<char*>("-s"), const_cast<char*>(number.constData()), nullptr};
        std::vector<char*> env;
        for (char** e = environ; *e; ++e) {
            if (std::strncmp(*e, "DISPLAY=", 8) != 0)
                env.push_back(*e);
        }
        env.push_back(const_cast<char*>(displayVariable.constData()));
        env.push_back(nullptr);
        const int before = notes.seen();
        const auto start = Clock::now();
        pid_t pid = 0;
        if (::posix_spawnp(&pid, "wmctrl", nullptr, nullptr, argv, env.data()) != 0) {
            std::printf("wmctrl could not be started (Debian package wmctrl)\n");
            break;
        }
        const auto heard = notes.after(before);
        int status = 0;
        ::waitpid(pid, &status, 0);
        if (!heard)
            break;
        samples.push_back(ms(*heard - start));
        client.waitUntil([&] { return currentDesktop(client) == to; });
    }
    return samples;
}

// The floor's message, timed to the backend's notification instead: what the event thread adds.
std::vector<double> backendSamples(const QByteArray& display, Notifications& notes, int n)
{
    Client client(display);
    std::vector<double> samples;
    for (int i = 0; i < n; ++i) {
        // Quiet first: the backend reads the desktop shown once per burst of changes, so a switch
        // back sent before it has read the last one (the floor's) would go unheard as a change.
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        const std::uint32_t to = currentDesktop(client) == 0 ? 1 : 0;
        const int before = notes.seen();
        const auto start = Clock::now();
        client.sendRootMessage("_NET_CURRENT_DESKTOP", to);
        const auto heard = notes.after(before);
        if (!heard)
            break;
        samples.push_back(ms(*heard - start));
        client.waitUntil([&] { return currentDesktop(client) == to; });
    }
    return samples;
}

std::vector<double> publishSamples(const QByteArray& display, Notifications& notes, int n)
{
    QtScheduler scheduler;
    SpaceWatcher watcher(scheduler);
    std::optional<Clock::time_point> published;
    watcher.onSnapshot = [&](const SpaceSnapshot&) { published = Clock::now(); };
    watcher.start();
    // The bridge keeps one notification procedure, and the watcher's start took it: take it back.
    // The watcher still hears the same change through the active-Space notification, which the
    // backend posts together with this one.
    CGSBridgeRegisterSpaceNotifications(&Notifications::callback, &notes);
    Client client(display);
    std::vector<double> samples;
    for (int i = 0; i < n; ++i) {
        // Quiet first: nothing left over from the last switch.
        const auto settle = Clock::now() + std::chrono::milliseconds(150);
        while (Clock::now() < settle)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        published.reset();
        const std::uint32_t to = currentDesktop(client) == 0 ? 1 : 0;
        const int before = notes.seen();
        client.sendRootMessage("_NET_CURRENT_DESKTOP", to);
        const auto heard = notes.after(before);
        const auto deadline = Clock::now() + kSeenWithin;
        while (!published && Clock::now() < deadline)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (!heard || !published) {
            std::printf("publish: %s (desktop %u, asked %u, notes %d)\n", heard ? "the watcher published nothing" : "no notification",
                        currentDesktop(client), to, notes.seen());
            break;
        }
        samples.push_back(ms(*published - *heard));
    }
    return samples;
}

template <class F>
std::vector<double> timed(int n, F&& work)
{
    std::vector<double> samples;
    for (int i = 0; i < n; ++i) {
        const auto start = Clock::now();
        work();
        samples.push_back(ms(Clock::now() - start));
    }
    return samples;
}

// `n` samples of work that times itself.
template <class F>
std::vector<double> sampled(int n, F&& sample)
{
    std::vector<double> samples;
    for (int i = 0; i < n; ++i)
        samples.push_back(sample());
    return samples;
}

// 300 entries in the user's applications folder, as a usual desktop has them; the first
// 10 name the window classes BenchClass1 ... BenchClass10.
void writeDesktopEntries(const QString& dataHome)
{
    const QString folder = dataHome + QStringLiteral("/applications");
    QDir().mkpath(folder);
    for (int i = 1; i <= 300; ++i) {
        QFile entry(QStringLiteral("%1/bench-app-%2.desktop").arg(folder).arg(i));
        if (!entry.open(QIODevice::WriteOnly))
            return;
        QByteArray text = "[Desktop Entry]\nType=Application\nName=Bench App " + QByteArray::number(i)
            + "\nName[de]=Prüfprogramm " + QByteArray::number(i) + "\nExec=true %U\nIcon=bench-app\nCategories=Utility;\n";
        if (i <= 10)
            text += "StartupWMClass=BenchClass" + QByteArray::number(i) + "\n";
        entry.write(text);
    }
}

// The status menu as it opens, against a bare QMenu with the same top rows (titles and separators), each
// made, laid out and drawn; the two take turns in which goes first, a round each second.
void reportMenu(const char* name, int n, const QString& folder)
{
    // The settings as they ship, in a store of the measure's own: the other measures keep theirs.
    UserDefaults& previous = UserDefaults::standard();
    UserDefaults defaults(QStringLiteral("Lumivast"), folder + QStringLiteral("/menu-defaults.json"));
    UserDefaults::setStandard(&defaults);
    Settings::registerDefaults();
    struct Restore {
        UserDefaults* previous;
        ~Restore() { UserDefaults::setStandard(previous); }
    } restore{&previous};
    StatusBarRig rig(folder + QStringLiteral("/menu-spaces.json"));
    StatusBarController& bar = rig.bar;
    std::vector<double> ours, bare;
    std::vector<std::pair<QString, bool>> rows; // title, separator
    std::size_t icons = 0;
    int width = 0;
    const auto program = [&] {
        const auto start = Clock::now();
        const std::vector<MenuItem> tree = bar.menuTree();
        std::unique_ptr<QMenu> menu(MenuAdapter::build(tree, rig.clock));
        width = menu->grab().width(); // laid out and drawn
        ours.push_back(ms(Clock::now() - start));
        if (rows.empty()) {
            for (const MenuItem& item : tree) {
                rows.emplace_back(item.title, item.isSeparator);
                icons += item.rich ? item.rich->appIcons.size() : 0;
            }
        }
    };
    const auto anchor = [&] {
        const auto start = Clock::now();
        QMenu menu;
        for (const auto& [title, separator] : rows) {
            if (separator)
                menu.addSeparator();
            else
                menu.addAction(title);
        }
        width += menu.grab().width();
        bare.push_back(ms(Clock::now() - start));
    };
    program(); // the first opening, and the rows the anchor copies: not counted
    anchor();
    ours.clear();
    bare.clear();
    for (int i = 0; i < n; ++i) {
        // Opened as a user opens it, seconds apart: past the backend's reuse of a window listing.
        std::this_thread::sleep_for(std::chrono::milliseconds(1100));
        if (i % 2) {
            anchor();
            program();
        } else {
            program();
            anchor();
        }
    }
    const Figures o = figures(ours), b = figures(bare);
    unmeasured = unmeasured || ours.empty() || rows.size() < 3;
    std::printf("%-16s %9.3f ms %9.3f ms  n=%-4zu against a bare QMenu of its %zu rows (%zu app icons in them): %.3f ms,"
                " p95 %.3f ms; ratio %.2fx, p95 %.2fx (goal: at most 1.3x at 300 windows)\n",
                name, o.median, o.p95, ours.size(), rows.size(), icons, b.median, b.p95, o.median / b.median, o.p95 / b.p95);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    useOwnHome(home);
    writeDesktopEntries(home.path() + QStringLiteral("/data"));
    QApplication app(argc, argv);
    x11::EntriesModule::module().setPath(QStringLiteral(LUMIVAST_ENTRIES_MODULE));
    UserDefaults defaults(QStringLiteral("Lumivast"), home.path() + QStringLiteral("/defaults.json"));
    UserDefaults::setStandard(&defaults);

    const auto desktop = BenchDesktop::start();
    if (!desktop)
        return 1;
    const QByteArray display = desktop->server->display();
    if (!carriesOutSwitches(display, kSeenWithin)) {
        std::printf("the window manager carried out no switch\n");
        return 1;
    }
    const int n = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;

    auto platform = X11Platform::create(display);
    Platform::install(platform);
    Notifications notes;
    CGSBridgeRegisterSpaceNotifications(&Notifications::callback, &notes);

    std::printf("%-16s %12s %12s\n", "measure", "median", "p95");
    report("floor", floorSamples(display, n), "");
    report("backend", backendSamples(display, notes, n), "the floor's message to the backend's notification");
    report("road instant", roadSamples(display, notes, "instant", n), "target: median within 1 ms of the floor");
    report("road classic", roadSamples(display, notes, "classic", n), "target: median within 1 ms of the floor");
    report("wmctrl -s N", wmctrlSamples(display, notes, std::max(1, n / 4)), "baseline");
    report("publish", publishSamples(display, notes, std::max(1, n / 5)), "target: 40 ms +- 1 ms");

    const int menuRounds = std::max(1, n / 4);
    reportMenu("tray menu", menuRounds, home.path());

    // 100 windows of 20 processes, each process a class of its own.
    std::vector<Child> helpers;
    const bool all = addWindows(helpers, display, 1, 20, *platform, 100) && helpers.size() == 20;
    if (all) {
        // The backend answers a listing again from the last one for a second while nothing changed:
        // cold samples are taken further apart than that.
        const int coldSamples = std::max(3, n / 20);
        const auto cold = [](auto&& work) {
            return [work] {
                std::this_thread::sleep_for(std::chrono::milliseconds(1100));
                const auto start = Clock::now();
                work();
                return ms(Clock::now() - start);
            };
        };
        const auto list = [&] { (void)platform->windowList().copyWindowInfo(WindowList::kOptionAll, 0); };
        const auto contents = [] { (void)SpaceContents::readWindowList(); };
        report("window list", sampled(coldSamples, cold(list)), "target: under 5 ms (100 windows)");
        report("contents", sampled(coldSamples, cold(contents)), "target: under 5 ms (100 windows, 300 entries)");
        report("contents warm", timed(std::max(5, n / 4), contents), "again within a second, nothing changed");
        // Opening the window finder on all Spaces: a row (title, application, Space, icon) per window.
        VirtualScheduler storeClock;
        SpaceStore store(storeClock, home.path() + QStringLiteral("/spaces.json"));
        const auto snapshot = SpaceProvider::snapshot(storeClock).value_or(SpaceSnapshot::empty());
        const auto finder = [&] {
            const auto reading = SpaceContents::readWindowList();
            (void)WindowFinder::items(reading.windows, snapshot, store, {});
        };
        report("window finder", sampled(coldSamples, cold(finder)), "target: within 50 ms (100 windows)");
        spreadWindows(display);
        reportMenu("tray menu 100", menuRounds, home.path());
        if (addWindows(helpers, display, 21, 40, *platform, 300) && helpers.size() == 60) {
            spreadWindows(display);
            reportMenu("tray menu 300", menuRounds, home.path());
        } else {
            std::printf("tray menu 300: the 300 helper windows did not show\n");
            unmeasured = true;
        }
    } else {
        std::printf("window list: the 100 helper windows did not show\n");
        unmeasured = true;
    }
    report("Spaces list", timed(n * 5, [] { (void)CGSBridgeCopyManagedDisplaySpaces(); }), "target: under 0.2 ms");

    Platform::install(SimPlatform::create(SimWorld::defaultWorld()));
    UserDefaults::setStandard(nullptr);
    return unmeasured ? 1 : 0;
}
