#include "Platform/X11/DesktopPictures.h"

#include "Foundation/DataFile.h"
#include "Foundation/Log.h"
#include "Platform/X11/Desktops.h"
#include "Platform/X11/Monitors.h"
#include "Platform/X11/Services.h"

#include <xcb/composite.h>

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QStandardPaths>


namespace lumivast::x11 {

namespace {

QString folder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Lumivast/Desktop Pictures");
}

// `picture` scaled to fill `area`, cropped in the middle, as setters' "fill" does.
void paintFilled(QPainter& painter, const QImage& picture, const QRect& area)
{
    const QSize size = picture.size().scaled(area.size(), Qt::KeepAspectRatioByExpanding);
    const QRect source((size.width() - area.width()) / 2 * picture.width() / std::max(1, size.width()),
                       (size.height() - area.height()) / 2 * picture.height() / std::max(1, size.height()),
                       area.width() * picture.width() / std::max(1, size.width()),
                       area.height() * picture.height() / std::max(1, size.height()));
    painter.drawImage(area, picture, source);
}

// What the program notes on a root: the pixmap of its own picture there, and the user's background that
// picture covers (the pixmaps of both setters' properties, 0 for none).
constexpr const char* kOurPicture = "_LUMIVAST_ROOT_PICTURE";
constexpr const char* kUsersBackground = "_LUMIVAST_USER_BACKGROUND";

struct RootPictures {
    xcb_pixmap_t shown = 0;    // _XROOTPMAP_ID
    xcb_pixmap_t setShown = 0; // ESETROOT_PMAP_ID
    xcb_pixmap_t ours = 0;
    std::vector<std::uint32_t> users; // as noted: two pixmaps, or none noted
    bool oursShown() const { return ours != 0 && shown == ours; }
};

RootPictures readRootPictures(XConnection& x, xcb_window_t root)
{
    const auto first = [](const std::optional<std::vector<std::uint32_t>>& values) {
        return values && !values->empty() ? values->front() : 0u;
    };
    const auto shown = x.requestProperty(root, x.atom("_XROOTPMAP_ID"), XCB_ATOM_PIXMAP, 1);
    const auto setShown = x.requestProperty(root, x.atom("ESETROOT_PMAP_ID"), XCB_ATOM_PIXMAP, 1);
    const auto ours = x.requestProperty(root, x.atom(kOurPicture), XCB_ATOM_PIXMAP, 1);
    const auto users = x.requestProperty(root, x.atom(kUsersBackground), XCB_ATOM_PIXMAP, 2);
    RootPictures pictures;
    pictures.shown = first(x.readCardinals(shown));
    pictures.setShown = first(x.readCardinals(setShown));
    pictures.ours = first(x.readCardinals(ours));
    pictures.users = x.readCardinals(users).value_or(std::vector<std::uint32_t>{});
    if (pictures.users.size() != 2)
        pictures.users.clear();
    return pictures;
}

void setPixmapProperty(XConnection& x, xcb_window_t root, const char* name, std::vector<std::uint32_t> pixmaps)
{
    if (pixmaps.empty() || pixmaps == std::vector<std::uint32_t>(pixmaps.size(), 0u))
        xcb_delete_property(x.get(), root, x.atom(name));
    else
        xcb_change_property(x.get(), XCB_PROP_MODE_REPLACE, root, x.atom(name), XCB_ATOM_PIXMAP, 32, std::uint32_t(pixmaps.size()),
                            pixmaps.data());
}

bool pixmapAlive(xcb_connection_t* c, xcb_pixmap_t pixmap)
{
    return pixmapGeometry(c, pixmap) != nullptr;
}

// A copy of the background the root of `screen` shows, for a root no setter named a live pixmap for
// (xsetroot -solid, or the server's own): a plain colour cannot be read back, and a compositor keeps
// painting the last picture named. A window that takes its parent's background, held off the screen
// (Composite), is painted with it and copied; the copy is made on a connection of its own and kept by
// the server, as a setter's, so that the next setter frees it. 0 when it cannot be made.
xcb_pixmap_t copyRootBackground(const QByteArray& display, int screen)
{
    const std::unique_ptr<XConnection> x = XConnection::open(display);
    if (!x || screen >= int(x->screens().size()))
        return 0;
    xcb_connection_t* c = x->get();
    const xcb_query_extension_reply_t* composite = xcb_get_extension_data(c, &xcb_composite_id);
    if (!composite || !composite->present)
        return 0;
    Reply<xcb_composite_query_version_reply_t> version(xcb_composite_query_version_reply(c, xcb_composite_query_version(c, 0, 4), nullptr));
    if (!version)
        return 0;
    const xcb_screen_t* s = x->screens()[std::size_t(screen)];
    const xcb_window_t window = xcb_generate_id(c);
    const std::uint32_t values[] = {XCB_BACK_PIXMAP_PARENT_RELATIVE, 1};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, s->root, 0, 0, s->width_in_pixels, s->height_in_pixels, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXMAP | XCB_CW_OVERRIDE_REDIRECT, values);
    // Under a compositor, which holds every window off the screen itself, it draws this one fully transparent.
    const std::uint32_t transparent = 0;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, x->atom("_NET_WM_WINDOW_OPACITY"), XCB_ATOM_CARDINAL, 32, 1, &transparent);
    std::free(xcb_request_check(c, xcb_composite_redirect_window_checked(c, window, XCB_COMPOSITE_REDIRECT_MANUAL)));
    xcb_map_window(c, window);
    const xcb_pixmap_t copy = xcb_generate_id(c);
    xcb_create_pixmap(c, s->root_depth, copy, s->root, s->width_in_pixels, s->height_in_pixels);
    const xcb_gcontext_t gc = xcb_generate_id(c);
    xcb_create_gc(c, gc, copy, 0, nullptr);
    xcb_copy_area(c, window, copy, gc, 0, 0, 0, 0, s->width_in_pixels, s->height_in_pixels);
    xcb_free_gc(c, gc);
    xcb_destroy_window(c, window);
    xcb_set_close_down_mode(c, XCB_CLOSE_DOWN_RETAIN_PERMANENT);
    Reply<xcb_get_input_focus_reply_t> sync(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    return sync ? copy : 0;
}

