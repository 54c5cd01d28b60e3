#include "Platform/X11/Names.h"

#include "Foundation/Blanks.h"
#include "Platform/X11/Desktops.h"
#include "Platform/X11/OwnNames.h"
#include "Platform/X11/X11Log.h"

#include <algorithm>
#include <optional>
#include <set>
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
        const bool found = (looksSo && countWritten) || confirmed || (!row.namesItself && rewritesOurs(row.screen, current));
        if (confirmed && seen != m_seen.end() && current == seen->second.names && current != suspect->theirs) {
            // Ours went back over its names meanwhile: its own come back.
            xcb_discard_reply(x->get(), write(*x, row.screen, suspect->theirs).sequence);
        }
        if (found)
            suspect.reset();
        else if (looksSo)
            suspect = Suspect{row.check, countWrites, lookedAt, current};
        if (found) {
            // Its names for the desktops where the program last saw them, as it saw them.
            const QStringList known = seen != m_seen.end() && seen->second.check == row.check ? seen->second.names : current;
            foundNamingItself(*x, row, known, current);
            marked = true;
        } else if (row.namesItself && !m_takenUp.contains(row.check)) {
            takeUp(*x, row, current, current, false);
        } else if (row.namesItself) {
            putBackTheirs(*x, row.screen, current);
            // A numbered desktop that came since takes what its place holds.
            if (m_carrying.contains(row.manager))
                carry(row.screen, row.manager, theirs(row.screen, current), false);
        }
        if (found || row.namesItself) {
            m_seen.erase(row.screen);
            m_lastWrite.erase(row.screen);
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
        // The very list written a moment ago, a name the user gave replaced again: a window manager that puts
        // its own names back over any written. Writing ours again would go on for ever. (A new desktop's name
        // may be replaced more than once, as the window manager names it from a list it read before.)
        const auto last = m_lastWrite.find(row.screen);
        const bool givenReplaced = std::ranges::any_of(stored, [&](const auto& entry) {
            return entry.first < std::uint32_t(current.size()) && current[int(entry.first)] != entry.second;
        });
        const int replaced = last != m_lastWrite.end() && last->second.names == merged && givenReplaced
                && now - last->second.at < kRewriteWindow
            ? last->second.replaced + 1
            : 0;
        if (replaced >= kReplacementsSeen) {
            foundNamingItself(*x, row, merged, current);
            marked = true;
            m_seen.erase(row.screen);
            m_lastWrite.erase(row.screen);
            continue;
        }
        writes.emplace_back(row.screen, write(*x, row.screen, merged));
        m_lastWrite[row.screen].replaced = replaced;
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

xcb_void_cookie_t X11DesktopNames::write(XConnection& x, int screen, const QStringList& names)
{
    // Counted before it goes out: the event thread may hear of it before this returns.
    LastWrite& last = m_lastWrite[screen];
    last = LastWrite{names, m_session->scheduler().now(), m_session->desktopNamesWrites(), m_ownWrites, 0};
    ++m_ownWrites;
    const QByteArray bytes = encodeNames(names);
    return xcb_change_property_checked(x.get(), XCB_PROP_MODE_REPLACE, x.root(screen), x.atoms().desktopNames, x.atoms().utf8String,
                                       8, std::uint32_t(bytes.size()), bytes.constData());
}

bool X11DesktopNames::rewritesOurs(int screen, const QStringList& current) const
{
    // Written again and again just after ours, and left as written: a window manager that writes the list
    // anew at every change of it, each write of its own a change too. Another write of the program's would
    // only go on feeding it.
    const auto last = m_lastWrite.find(screen);
    if (last == m_lastWrite.end() || current != last->second.names || m_session->scheduler().now() - last->second.at >= kRewriteWindow)
        return false;
    const auto heard = std::int64_t(m_session->desktopNamesWrites() - last->second.namesWrites);
    const auto ours = std::int64_t(m_ownWrites - last->second.ownWrites);
    return heard - ours >= kRewritesSeen;
}

void X11DesktopNames::foundNamingItself(XConnection& x, const Row& row, const QStringList& known, const QStringList& current)
{
    qCInfo(lcX11).noquote() << QStringLiteral("the window manager of screen %1 (%2) keeps its desktops' names to itself: they are "
                                              "known by its names, and the program writes none")
                                   .arg(row.screen)
                                   .arg(row.manager.isEmpty() ? QStringLiteral("unnamed") : row.manager);
    const std::uint32_t check = row.check;
    xcb_change_property(x.get(), XCB_PROP_MODE_REPLACE, x.root(row.screen), x.atom(kOwnNamesMark), XCB_ATOM_WINDOW, 32, 1, &check);
    takeUp(x, row, known, current, true);
}

QStringList X11DesktopNames::theirs(int screen, const QStringList& list)
{
    // Where a name of the program's stands, the window manager's name it went over is the desktop's.
    QStringList names = list;
    const auto& original = m_original[screen];
    for (const auto& [index, ours] : m_written[screen]) {
        if (index < std::uint32_t(names.size()) && names[int(index)] == ours && original.contains(index))
            names[int(index)] = original.at(index);
    }
    return names;
}

void X11DesktopNames::putBackTheirs(XConnection& x, int screen, const QStringList& current)
{
    if (!m_original.contains(screen))
        loadBookkeeping(x, screen);
    if (m_written[screen].empty())
        return;
    // Its own names come back where the program's still stand. What the program wrote is forgotten once its
    // names have stood a while: one that writes its list as it read it may write the program's back over them
    // once more, having read the list just before they came.
    const Duration now = m_session->scheduler().now();
    if (const QStringList restored = theirs(screen, current); restored != current) {
        const QByteArray bytes = encodeNames(restored);
        xcb_change_property(x.get(), XCB_PROP_MODE_REPLACE, x.root(screen), x.atoms().desktopNames, x.atoms().utf8String, 8,
                            std::uint32_t(bytes.size()), bytes.constData());
        ++m_ownWrites;
        m_putBack[screen] = now;
        return;
    }
    if (const auto it = m_putBack.find(screen); it != m_putBack.end() && now - it->second < kRewriteWindow)
        return;
    m_putBack.erase(screen);
    m_written[screen].clear();
    m_original[screen].clear();
    saveBookkeeping(x, screen);
}

void X11DesktopNames::takeUp(XConnection& x, const Row& row, const QStringList& known, const QStringList& current, bool foundNow)
{
    m_takenUp.insert(row.check);
    if (!m_original.contains(row.screen))
        loadBookkeeping(x, row.screen);
    const QStringList before = theirs(row.screen, known);
    putBackTheirs(x, row.screen, current);
    // One without a name is known in no later run: what the program keeps by place goes over as it is found so.
    if (row.manager.isEmpty() && !foundNow)
        return;
    const auto [carrying, fresh] = m_carrying.try_emplace(row.manager);
    if (fresh && !row.manager.isEmpty())
        carrying->second.saved = carriedPlaces(row.manager);
    // By their places in the list only where the program knew its desktops by place until now: found so in
    // this look, or never taken up before.
    carry(row.screen, row.manager, before, foundNow || !carrying->second.saved);
}

namespace {

// The desktop a name that is a number N stands for (N - 1), as i3 numbers its workspaces.
std::optional<std::uint32_t> numberedPlace(const QString& name)
{
    if (name.isEmpty() || name.size() > 3 || name.front() == QLatin1Char('0'))
        return std::nullopt;
    for (const QChar c : name) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    }
    const std::uint32_t number = name.toUInt();
    if (number < 1 || number > kMaxDesktops)
        return std::nullopt;
    return number - 1;
}

// The place (desktop index) whose records go to each of `names` that is one desktop's only: a name that is a
// number N takes desktop N's; with `byPosition`, any other its own place in the list, unless a number there
// claims that place.
std::map<std::uint32_t, QString> placesOf(const QStringList& names, bool byPosition)
{
    std::map<std::uint32_t, QString> places;
    std::vector<std::pair<std::uint32_t, QString>> others;
    for (std::uint32_t index = 0; index < std::uint32_t(names.size()); ++index) {
        const QString& name = names[int(index)];
        if (name.isEmpty() || names.count(name) != 1)
            continue;
        if (const auto place = numberedPlace(name))
            places[*place] = name;
        else if (byPosition)
            others.emplace_back(index, name);
    }
    for (const auto& [index, name] : others)
        places.try_emplace(index, name);
    return places;
}

} // namespace

