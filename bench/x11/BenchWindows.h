#pragma once
// Windows for the X11 benches: helper processes with icons, spread over the desktops as a pager spreads them.
#include "Platform/X11/X11Platform.h"
#include "tests/Platform/X11/XServerFixture.h"

#include <QByteArray>
#include <QString>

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
