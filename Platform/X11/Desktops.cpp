#include "Platform/X11/Desktops.h"

#include "Platform/X11/OwnNames.h"
#include "Platform/X11/X11Log.h"

#include <QUuid>

#include <atomic>

namespace lumivast::x11 {

namespace {

// The count as the program takes it: at most kMaxDesktops, with a warning once for each count past it.
std::uint32_t boundedCount(std::uint32_t count, int screen)
{
    if (count <= kMaxDesktops)
        return count;
    static std::atomic<std::uint32_t> told{0};
    if (told.exchange(count) != count)
        qCWarning(lcX11) << "screen" << screen << "says it has" << count << "desktops; taking only the first" << kMaxDesktops;
    return kMaxDesktops;
}

} // namespace

std::optional<DesktopRef> desktopFor(std::uint64_t managedID)
{
    if (managedID == 0)
        return std::nullopt;
    const std::uint64_t screen = (managedID - 1) / kManagedPerScreen;
    const std::uint64_t index = (managedID - 1) % kManagedPerScreen;
    return DesktopRef{int(screen), std::uint32_t(index)};
}

std::vector<Row> readRows(XConnection& x)
{
    RowReader reader(x);
    reader.sendChecks();
    return reader.finish();
}

RowReader::RowReader(XConnection& x) : m_x(x)
{
    const Atoms& a = x.atoms();
    const int n = int(x.screens().size());
    for (int s = 0; s < n; ++s) {
        m_first.push_back({x.requestProperty(x.root(s), a.supportingWmCheck, XCB_ATOM_WINDOW, 1),
                           x.requestProperty(x.root(s), a.numberOfDesktops, XCB_ATOM_CARDINAL, 1),
                           x.requestProperty(x.root(s), a.currentDesktop, XCB_ATOM_CARDINAL, 1),
                           x.requestProperty(x.root(s), x.atom(kOwnNamesMark), XCB_ATOM_WINDOW, 1),
                           // Whether the window manager names its desktops itself is known only once its name
                           // is read: the list is asked for at once, so that no third round trip waits for it.
                           x.requestProperty(x.root(s), a.desktopNames, a.utf8String, 16384)});
    }
}

void RowReader::sendChecks()
{
    m_rows.resize(m_first.size());
    m_marked.resize(m_first.size());
    for (std::size_t s = 0; s < m_first.size(); ++s) {
        Row& row = m_rows[s];
        row.screen = int(s);
        const auto check = m_x.readCardinals(m_first[s].check);
        const auto count = m_x.readCardinals(m_first[s].count);
        const auto current = m_x.readCardinals(m_first[s].current);
        row.check = check && !check->empty() ? (*check)[0] : 0;
        row.count = count && !count->empty() ? boundedCount((*count)[0], row.screen) : 0;
        row.current = current && !current->empty() ? (*current)[0] : 0;
        // The mark holds for the window manager that was found so, not for one that came after it.
        const auto marked = m_x.readCardinals(m_first[s].ownNames);
        m_marked[s] = row.check != 0 && marked && !marked->empty() && (*marked)[0] == row.check;
    }
    // A check property left behind by a window manager that died points at a
    // window that is gone or no longer points at itself.
    for (const Row& row : m_rows) {
        if (row.check != 0) {
            m_checks.push_back({row.screen, m_x.requestProperty(row.check, m_x.atoms().supportingWmCheck, XCB_ATOM_WINDOW, 1),
                                m_x.requestProperty(row.check, m_x.atoms().wmName, m_x.atoms().utf8String, 256),
                                xcb_get_window_attributes(m_x.get(), m_x.root(row.screen))});
        }
    }
}

bool RowReader::mayBeManaged(int screen) const
{
    const Row& row = m_rows[std::size_t(screen)];
    return row.check != 0 && row.count > 0;
}

std::vector<Row> RowReader::finish()
{
    for (const Check& check : m_checks) {
        Row& row = m_rows[std::size_t(check.screen)];
        const Reply<xcb_get_property_reply_t> self = m_x.readProperty(check.self);
        const Reply<xcb_get_window_attributes_reply_t> root(xcb_get_window_attributes_reply(m_x.get(), check.root, nullptr));
        const auto pointsAt = cardinalsOf(self.get());
        // Some (lwm) leave the property off the check window itself: one that is there while a window
        // manager holds the root is that window manager's.
        const bool redirected = root && (root->all_event_masks & XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT);
        const bool own = self && (pointsAt.empty() ? !present(self.get()) && redirected : pointsAt[0] == row.check);
        row.managed = own && row.count > 0;
        row.manager = QString::fromUtf8(m_x.readBytes(check.name).value_or(QByteArray()));
    }
    for (std::size_t s = 0; s < m_rows.size(); ++s) {
        Row& row = m_rows[s];
        const QByteArray names = m_x.readBytes(m_first[s].names).value_or(QByteArray());
        row.namesItself = row.managed && (m_marked[s] || namesItsDesktops(row.manager));
        if (row.namesItself)
            row.ownNames = decodeNames(names);
    }
    for (Row& row : m_rows) {
        if (!row.managed) {
            row.count = 0;
            row.current = 0;
            row.manager.clear();
            row.ownNames.clear();
        } else if (row.current >= row.count) {
            row.current = row.count - 1;
        }
    }
    return std::move(m_rows);
}

QString rowIdentifier(int screen, int defaultScreen)
{
    if (screen == defaultScreen)
        return QStringLiteral("Main");
    static const QUuid ns = QUuid::fromString(QStringLiteral("{3e0f5a7c-81d2-4b6e-a4c9-5d2e7f901b3a}"));
    return QUuid::createUuidV5(ns, QStringLiteral("x11-screen-%1").arg(screen)).toString(QUuid::WithoutBraces).toUpper();
}

QString ownNameIdentifier(int screen, const QString& name)
{
    static const QUuid ns = QUuid::fromString(QStringLiteral("{9b1d47e2-3c6a-4f0b-8e25-71d4a0c6b93f}"));
    return QStringLiteral("named:")
        + QUuid::createUuidV5(ns, QStringLiteral("%1/%2").arg(screen).arg(name)).toString(QUuid::WithoutBraces).toUpper();
}

PlistValue spacesList(const std::vector<Row>& rows, int defaultScreen)
{
    PlistValue::Array list;
    for (const Row& row : rows) {
        if (!row.managed)
            continue;
        auto space = [&](std::uint32_t index) {
            const auto id = std::int64_t(managedNumber(row.screen, index));
            PlistValue entry = PlistValue::dict({{QStringLiteral("ManagedSpaceID"), PlistValue(id)},
                                                 {QStringLiteral("id64"), PlistValue(id)},
                                                 {QStringLiteral("type"), PlistValue(0)}});
            // A name of its own that is one desktop's only; a place where there is none.
            if (index < std::uint32_t(row.ownNames.size()) && !row.ownNames[int(index)].isEmpty()
                && row.ownNames.count(row.ownNames[int(index)]) == 1)
                entry.insert(QStringLiteral("uuid"), ownNameIdentifier(row.screen, row.ownNames[int(index)]));
            return entry;
        };
        PlistValue::Array spaces;
        for (std::uint32_t i = 0; i < row.count; ++i)
            spaces.push_back(space(i));
        PlistValue display = PlistValue::dict({{QStringLiteral("Display Identifier"), rowIdentifier(row.screen, defaultScreen)}});
        display.insert(QStringLiteral("Current Space"), space(row.current));
        display.insert(QStringLiteral("Spaces"), PlistValue(std::move(spaces)));
        list.push_back(std::move(display));
    }
    if (list.empty())
        return {};
    return PlistValue(std::move(list));
}

int pointerScreen(XConnection& x)
{
    const int n = int(x.screens().size());
    std::vector<xcb_query_pointer_cookie_t> cookies;
    for (int s = 0; s < n; ++s)
        cookies.push_back(xcb_query_pointer(x.get(), x.root(s)));
    int found = -1;
    for (int s = 0; s < n; ++s) {
        Reply<xcb_query_pointer_reply_t> reply(xcb_query_pointer_reply(x.get(), cookies[std::size_t(s)], nullptr));
        if (reply && reply->same_screen && found < 0)
            found = s;
    }
    return found < 0 ? x.defaultScreen() : found;
}

void requestDesktop(XConnection& x, int screen, std::uint32_t index)
{
    // The same request a pager sends; no key binding of the window manager's own is relied on.
    x.sendRootMessage(screen, x.root(screen), x.atoms().currentDesktop, index, XCB_CURRENT_TIME);
}

QStringList decodeNames(const QByteArray& bytes)
{
    QStringList names;
    if (bytes.isEmpty())
        return names;
    QByteArray data = bytes;
    if (data.endsWith('\0'))
        data.chop(1);
    for (const QByteArray& part : data.split('\0'))
        names << QString::fromUtf8(part);
    return names;
}

QByteArray encodeNames(const QStringList& names)
{
    QByteArray bytes;
    for (const QString& name : names) {
        bytes += name.toUtf8();
        bytes += '\0';
    }
    return bytes;
}

QStringList mergedNames(const QStringList& current, const std::map<std::uint32_t, QString>& stored, std::uint32_t count,
                        const std::map<std::uint32_t, QString>& defaults)
{
    QStringList names;
    for (std::uint32_t index = 0; index < count; ++index) {
        if (const auto it = stored.find(index); it != stored.end())
            names << it->second;
        else if (index < std::uint32_t(current.size()))
            names << current[int(index)];
        else if (const auto d = defaults.find(index); d != defaults.end())
            names << d->second;
        else
            names << QString();
    }
    return names;
}

} // namespace lumivast::x11