// Sets the root of `screen` to `canvas` (the root's size): a pixmap made on a connection of its own, which
// is kept by the server after that connection ends, named in both properties. The picture it replaces is
// freed only when it is the program's own: the user's background is noted, to be put back.
bool setRootPicture(const QByteArray& display, int screen, const QImage& canvas)
{
    const std::unique_ptr<XConnection> x = XConnection::open(display);
    if (!x || screen >= int(x->screens().size()))
        return false;
    xcb_connection_t* c = x->get();
    const xcb_screen_t* s = x->screens()[std::size_t(screen)];
    if (s->root_depth != 24 && s->root_depth != 32)
        return false; // the 32-bit pixels below are what such a root takes
    const xcb_window_t root = s->root;
    const RootPictures before = readRootPictures(*x, root);
    if (!before.oursShown()) {
        std::vector<std::uint32_t> users{before.shown, before.setShown};
        if (before.shown == 0 || !pixmapAlive(c, before.shown)) {
            // Named in both properties, as a setter's: the next setter frees it.
            const xcb_pixmap_t copy = copyRootBackground(display, screen);
            users = {copy, copy};
        }
        setPixmapProperty(*x, root, kUsersBackground, users);
    }
    const int width = s->width_in_pixels, height = s->height_in_pixels;
    const QImage pixels = canvas.convertToFormat(QImage::Format_RGB32);
    const xcb_pixmap_t pixmap = xcb_generate_id(c);
    xcb_create_pixmap(c, s->root_depth, pixmap, root, std::uint16_t(width), std::uint16_t(height));
    const xcb_gcontext_t gc = xcb_generate_id(c);
    xcb_create_gc(c, gc, pixmap, 0, nullptr);
    // In strips that each fit one request.
    const std::size_t maxBytes = std::size_t(xcb_get_maximum_request_length(c)) * 4 - 64;
    const int rowsPerStrip = std::max(1, int(maxBytes / (std::size_t(width) * 4)));
    for (int y = 0; y < height; y += rowsPerStrip) {
        const int rows = std::min(rowsPerStrip, height - y);
        xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc, std::uint16_t(width), std::uint16_t(rows), 0, std::int16_t(y), 0,
                      s->root_depth, std::uint32_t(rows) * std::uint32_t(width) * 4, pixels.constScanLine(y));
    }
    xcb_free_gc(c, gc);
    for (const char* property : {"_XROOTPMAP_ID", "ESETROOT_PMAP_ID", kOurPicture})
        setPixmapProperty(*x, root, property, {pixmap});
    xcb_change_window_attributes(c, root, XCB_CW_BACK_PIXMAP, &pixmap);
    xcb_clear_area(c, 0, root, 0, 0, 0, 0);
    if (before.oursShown())
        xcb_kill_client(c, before.ours);
    xcb_set_close_down_mode(c, XCB_CLOSE_DOWN_RETAIN_PERMANENT);
    // A round trip: everything above is done before the connection ends.
    Reply<xcb_get_input_focus_reply_t> sync(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    return sync != nullptr;
}

