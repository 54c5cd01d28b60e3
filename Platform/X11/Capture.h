#pragma once

#include "Foundation/SerialQueue.h"
#include "Platform/ScreenCapture.h"
#include "Platform/X11/Session.h"

#include <QImage>
#include <QRect>

#include <atomic>
#include <memory>
#include <mutex>

namespace lumivast::x11 {

// The root's background (the desktop picture, as wallpaper setters publish it
// in _XROOTPMAP_ID) over `rect` of `screen`'s root; null when the root has none.
QImage rootBackground(XConnection& x, int screen, const QRect& rect);

// Pictures of the monitors. Only what a monitor shows can be captured: the
// windows of the other desktops are unmapped and have no contents. A picture
// with every window is a grab of the root (through MIT-SHM where the server
// shares memory with us); one that leaves windows out is composed from the
// Composite pixmaps of the top-level windows, back to front, over the root
// background. For those pixmaps to hold what other windows cover, the
// top-level windows stay redirected (automatically: the server still draws
// the screen) from `prepare()` on, for as long as the connection lives.
// Capturing runs on a queue of its own; answers come through the scheduler's post.
class X11Capture final : public ScreenCapture {
public:
    // The one text every answer carries in a Wayland session: the compositor shows X11 programs none of the screen.
    static inline const QString kWaylandNoCapture =
        QStringLiteral("A Wayland compositor lets no X11 program take pictures of the screen");

    X11Capture(std::shared_ptr<Session> session, bool wayland);
    ~X11Capture() override;

    // Starts keeping the top-level windows' contents; done again on a new connection.
    void prepare();

    void shareableContent(bool excludeDesktopWindows, bool onScreenWindowsOnly, Answer<ShareableContent> answer) override;
    void captureImage(const StillImageRequest& request, Answer<QImage> answer) override;
    // From the X DAMAGE extension on each root; none without it or without a display.
    std::optional<bool> changedSinceLastImage(std::uint32_t displayID) override;
    // The shared-memory segment kept for grabs of the screen, by its id; none while none is kept. Waits for the
    // capture queue.
    std::optional<int> keptSegment();

private:
    template <typename T>
    void answerLater(const Answer<T>& answer, std::expected<T, QString> result);
    std::expected<ShareableContent, QString> content(bool excludeDesktopWindows);
    std::expected<QImage, QString> image(const StillImageRequest& request);
    // The connection with the windows redirected; null without a display.
    std::shared_ptr<XConnection> redirectedConnection();

    // Drawing on the roots since the pictures were taken, as DAMAGE reports it on a connection of its own.
    class Changes;
    class SharedMemory;

    std::shared_ptr<Session> m_session;
    bool m_wayland;
    std::unique_ptr<Changes> m_changes;
    std::mutex m_redirectMutex;
    std::weak_ptr<XConnection> m_redirected;
    std::atomic<bool> m_composite{false}; // the server has Composite
    std::unique_ptr<SharedMemory> m_shared; // the capture queue's
    SerialQueue m_queue{QStringLiteral("lumivast.capture")}; // last: its end waits for the work in it
};

} // namespace lumivast::x11
