#pragma once
// The desktop of the X11 benches: a home of their own, an Xvfb with openbox and four desktops, and helper
// processes' windows with icons, spread over the desktops as a pager spreads them.
#include "Platform/X11/X11Platform.h"
#include "tests/Platform/X11/XServerFixture.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <optional>

#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include <signal.h>
#include <sys/wait.h>
#include <xcb/xcb.h>

namespace lumivast::bench {

using test::x11::Child;
using test::x11::Client;

// The program's files, settings and runtime folder in `home`, under openbox's name.
inline void useOwnHome(const QTemporaryDir& home)
{
    qputenv("LUMIVAST_TEST_WM", "openbox");
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toUtf8());
    // Else the running instance's folder and Qt's would be made in the temporary folder, and outlive the run.
    qputenv("XDG_RUNTIME_DIR", home.path().toUtf8());
}

// An Xvfb of 1512 x 982 with openbox and four desktops; none, said on the output, when one does not come up.
struct BenchDesktop {
    std::unique_ptr<test::x11::XServer> server;
    std::unique_ptr<test::x11::WindowManager> manager;

    static std::optional<BenchDesktop> start()
    {
        QString problem;
        BenchDesktop desktop;
        desktop.server = test::x11::XServer::start({QStringLiteral("1512x982x24")}, &problem);
        if (desktop.server)
            desktop.manager = test::x11::WindowManager::start(desktop.server->display(), &problem);
        if (!desktop.manager || !test::x11::setDesktopCount(desktop.server->display(), 4)) {
            std::printf("no desktop to measure on: %s\n", qPrintable(problem));
            return std::nullopt;
        }
        return desktop;
    }
};

// `count` helper processes of 5 windows each with an icon, classes BenchClass`first`...; false unless all show.
inline bool addWindows(std::vector<Child>& helpers, const QByteArray& display, int first, int count, X11Platform& platform,
                       std::size_t expected)
{
    for (int i = first; i < first + count; ++i) {
        if (auto helper = Child::spawn({QStringLiteral(LUMIVAST_X11_HELPER), QString::fromLatin1(display), QStringLiteral("Bench%1").arg(i),
                                        QStringLiteral("5"), QStringLiteral("BenchClass%1").arg(i), QStringLiteral("icon")}))
            helpers.push_back(std::move(*helper));
    }
    Client client(display);
    std::size_t listed = 0;
    const bool shown = client.waitUntil([&] {
        const PlistValue list = platform.windowList().copyWindowInfo(WindowList::kOptionAll, 0);
        listed = list.array() ? list.array()->size() : 0;
        return listed >= expected;
    }, std::chrono::seconds(60));
    if (!shown) {
        // Whose fault: helpers that ended, the window manager's list, or the program's listing.
        int ended = 0;
        for (const Child& helper : helpers) {
            siginfo_t info{};
            ended += ::waitid(P_PID, id_t(helper.pid()), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == helper.pid();
        }
        std::printf("after 60 s: %d of %zu helpers ended; the window manager lists %zu windows, the program %zu of %zu\n",
                    ended, helpers.size(), client.clientList().size(), listed, expected);
    }
    return shown;
}

// Each client window to desktop k % 4, as a pager asks, in the order of the client list.
inline void spreadWindows(const QByteArray& display)
{
    Client client(display);
    const std::vector<xcb_window_t> windows = client.clientList();
    const xcb_atom_t desktop = client.atom("_NET_WM_DESKTOP");
    for (std::size_t k = 0; k < windows.size(); ++k) {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = windows[k];
        message.type = desktop;
        message.data.data32[0] = std::uint32_t(k % 4);
        message.data.data32[1] = 2; // a pager
        xcb_send_event(client.get(), 0, client.root(), XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&message));
    }
    client.sync();
    std::this_thread::sleep_for(std::chrono::milliseconds(1100)); // past the backend's reuse of a listing
}

} // namespace lumivast::bench
