#include "Platform/X11/DesktopChanges.h"

#include "Platform/X11/Windows.h"
#include "Platform/X11/X11Log.h"

namespace lumivast::x11 {

namespace {

void requestCount(XConnection& x, int screen, std::uint32_t count)
{
    x.sendRootMessage(screen, x.root(screen), x.atoms().numberOfDesktops, count);
    x.flush();
}

} // namespace

void X11DesktopManagement::confirmCount(int screen, std::uint32_t before, std::uint32_t wanted, Completion done)
{
    const auto check = m_checks.insert(m_checks.end(), Check{screen, before, wanted, std::move(done), 0, {}});
    // The first check one interval after the request: the window manager has not read it before.
    check->next = m_session->scheduler().after(kConfirmInterval, [this, check] { runCheck(check); });
}

void X11DesktopManagement::runCheck(Checks::iterator check)
{
    auto x = m_session->connection();
    const std::optional<std::uint32_t> count = x ? std::optional(readRows(*x)[std::size_t(check->screen)].count) : std::nullopt;
    if (count != check->wanted && ++check->count < kConfirmChecks) {
        check->next = m_session->scheduler().after(kConfirmInterval, [this, check] { runCheck(check); });
        return;
    }
    const Completion done = std::move(check->done);
    const Outcome outcome = count == check->wanted ? Outcome::done
        : count == check->before                    ? Outcome::refused
                                                    : Outcome::notDone;
    if (outcome == Outcome::refused)
        qCDebug(lcX11) << "the window manager kept" << check->before << "desktops on screen" << check->screen << "when asked for" << check->wanted;
    m_checks.erase(check); // the scheduler keeps the running work alive
    done(outcome);
}

void X11DesktopManagement::finishAtOnce(Completion done, Outcome outcome)
{
    m_session->scheduler().post([done = std::move(done), outcome] { done(outcome); });
}

void X11DesktopManagement::addDesktop(Completion done)
{
    auto x = m_session->connection();
    const std::vector<Row> rows = x ? readRows(*x) : std::vector<Row>();
    const int screen = x ? pointerScreen(*x) : 0;
    if (!x || !rows[std::size_t(screen)].managed) {
        finishAtOnce(std::move(done), Outcome::notDone);
        return;
    }
    const std::uint32_t count = rows[std::size_t(screen)].count;
    requestCount(*x, screen, count + 1);
    confirmCount(screen, count, count + 1, std::move(done));
}

void X11DesktopManagement::removeDesktop(int number, Completion done)
{
    auto x = m_session->connection();
    const std::vector<Row> rows = x ? readRows(*x) : std::vector<Row>();
    // The desktop's row and index: desktops are numbered across the rows in order.
    int screen = -1;
    std::uint32_t index = 0;
    int counted = 0;
    for (const Row& row : rows) {
        if (row.managed && number > counted && number <= counted + int(row.count)) {
            screen = row.screen;
            index = std::uint32_t(number - counted - 1);
        }
        counted += int(row.count);
    }
    if (screen < 0) {
        finishAtOnce(std::move(done), Outcome::noSuchDesktop);
        return;
    }
    const Row row = rows[std::size_t(screen)];
    if (row.count < 2) {
        // A row keeps one desktop at least: the window manager is not asked.
        finishAtOnce(std::move(done), Outcome::lastDesktop);
        return;
    }
    // Its windows to the desktop before it (the next one, which becomes the first, when it is the
    // first); every later desktop's windows down one, so each keeps its place in the row.
    const auto moved = [index](std::uint32_t desktop) -> std::uint32_t {
        if (desktop == index)
            return index == 0 ? 0 : index - 1;
        return desktop - 1;
    };
    // Where each window is now: a window manager that drops the last desktop moves its windows itself,
    // and the moves are only sent once it has taken the new count. One that keeps its own number of
    // desktops (jwm, awesome, bspwm) is never sent any, so nothing of the user's moves.
    std::vector<std::pair<xcb_window_t, std::uint32_t>> windows;
    for (const ClientWindow& w : readClientWindows(*x)) {
        if (w.screen == screen && w.desktop && *w.desktop != kAllDesktops && *w.desktop >= index)
            windows.emplace_back(w.id, *w.desktop);
    }
    requestCount(*x, screen, row.count - 1);
    confirmCount(screen, row.count, row.count - 1,
                 [this, screen, index, current = row.current, windows = std::move(windows), moved, done = std::move(done)](Outcome outcome) {
                     if (outcome != Outcome::done)
                         return done(outcome);
                     if (auto c = m_session->connection()) {
                         for (const auto& [window, desktop] : windows)
                             c->sendRootMessage(screen, window, c->atoms().wmDesktop, moved(desktop), kPagerSource);
                         // The desktop shown stays the one with the same windows.
                         if (current >= index)
                             requestDesktop(*c, screen, moved(current));
                         c->flush();
                     }
                     if (onRemoved)
                         onRemoved(screen, index);
                     done(outcome);
                 });
}

} // namespace lumivast::x11
