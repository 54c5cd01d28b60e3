#include "Platform/X11/Desktops.h"
#include "Platform/X11/Services.h"
#include "Platform/X11/Session.h"
#include "Platform/X11/X11Platform.h"

namespace lumivast::x11 {

namespace {

// A desktop under an EWMH window manager: no Dock, no Mission Control, no
// gestures, no permission prompts, and Alt+Tab belongs to the window manager;
// its pager shows the desktop names.
class X11Parts final : public SystemParts {
public:
    X11Parts(std::shared_ptr<Session> session, bool wayland) : m_session(std::move(session)), m_wayland(wayland) {}

    Words words() const override
    {
        static const Words words{
            .computer = QStringLiteral("computer"),
            .system = systemName(),
            .fileManager = QStringLiteral("the file manager"),
            .systemSettings = QStringLiteral("system settings"),
            .statusArea = QStringLiteral("system tray"),
            .commandKey = QStringLiteral("ctrl"),
            .eraseKey = QStringLiteral("Backspace"),
            // The window manager switches all the same; the locker's window covers it.
            .lockedSwitches = QStringLiteral("switches happen behind the lock screen and show once it is unlocked"),
            .logoKey = QStringLiteral("super"),
            // The monitor the desktop's panels and tray sit on is its primary one.
            .statusDisplayMark = QStringLiteral("primary"),
            .noDesktopList = QStringLiteral("no desktops could be read from the X server"),
        };
        return words;
    }
    // Under a Wayland compositor the program's keys reach it only while an X11 window has the keyboard.
    bool has(Part part) const override { return part == Part::desktopNames || (part == Part::keysEverywhere && !m_wayland); }
    QString whyNoDesktops() const override
    {
        const auto x = m_session->connection();
        if (!x)
            return QStringLiteral("The X display cannot be reached.");
        // The event thread's rows when it runs, else a reading of the roots.
        const std::vector<Row> rows = m_session->knownRows().value_or(std::vector<Row>());
        for (const Row& row : rows.empty() ? readRows(*x) : rows) {
            if (row.managed)
                return {};
        }
        if (m_wayland)
            return waylandWorkspaces();
        return QStringLiteral("No window manager is running.");
    }
    QString whyDesktopCountKept() const override
    {
        const QString name = windowManagerName();
        if (name.isEmpty())
            return QStringLiteral("The window manager keeps its own number of desktops: set it in the window manager's own settings.");
        return QStringLiteral("%1 keeps its own number of desktops: set it in %1's own settings.").arg(name);
    }
    QString whyDesktopNotChanged() const override
    {
        if (const QString why = whyNoDesktops(); !why.isEmpty())
            return why;
        const QString name = windowManagerName();
        return QStringLiteral("%1 did not add or remove the desktop.").arg(name.isEmpty() ? QStringLiteral("The window manager") : name);
    }
    QString whyNoScreenCapture() const override
    {
        if (!m_wayland)
            return {};
        return QStringLiteral("%1 does not let X11 programs such as Lumivast take pictures of the screen.").arg(compositor());
    }

private:
    // The desktop's name as the session gives it, standing for its compositor.
    static QString compositor()
    {
        const QString desktop = qEnvironmentVariable("XDG_CURRENT_DESKTOP").section(QLatin1Char(':'), 0, 0).trimmed();
        return desktop.isEmpty() ? QStringLiteral("This Wayland session's compositor") : desktop;
    }
    // Under a Wayland compositor the X11 programs' window manager is the compositor's own Xwayland one, and
    // only some (KWin, mutter) show it their desktops.
    static QString waylandWorkspaces()
    {
        return QStringLiteral("%1 does not share its workspaces with X11 programs such as Lumivast: they cannot be shown or switched from here.")
            .arg(compositor());
    }
    // The name the window manager gives its check window; empty when it gives none or cannot be reached.
    QString windowManagerName() const
    {
        const auto x = m_session->connection();
        return x ? windowManagerName(*x) : QString();
    }
    static QString windowManagerName(XConnection& x)
    {
        const Row row = readRows(x)[std::size_t(pointerScreen(x))];
        if (!row.managed)
            return {};
        const auto name = x.readBytes(x.requestProperty(row.check, x.atoms().wmName, x.atoms().utf8String));
        return name ? QString::fromUtf8(*name).trimmed() : QString();
    }
    static QString systemName()
    {
        const QString name = x11::System::osRelease(QStringLiteral("NAME"));
        return name.isEmpty() ? QStringLiteral("Linux") : name;
    }

    std::shared_ptr<Session> m_session;
    bool m_wayland;
};

} // namespace

std::unique_ptr<SystemParts> makeParts(std::shared_ptr<Session> session, bool wayland)
{
    return std::make_unique<X11Parts>(std::move(session), wayland);
}

} // namespace lumivast::x11