// Puts the user's own background back where the root shows the program's picture; a root that shows
// another (the user set one since) is left as it is.
void putBackUsersBackground(const QByteArray& display, int screen)
{
    const std::unique_ptr<XConnection> x = XConnection::open(display);
    if (!x || screen >= int(x->screens().size()))
        return;
    xcb_connection_t* c = x->get();
    const xcb_window_t root = x->root(screen);
    const RootPictures now = readRootPictures(*x, root);
    if (!now.oursShown())
        return;
    std::vector<std::uint32_t> users = now.users.empty() ? std::vector<std::uint32_t>{0, 0} : now.users;
    // A background whose pixmap has gone since cannot be shown: the root's plain one then.
    xcb_pixmap_t background = users[0];
    if (background != 0 && !pixmapAlive(c, background))
        users = {0, 0}, background = 0;
    setPixmapProperty(*x, root, "_XROOTPMAP_ID", {users[0]});
    setPixmapProperty(*x, root, "ESETROOT_PMAP_ID", {users[1]});
    const std::uint32_t back = background != 0 ? background : std::uint32_t(XCB_BACK_PIXMAP_NONE);
    xcb_change_window_attributes(c, root, XCB_CW_BACK_PIXMAP, &back);
    xcb_clear_area(c, 0, root, 0, 0, 0, 0);
    xcb_kill_client(c, now.ours);
    setPixmapProperty(*x, root, kOurPicture, {});
    setPixmapProperty(*x, root, kUsersBackground, {});
    Reply<xcb_get_input_focus_reply_t> sync(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

// The kept pictures of `screen`'s desktops, by desktop index.
std::map<std::uint32_t, QString> keptPictures(int screen)
{
    std::map<std::uint32_t, QString> kept;
    const QString prefix = QStringLiteral("screen-%1-desktop-").arg(screen);
    for (const QString& name : QDir(folder()).entryList({prefix + QStringLiteral("*.png")}, QDir::Files)) {
        bool ok = false;
        const std::uint32_t number = name.mid(prefix.size()).chopped(4).toUInt(&ok);
        if (ok && number > 0)
            kept[number - 1] = QDir(folder()).filePath(name);
    }
    return kept;
}

} // namespace

X11DesktopPictures::X11DesktopPictures(std::shared_ptr<Session> session) : m_session(std::move(session))
{
    DataFile::addWrittenFolder(folder());
    m_activeSpace = m_session->observe(WorkspaceEvent::ActiveSpaceDidChange, [this] {
        if (m_showing)
            showCurrent();
    });
}

void X11DesktopPictures::setShowing(bool on)
{
    m_showing = on;
    m_shown.clear();
    if (on) {
        showCurrent();
        return;
    }
    auto x = m_session->connection();
    for (int screen = 0; x && screen < int(x->screens().size()); ++screen)
        putBackUsersBackground(m_session->display(), screen);
}

void X11DesktopPictures::desktopRemoved(int screen, std::uint32_t index)
{
    const std::map<std::uint32_t, QString> kept = keptPictures(screen);
    if (const auto it = kept.find(index); it != kept.end())
        QFile::remove(it->second);
    // In order up: each one's new place is free by then.
    for (const auto& [desktop, path] : kept) {
        if (desktop > index && !QFile::rename(path, pathFor(screen, desktop - 1)))
            qCWarning(lcFiles).noquote() << "the picture of a desktop could not move with it:" << path;
    }
    m_shown.erase(screen);
    if (m_showing)
        showCurrent();
}

std::optional<std::set<std::uint32_t>> X11DesktopPictures::carry(int screen, const std::map<std::uint32_t, QString>& names)
{
    std::set<std::uint32_t> had;
    bool saved = true;
    for (const auto& [desktop, path] : keptPictures(screen)) {
        const auto name = names.find(desktop);
        if (name == names.end())
            continue;
        // A copy: the picture stays for the place too, for a window manager that goes by places.
        const QString named = pathForName(screen, name->second);
        if (QFileInfo::exists(named)) {
            had.insert(desktop);
            continue;
        }
        const DataFile::ReadResult picture = DataFile::readKept(path, DataFile::kMaxPictureBytes);
        if (picture.status == DataFile::ReadStatus::Missing)
            continue; // set aside as unreadable: nothing to carry
        if (picture.status != DataFile::ReadStatus::Read || !DataFile::write(named, picture.bytes)) {
            qCWarning(lcFiles).noquote() << "the picture of a desktop could not go to its name:" << path;
            saved = false;
            continue;
        }
        had.insert(desktop);
    }
    m_shown.erase(screen);
    if (m_showing)
        showCurrent();
    if (!saved)
        return std::nullopt;
    return had;
}

bool X11DesktopPictures::covered(int screen)
{
    auto x = m_session->connection();
    if (!x || screen >= int(x->screens().size()))
        return false;
    const xcb_atom_t desktopType = x->atom("_NET_WM_WINDOW_TYPE_DESKTOP");
    const auto clients = x->readCardinals(x->requestProperty(x->root(screen), x->atoms().clientList, XCB_ATOM_WINDOW, 65536));
    std::vector<xcb_get_property_cookie_t> types;
    for (std::uint32_t window : clients.value_or(std::vector<std::uint32_t>{}))
        types.push_back(x->requestProperty(window, x->atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 16));
    bool covered = false;
    for (xcb_get_property_cookie_t cookie : types) {
        const auto type = x->readCardinals(cookie);
        covered = covered || (type && std::find(type->begin(), type->end(), desktopType) != type->end());
    }
    return covered;
}

QString X11DesktopPictures::pathFor(int screen, std::uint32_t desktop)
{
    return QStringLiteral("%1/screen-%2-desktop-%3.png").arg(folder()).arg(screen).arg(desktop + 1);
}

QString X11DesktopPictures::pathForName(int screen, const QString& name)
{
    // The name's own id, which no character of the name can turn into another path.
    const QString id = ownNameIdentifier(screen, name).section(QLatin1Char(':'), 1);
    return QStringLiteral("%1/screen-%2-named-%3.png").arg(folder()).arg(screen).arg(id);
}

QString X11DesktopPictures::pathFor(const Row& row, std::uint32_t desktop)
{
    // As the desktop's Space id goes: by a name that is one desktop's only, else by place.
    if (row.namesItself && desktop < std::uint32_t(row.ownNames.size())) {
        const QString& name = row.ownNames[int(desktop)];
        if (!name.isEmpty() && row.ownNames.count(name) == 1)
            return pathForName(row.screen, name);
    }
    return pathFor(row.screen, desktop);
}

std::expected<void, QString> X11DesktopPictures::choose(const QString& file, int screen)
{
    auto x = m_session->connection();
    if (!x)
        return std::unexpected(QStringLiteral("the X display cannot be reached"));
    const std::vector<Row> rows = readRows(*x);
    if (screen < 0 || screen >= int(rows.size()) || !rows[std::size_t(screen)].managed)
        return std::unexpected(QStringLiteral("no window manager shows desktops on that screen"));
    // The user's own picture: read without blocking, so a pipe chosen in its place fails at once.
    DataFile::ReadResult chosen = DataFile::read(file, DataFile::kMaxPictureBytes);
    if (chosen.status != DataFile::ReadStatus::Read)
        return std::unexpected(QStringLiteral("%1 is not a picture that can be read").arg(QFileInfo(file).fileName()));
    QBuffer chosenBytes(&chosen.bytes);
    chosenBytes.open(QIODevice::ReadOnly);
    QImageReader reader(&chosenBytes);
    reader.setAutoTransform(true);
    const QImage picture = reader.read();
    if (picture.isNull())
        return std::unexpected(QStringLiteral("%1 is not a picture that can be read: %2").arg(QFileInfo(file).fileName(), reader.errorString()));
    // The program's own copy: the picture stays when the chosen file moves or goes.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!picture.save(&buffer, "PNG"))
        return std::unexpected(QStringLiteral("the picture could not be encoded"));
    const Row& row = rows[std::size_t(screen)];
    // Like every file of the program, the user's alone (0700 folders, 0600 file).
    if (!DataFile::write(pathFor(row, row.current), png))
        return std::unexpected(QStringLiteral("the picture could not be kept in %1").arg(folder()));
    m_shown.erase(screen);
    m_showing = true;
    const std::vector<Row> shown = shownRows(*x);
    if (screen >= int(shown.size()) || !show(shown[std::size_t(screen)]))
        return std::unexpected(QStringLiteral("the root's background could not be set"));
    return {};
}

std::vector<Row> X11DesktopPictures::shownRows(XConnection& x)
{
    // As the event thread last read them, not as they are this instant: every later change it reads is
    // announced, so the root follows. A desktop read here but never by it (shown and left again while it
    // was behind) would stay on the root, with no announcement to correct it.
    const std::vector<Row> known = m_session->knownRows().value_or(std::vector<Row>());
    return known.empty() ? readRows(x) : known;
}

void X11DesktopPictures::showCurrent()
{
    auto x = m_session->connection();
    if (!x)
        return;
    for (const Row& row : shownRows(*x)) {
        if (row.managed)
            (void)show(row);
    }
}

bool X11DesktopPictures::show(const Row& row)
{
    const int screen = row.screen;
    const QString path = pathFor(row, row.current);
    if (const auto it = m_shown.find(screen); it != m_shown.end() && it->second == path)
        return true;
    // A pipe, a device or a huge file under the name is set aside, and the desktop shows the user's background.
    const DataFile::ReadResult kept = DataFile::readKept(path, DataFile::kMaxPictureBytes);
    if (kept.status == DataFile::ReadStatus::Missing) {
        putBackUsersBackground(m_session->display(), screen);
        m_shown[screen] = path;
        return true;
    }
    const QImage picture = QImage::fromData(kept.bytes);
    auto x = m_session->connection();
    if (picture.isNull() || !x)
        return false;
    const xcb_screen_t* s = x->screens()[std::size_t(screen)];
    QImage canvas(s->width_in_pixels, s->height_in_pixels, QImage::Format_RGB32);
    canvas.fill(Qt::black);
    {
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const Layout layout = m_session->layout(*x);
        bool any = false;
        for (const Monitor& m : layout.monitors) {
            if (m.screen != screen)
                continue;
            paintFilled(painter, picture, m.global.translated(-layout.screenOffsets[std::size_t(screen)], 0));
            any = true;
        }
        if (!any)
            paintFilled(painter, picture, canvas.rect());
    }
    if (!setRootPicture(m_session->display(), screen, canvas))
        return false;
    m_shown[screen] = path;
    return true;
}

// ---- the workspace's side ----

std::expected<void, QString> X11Workspace::setDesktopImageURL(const QUrl& file, const ScreenInfo& screen)
{
    if (!file.isLocalFile())
        return std::unexpected(QStringLiteral("%1 is not a file").arg(file.toString()));
    auto x = m_session->connection();
    const PlistValue* number = screen.deviceDescription.value(QStringLiteral("NSScreenNumber"));
    const auto id = number ? number->integer() : std::nullopt;
    if (!x || !id)
        return std::unexpected(QStringLiteral("no such screen"));
    for (const Monitor& m : m_session->layout(*x).monitors) {
        if (m.number == std::uint32_t(*id))
            return m_pictures->choose(file.toLocalFile(), m.screen);
    }
    return std::unexpected(QStringLiteral("no such screen"));
}

bool X11Workspace::desktopPictureCovered(const ScreenInfo& screen)
{
    auto x = m_session->connection();
    const PlistValue* number = screen.deviceDescription.value(QStringLiteral("NSScreenNumber"));
    const auto id = number ? number->integer() : std::nullopt;
    if (!x || !id)
        return false;
    for (const Monitor& m : m_session->layout(*x).monitors) {
        if (m.number == std::uint32_t(*id))
            return m_pictures->covered(m.screen);
    }
    return false;
}

} // namespace lumivast::x11
