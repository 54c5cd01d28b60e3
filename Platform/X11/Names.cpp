#include "Platform/X11/Names.h"

#include "Foundation/Blanks.h"
#include "Platform/X11/Desktops.h"
#include "Platform/X11/X11Log.h"

#include <utility>
#include <vector>

namespace lumivast::x11 {

X11DesktopNames::X11DesktopNames(std::shared_ptr<Session> session) : m_session(std::move(session))
{
    // Written again where they differ from ours; where they do not, nothing is written, so this ends.
    m_session->onRootChange(m_lifetime.guard([this](Session::RootChange) {
        if (m_names)
            setStoredNames(*m_names);
    }));
}

namespace {

// The property is names ended by NULs: a NUL inside one would split it and move every later desktop's name,
// and a name that reads back other than written would be written again on every change. So each name is
// one line, as it survives UTF-8.
std::map<std::uint64_t, QString> writable(const std::map<std::uint64_t, QString>& given)
{
    std::map<std::uint64_t, QString> names;
    for (const auto& [managed, name] : given)
        names[managed] = QString::fromUtf8(oneLineText(name).toUtf8());
    return names;
}

// Whether, between `seen` (what the list held after our last look) and `now`, the list changed as a
// window manager's that names its desktops itself does when it makes or drops one: a name of ours gave way
// to another, or, as the count changed, a desktop's name moved to another place (it renumbers its desktops
// as it drops them). A window manager that takes written names keeps them where they were. Only with its
// number of desktops written meanwhile is it that window manager: a program that writes names over ours
// writes no number of desktops.
bool namesItsOwn(const QStringList& seen, const QStringList& now, std::uint32_t seenCount, std::uint32_t count,
                 const std::map<std::uint32_t, QString>& ours)
{
    if (seen == now)
        return false;
    const std::uint32_t kept = std::min({seenCount, count, std::uint32_t(seen.size()), std::uint32_t(now.size())});
    for (const auto& [index, name] : ours) {
        if (index < kept && seen[int(index)] == name && now[int(index)] != name)
            return true;
    }
    if (seenCount == count)
        return false;
    for (std::uint32_t index = 0; index < kept; ++index) {
        const QString& name = seen[int(index)];
        if (name.isEmpty() || seen.count(name) != 1 || now.count(name) != 1)
            continue;
        const qsizetype moved = now.indexOf(name);
        if (moved != qsizetype(index) && moved < qsizetype(count))
            return true;
    }
    return false;
}

} // namespace

void X11DesktopNames::setDefaultNames(const std::map<std::uint64_t, QString>& names)
{
    m_defaults = writable(names);
}

void X11DesktopNames::setStoredNames(const std::map<std::uint64_t, QString>& given)
{
    const std::map<std::uint64_t, QString> names = writable(given);
    m_names = names;
    auto x = m_session->connection();
    if (!x)
        return;
    const std::vector<Row> rows = readRows(*x);
    std::vector<std::pair<int, xcb_void_cookie_t>> writes;
    bool marked = false;
    for (const Row& row : rows) {
        if (!row.managed)
            continue;
        std::map<std::uint32_t, QString> stored;
        for (const auto& [managed, name] : names) {
            const auto desktop = desktopFor(managed);
            if (desktop && desktop->screen == row.screen && desktop->index < row.count)
                stored[desktop->index] = name;
        }
        const xcb_window_t root = x->root(row.screen);
        const auto currentCookie = x->requestProperty(root, x->atoms().desktopNames, x->atoms().utf8String, 16384);
        if (!m_original.contains(row.screen))
            loadBookkeeping(*x, row.screen);
        const QStringList current = decodeNames(x->readBytes(currentCookie).value_or(QByteArray()));
        auto& original = m_original[row.screen];
        auto& written = m_written[row.screen];
        // Where the window manager keeps its desktops' names to itself, writing ours would only start a
        // quarrel with it (its pager shows its names): its desktops are known by them instead.
        const auto seen = m_seen.find(row.screen);
        const std::uint64_t countWrites = m_session->desktopCountWrites();
        const bool looksSo = seen != m_seen.end() && seen->second.check == row.check
            && namesItsOwn(seen->second.names, current, seen->second.count, row.count, written);
        const bool countWritten = seen != m_seen.end() && countWrites != seen->second.countWrites;
        // The note of the count written may come a moment after the names it came with were read.
        const Duration lookedAt = m_session->scheduler().now();
        auto& suspect = m_suspects[row.screen];
        const bool confirmed = suspect && suspect->check == row.check && countWrites != suspect->countWrites
            && lookedAt - suspect->since < kCountNoteLag;
        const bool found = (looksSo && countWritten) || confirmed;
        if (confirmed && seen != m_seen.end() && current == seen->second.names && current != suspect->theirs) {
            // Ours went back over its names meanwhile: its own come back.
            const QByteArray bytes = encodeNames(suspect->theirs);
            xcb_change_property(x->get(), XCB_PROP_MODE_REPLACE, root, x->atoms().desktopNames, x->atoms().utf8String, 8,
                                std::uint32_t(bytes.size()), bytes.constData());
        }
        if (found)
            suspect.reset();
        else if (looksSo)
            suspect = Suspect{row.check, countWrites, lookedAt, current};
        if (found) {
            qCInfo(lcX11) << "the window manager of screen" << row.screen
                          << "makes, drops and names its desktops itself: they are known by its names";
            const std::uint32_t check = row.check;
            xcb_change_property(x->get(), XCB_PROP_MODE_REPLACE, root, x->atom(kOwnNamesMark), XCB_ATOM_WINDOW, 32, 1, &check);
            marked = true;
        }
        if (found || !row.ownNames.isEmpty()) {
            m_seen.erase(row.screen);
            continue;
        }
        const auto originalBefore = original;
        const auto writtenBefore = written;
        // A name of ours the user took back: the window manager's comes back, unless someone renamed it since.
        std::map<std::uint32_t, QString> wanted = stored;
        for (const auto& [index, ours] : written) {
            if (!stored.contains(index) && index < std::uint32_t(current.size()) && current[int(index)] == ours
                && original.contains(index))
                wanted[index] = original[index];
        }
        for (const auto& [index, name] : stored) {
            if (!original.contains(index))
                original[index] = index < std::uint32_t(current.size()) ? current[int(index)] : QString();
        }
        // Desktops new since the last look get the program's name for them, over what the window manager
        // made up or found left in the list, for kNewDesktopNaming: the window manager may write a name of
        // its own for a new desktop after ours landed (made up from the list it read before). A name
        // someone gives it later stays.
        std::map<std::uint32_t, QString> defaults;
        for (std::uint32_t index = 0; index < row.count; ++index) {
            if (const auto it = m_defaults.find(managedNumber(row.screen, index)); it != m_defaults.end())
                defaults[index] = it->second;
        }
        const std::uint32_t settled = std::min(m_settledCount.contains(row.screen) ? m_settledCount[row.screen] : row.count, row.count);
        auto& newSince = m_newSince[row.screen];
        std::erase_if(newSince, [&](const auto& entry) { return entry.first < settled || entry.first >= row.count; });
        const Duration now = m_session->scheduler().now();
        std::uint32_t nowSettled = row.count;
        for (std::uint32_t index = settled; index < row.count; ++index) {
            if (stored.contains(index))
                continue;
            const auto it = defaults.find(index);
            if (it == defaults.end()) {
                nowSettled = std::min(nowSettled, index); // named once there is a name to give
                continue;
            }
            if (now - newSince.try_emplace(index, now).first->second < kNewDesktopNaming) {
                wanted[index] = it->second;
                nowSettled = std::min(nowSettled, index);
            }
        }
        m_settledCount[row.screen] = nowSettled;
        const QStringList merged = mergedNames(current, wanted, row.count, defaults);
        m_seen[row.screen] = Seen{row.check, row.count, countWrites, merged};
        for (auto it = written.begin(); it != written.end();) {
            it = stored.contains(it->first) ? std::next(it) : written.erase(it);
        }
        for (const auto& [index, name] : stored)
            written[index] = name;
        for (auto it = original.begin(); it != original.end();)
            it = stored.contains(it->first) ? std::next(it) : original.erase(it);
        if (original != originalBefore || written != writtenBefore)
            saveBookkeeping(*x, row.screen);
        if (merged == current)
            continue;
        const QByteArray bytes = encodeNames(merged);
        writes.emplace_back(row.screen, xcb_change_property_checked(x->get(), XCB_PROP_MODE_REPLACE, root, x->atoms().desktopNames,
                                                                    x->atoms().utf8String, 8, std::uint32_t(bytes.size()),
                                                                    bytes.constData()));
    }
    x->flush();
    if (marked) {
        // Its desktops have other ids now: read again once the mark is on the server.
        Reply<xcb_get_input_focus_reply_t> sync(xcb_get_input_focus_reply(x->get(), xcb_get_input_focus(x->get()), nullptr));
        m_session->announce(Session::kSpacesChanged);
    }
    // Names are written seldom (only where they differ), so each write is checked.
    for (const auto& [screen, cookie] : writes) {
        Reply<xcb_generic_error_t> error(xcb_request_check(x->get(), cookie));
        if (error)
            qCWarning(lcX11) << "the X server refused the desktop names of screen" << screen << ", error" << error->error_code;
    }
}

// What a run before this one wrote and found: kept on the root, so it lasts as long as the names themselves.
// Triples of index, our name, the window manager's name before it.
void X11DesktopNames::loadBookkeeping(XConnection& x, int screen)
{
    auto& original = m_original[screen];
    auto& written = m_written[screen];
    const QStringList parts = decodeNames(
        x.readBytes(x.requestProperty(x.root(screen), x.atom(kBookkeeping), x.atoms().utf8String, 16384)).value_or(QByteArray()));
    if (parts.size() % 3 != 0)
        return;
    for (qsizetype i = 0; i < parts.size(); i += 3) {
        bool ok = false;
        const std::uint32_t index = parts[i].toUInt(&ok);
        if (!ok)
            return;
        written[index] = parts[i + 1];
        original[index] = parts[i + 2];
    }
}

void X11DesktopNames::saveBookkeeping(XConnection& x, int screen)
{
    const xcb_atom_t property = x.atom(kBookkeeping);
    QStringList parts;
    for (const auto& [index, ours] : m_written[screen]) {
        const auto it = m_original[screen].find(index);
        parts << QString::number(index) << ours << (it == m_original[screen].end() ? QString() : it->second);
    }
    if (parts.isEmpty()) {
        xcb_delete_property(x.get(), x.root(screen), property);
        return;
    }
    const QByteArray bytes = encodeNames(parts);
    xcb_change_property(x.get(), XCB_PROP_MODE_REPLACE, x.root(screen), property, x.atoms().utf8String, 8,
                        std::uint32_t(bytes.size()), bytes.constData());
}

std::map<std::uint64_t, QString> X11DesktopNames::shownNames()
{
    std::map<std::uint64_t, QString> shown;
    auto x = m_session->connection();
    if (!x)
        return shown;
    for (const Row& row : readRows(*x)) {
        if (!row.managed)
            continue;
        const QStringList names = decodeNames(
            x->readBytes(x->requestProperty(x->root(row.screen), x->atoms().desktopNames, x->atoms().utf8String, 16384)).value_or(QByteArray()));
        for (std::uint32_t index = 0; index < row.count && index < std::uint32_t(names.size()); ++index)
            shown[managedNumber(row.screen, index)] = names[int(index)];
    }
    return shown;
}

} // namespace lumivast::x11