void X11DesktopNames::carry(int screen, const QString& manager, const QStringList& names, bool byPosition)
{
    Carrying& carrying = m_carrying[manager];
    std::map<std::uint32_t, QString> byPlace;
    for (const auto& [place, name] : placesOf(names, byPosition)) {
        const std::uint64_t managed = managedNumber(screen, place);
        if (!(carrying.saved && carrying.saved->contains(managed)) && carrying.handed.insert(managed).second)
            byPlace[place] = name;
    }
    // That it was taken up is noted too where nothing goes over: a later run goes by the names alone.
    const bool firstTakeUp = !carrying.saved && !manager.isEmpty();
    if (!carrying.saved)
        carrying.saved = CarriedPlaces{};
    if (byPlace.empty() && !firstTakeUp)
        return;
    // Later, not from within this call: the program's handlers hand names over again as they change what they
    // keep. What went over is noted only once the handlers have saved it: a run ended before then carries it
    // again (where the name has nothing of its own yet).
    m_session->scheduler().post(m_lifetime.guard([this, screen, manager, byPlace, firstTakeUp] {
        std::set<std::uint64_t> kept;
        bool saved = true;
        if (!byPlace.empty() && onPicturesCarried) {
            const auto pictures = onPicturesCarried(screen, byPlace);
            saved = pictures.has_value();
            for (const std::uint32_t place : pictures.value_or(std::set<std::uint32_t>()))
                kept.insert(managedNumber(screen, place));
        }
        if (!byPlace.empty() && onKnownByName) {
            std::map<std::uint64_t, QString> ids;
            for (const auto& [place, name] : byPlace)
                ids[managedNumber(screen, place)] = ownNameIdentifier(screen, name);
            const auto records = onKnownByName(ids);
            saved = saved && records.has_value();
            if (records)
                kept.insert(records->begin(), records->end());
        }
        if (!saved) {
            qCWarning(lcX11) << "what the program kept by the desktops' places could not be saved under their names;"
                             << "it goes over again at the next start";
            return;
        }
        if (!manager.isEmpty() && (firstTakeUp || !kept.empty()) && !noteCarriedPlaces(manager, kept))
            qCWarning(lcX11).noquote() << "could not note what went over to the names of" << manager
                                       << "; it goes over again at the next start";
    }));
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
