// A desktop picture per desktop on a root that holds one.
#include "Foundation/DataFile.h"
#include "Platform/X11/DesktopPictures.h"
#include "tests/Platform/X11/XServerFixture.h"
#include "tests/support/NoFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QUrl>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <thread>

#include <gtest/gtest.h>

using namespace lumivast;
using namespace lumivast::test::x11;

namespace {

class X11DesktopPicturesTest : public SharedDesktopTest {
protected:
    void TearDown() override
    {
        // The next suites find no root picture, as before.
        if (client) {
            if (userPixmap && pixmapExists(userPixmap))
                xcb_kill_client(client->get(), userPixmap);
            for (const char* property : {"_XROOTPMAP_ID", "ESETROOT_PMAP_ID", "_LUMIVAST_ROOT_PICTURE", "_LUMIVAST_USER_BACKGROUND"})
                client->deleteRootProperty(property);
        }
        SharedDesktopTest::TearDown();
    }
    QString picture(const char* name, QColor colour)
    {
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(colour);
        const QString path = home.path(QString::fromLatin1(name));
        image.save(path);
        return path;
    }
    // The user's own background as a root-picture setter leaves it: a pixmap of one colour that the server keeps
    // after the setter's connection ends, named in both properties.
    void setUsersBackground(std::uint32_t rgb)
    {
        xcb_connection_t* c = xcb_connect(display.constData(), nullptr);
        ASSERT_FALSE(xcb_connection_has_error(c));
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        userPixmap = xcb_generate_id(c);
        xcb_create_pixmap(c, screen->root_depth, userPixmap, screen->root, screen->width_in_pixels, screen->height_in_pixels);
        const xcb_gcontext_t gc = xcb_generate_id(c);
        xcb_create_gc(c, gc, userPixmap, XCB_GC_FOREGROUND, &rgb);
        const xcb_rectangle_t all{0, 0, screen->width_in_pixels, screen->height_in_pixels};
        xcb_poly_fill_rectangle(c, userPixmap, gc, 1, &all);
        for (const char* name : {"_XROOTPMAP_ID", "ESETROOT_PMAP_ID"}) {
            xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::uint16_t(std::strlen(name)), name), nullptr);
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, screen->root, atom->atom, XCB_ATOM_PIXMAP, 32, 1, &userPixmap);
            std::free(atom);
        }
        xcb_change_window_attributes(c, screen->root, XCB_CW_BACK_PIXMAP, &userPixmap);
        xcb_set_close_down_mode(c, XCB_CLOSE_DOWN_RETAIN_PERMANENT);
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        xcb_disconnect(c);
    }
    bool pixmapExists(xcb_pixmap_t pixmap)
    {
        xcb_generic_error_t* error = nullptr;
        auto* geometry = xcb_get_geometry_reply(client->get(), xcb_get_geometry(client->get(), pixmap), &error);
        std::free(error);
        std::free(geometry);
        return geometry != nullptr;
    }
    std::optional<std::uint32_t> rootPixmap() { return client->rootCardinal("_XROOTPMAP_ID"); }
    // The root picture's pixel in the middle of the screen, as 0xRRGGBB; none without a picture.
    std::optional<std::uint32_t> rootPixel()
    {
        xcb_connection_t* c = client->get();
        auto* property = xcb_get_property_reply(c, xcb_get_property(c, 0, client->root(), client->atom("_XROOTPMAP_ID"), XCB_ATOM_PIXMAP, 0, 1), nullptr);
        std::optional<std::uint32_t> pixel;
        if (property && xcb_get_property_value_length(property) == 4) {
            const xcb_pixmap_t pixmap = *static_cast<xcb_pixmap_t*>(xcb_get_property_value(property));
            auto* image = xcb_get_image_reply(c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, 756, 491, 1, 1, ~0u), nullptr);
            if (image && xcb_get_image_data_length(image) >= 4)
                pixel = *reinterpret_cast<std::uint32_t*>(xcb_get_image_data(image)) & 0xFFFFFF;
            std::free(image);
        }
        std::free(property);
        return pixel;
    }
    // The pixel the root window itself shows in the middle of the screen (nothing covers it here).
    std::optional<std::uint32_t> rootWindowPixel()
    {
        xcb_connection_t* c = client->get();
        auto* image = xcb_get_image_reply(c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, client->root(), 756, 491, 1, 1, ~0u), nullptr);
        std::optional<std::uint32_t> pixel;
        if (image && xcb_get_image_data_length(image) >= 4)
            pixel = *reinterpret_cast<std::uint32_t*>(xcb_get_image_data(image)) & 0xFFFFFF;
        std::free(image);
        return pixel;
    }
    bool rootShows(std::uint32_t rgb)
    {
        return client->waitUntil([&] {
            scheduler.runPending();
            return rootPixel() == rgb;
        });
    }
    std::expected<void, QString> choose(const QString& file)
    {
        const auto screen = Platform::current().screens().mainScreen();
        if (!screen)
            return std::unexpected(QStringLiteral("no screen"));
        return Platform::current().workspace().setDesktopImageURL(QUrl::fromLocalFile(file), *screen);
    }

    xcb_pixmap_t userPixmap = 0;
};

TEST_F(X11DesktopPicturesTest, APictureChosenForADesktopShowsWheneverItIsShownAndAfterARestart)
{
    const QString red = picture("red.png", Qt::red), blue = picture("blue.png", Qt::blue);
    showDesktop(1);
    ASSERT_TRUE(choose(red));
    EXPECT_TRUE(rootShows(0xFF0000));
    showDesktop(0);
    ASSERT_TRUE(choose(blue));
    EXPECT_TRUE(rootShows(0x0000FF));
    showDesktop(1);
    EXPECT_TRUE(rootShows(0xFF0000));
    showDesktop(0);
    EXPECT_TRUE(rootShows(0x0000FF));

    // Kept in the program's data, for the user alone.
    const QString kept = x11::X11DesktopPictures::pathFor(0, 1);
    struct stat file {}, folder {};
    ASSERT_EQ(::stat(QFile::encodeName(kept).constData(), &file), 0);
    ASSERT_EQ(::stat(QFile::encodeName(QFileInfo(kept).path()).constData(), &folder), 0);
    EXPECT_EQ(file.st_mode & 0777, 0600u);
    EXPECT_EQ(folder.st_mode & 0777, 0700u);

    // The next run shows the picture of the desktop shown, the chosen files gone or not.
    QFile::remove(red);
    showDesktop(1);
    client->deleteRootProperty("_XROOTPMAP_ID");
    client->deleteRootProperty("ESETROOT_PMAP_ID");
    use(display);
    Platform::current().workspace().showDesktopPictures(true);
    EXPECT_TRUE(rootShows(0xFF0000));

    EXPECT_FALSE(choose(home.path(QStringLiteral("missing.png"))));
}

// Red for desktop 1 and green for desktop 3: desktops 2 and 4 show the user's own background, which is kept
// (never freed), the pictures stay with their Spaces when desktop 2 is removed, and quitting puts the user's back
// whichever desktop is shown.
TEST_F(X11DesktopPicturesTest, DesktopsWithoutAPictureShowTheUsersOwnAndPicturesFollowTheirSpaces)
{
    setUsersBackground(0x336699);
    if (HasFatalFailure())
        return;
    Platform::current().workspace().showDesktopPictures(true);
    const QString red = picture("red.png", Qt::red), green = picture("green.png", Qt::green);
    ASSERT_TRUE(choose(red));
    showDesktop(2);
    ASSERT_TRUE(choose(green));
    EXPECT_TRUE(rootShows(0x00FF00));
    for (std::uint32_t desktop : {1u, 3u}) {
        showDesktop(desktop);
        EXPECT_TRUE(rootShows(0x336699)) << "desktop " << desktop + 1;
        EXPECT_EQ(rootPixmap(), userPixmap);
    }
    EXPECT_TRUE(pixmapExists(userPixmap));

    std::optional<DesktopManagement::Outcome> removed;
    Platform::current().desktopManagement()->removeDesktop(2, [&](DesktopManagement::Outcome outcome) { removed = outcome; });
    ASSERT_TRUE(client->waitUntil([&] {
        scheduler.advance(50ms);
        return removed.has_value();
    }));
    EXPECT_EQ(*removed, DesktopManagement::Outcome::done);
    const struct {
        std::uint32_t desktop;
        std::uint32_t rgb;
    } after[] = {{1, 0x00FF00}, {0, 0xFF0000}, {2, 0x336699}};
    for (const auto& a : after) {
        showDesktop(a.desktop);
        EXPECT_TRUE(rootShows(a.rgb)) << "desktop " << a.desktop + 1 << " shows " << std::hex << rootPixel().value_or(0xDEAD);
    }

    // Quitting on a desktop without a picture and on one with a picture.
    for (const std::uint32_t desktop : {2u, 0u}) {
        showDesktop(desktop);
        Platform::current().workspace().showDesktopPictures(true);
        EXPECT_TRUE(rootShows(desktop == 0 ? 0xFF0000 : 0x336699)) << "desktop " << desktop + 1;
        Platform::current().workspace().showDesktopPictures(false);
        EXPECT_EQ(rootPixmap(), userPixmap) << "desktop " << desktop + 1;
        EXPECT_TRUE(rootShows(0x336699)) << "desktop " << desktop + 1;
        EXPECT_EQ(rootWindowPixel(), 0x336699u) << "desktop " << desktop + 1;
        EXPECT_TRUE(pixmapExists(userPixmap));
    }
}

// The user's background named on the root is gone (its setter was ended, its pixmap freed, though the root still
// shows it) and its id was given to another client's window: that window is never taken for the background. Desktops
// without a picture, and the root after quitting, show what the root showed before, not the program's last picture.
TEST_F(X11DesktopPicturesTest, AUsersBackgroundWhosePixmapIsGoneComesBackAsTheRootShowedIt)
{
    setUsersBackground(0x336699);
    if (HasFatalFailure())
        return;
    const xcb_pixmap_t gone = userPixmap;
    xcb_kill_client(client->get(), gone);
    client->sync();
    ASSERT_FALSE(pixmapExists(gone));
    ASSERT_EQ(rootWindowPixel(), 0x336699u);
    WindowUnderId window(display, gone, QRect(20, 20, 200, 100), 0x00FF00);
    ASSERT_TRUE(window.made()) << "no new client was given the setter's ids";
    userPixmap = 0;

    Platform::current().workspace().showDesktopPictures(true);
    ASSERT_TRUE(choose(picture("red.png", Qt::red)));
    EXPECT_TRUE(rootShows(0xFF0000));
    showDesktop(1);
    EXPECT_TRUE(rootShows(0x336699)) << "shows " << std::hex << rootPixel().value_or(0xDEAD);
    EXPECT_NE(rootPixmap(), gone);
    showDesktop(0);
    EXPECT_TRUE(rootShows(0xFF0000));
    Platform::current().workspace().showDesktopPictures(false);
    EXPECT_TRUE(rootShows(0x336699)) << "shows " << std::hex << rootPixel().value_or(0xDEAD);
    EXPECT_EQ(rootWindowPixel(), 0x336699u);
    EXPECT_NE(rootPixmap(), gone);
    // The copy is named for the next setter, which frees it; the tear-down plays that setter.
    userPixmap = rootPixmap().value_or(0);
}

// In place of a desktop's kept picture: a pipe, a link to /dev/zero, a sparse file of 64 GB. Showing the desktop
// neither waits nor reads what never ends: the file is set aside and the desktop shows the user's own background.
// The pictures' folder and the private folder the desktop writes into are among those whose leftovers the start
// removes.
TEST_F(X11DesktopPicturesTest, NoFileInPlaceOfAKeptPictureHoldsUpItsDesktop)
{
    const QString kept = x11::X11DesktopPictures::pathFor(0, 1);
    const QStringList written = DataFile::writtenFolders();
    EXPECT_TRUE(written.contains(QFileInfo(kept).absolutePath())) << written.join(' ').toStdString();
    ASSERT_FALSE(Platform::current().spacesPreferencesPath().isEmpty());
    EXPECT_TRUE(written.contains(QFileInfo(Platform::current().spacesPreferencesPath()).absolutePath()));

    setUsersBackground(0x336699);
    if (HasFatalFailure())
        return;
    Platform::current().workspace().showDesktopPictures(true);
    const QString red = picture("red.png", Qt::red);
    // A read that waits on the pipe is let go by a writer that comes after a few seconds, and counted.
    std::atomic<bool> done = false;
    std::atomic<int> waits = 0;
    std::thread releaser([&] {
        for (int tick = 0; !done; ++tick) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            struct stat entry {};
            if (tick < 60 || ::lstat(QFile::encodeName(kept).constData(), &entry) != 0 || !S_ISFIFO(entry.st_mode))
                continue;
            const int fd = ::open(QFile::encodeName(kept).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                ++waits;
                ::close(fd);
            }
        }
    });
    for (const test::NoFile noFile : test::kNoFiles) {
        const char* kind = test::name(noFile);
        showDesktop(1);
        ASSERT_TRUE(choose(red));
        EXPECT_TRUE(rootShows(0xFF0000)) << kind;
        showDesktop(0);
        EXPECT_TRUE(rootShows(0x336699)) << kind;
        const QByteArray path = QFile::encodeName(kept);
        ASSERT_EQ(::unlink(path.constData()), 0);
        ASSERT_TRUE(test::putNoFile(noFile, kept)) << kind;
        showDesktop(1);
        EXPECT_TRUE(client->waitUntil([&] {
            scheduler.runPending();
            struct stat left {};
            return ::lstat(path.constData(), &left) != 0;
        })) << kind << " was left in place";
        EXPECT_TRUE(rootShows(0x336699)) << kind;
        const QFileInfo file(kept);
        const QStringList aside = QDir(file.absolutePath()).entryList({file.fileName() + ".unreadable-*"}, QDir::Files | QDir::System);
        EXPECT_EQ(aside.size(), 1) << kind;
        for (const QString& name : aside)
            QFile::remove(file.absoluteDir().filePath(name));
    }
    done = true;
    releaser.join();
    EXPECT_EQ(waits, 0) << "showing the desktop waited for a writer";
}

// No file descriptor left for the moment a desktop's picture is shown again: the kept picture stays where it is,
// and shows the next time.
TEST_F(X11DesktopPicturesTest, AKeptPictureThatCannotBeReadThisTimeShowsTheNextTime)
{
    const QString red = picture("red.png", Qt::red), green = picture("green.png", Qt::green);
    showDesktop(1);
    ASSERT_TRUE(choose(red));
    EXPECT_TRUE(rootShows(0xFF0000));
    showDesktop(0);
    ASSERT_TRUE(choose(green));
    EXPECT_TRUE(rootShows(0x00FF00));
    showDesktop(1);
    EXPECT_TRUE(rootShows(0xFF0000));

    // Shown again at once, the picture read there and then.
    test::withNoDescriptorLeft([] { Platform::current().workspace().showDesktopPictures(true); });
    const QFileInfo kept(x11::X11DesktopPictures::pathFor(0, 1));
    EXPECT_TRUE(kept.isFile());
    EXPECT_EQ(QDir(kept.absolutePath()).entryList({kept.fileName() + ".unreadable-*"}, QDir::Files | QDir::System), QStringList());
    showDesktop(0);
    EXPECT_TRUE(rootShows(0x00FF00));
    showDesktop(1);
    EXPECT_TRUE(rootShows(0xFF0000));
}

// The user's background as `xsetroot -solid` leaves it: a plain colour, no pixmap named. A copy is made before
// the first picture; desktops without one and the root after quitting show it, and the next setter frees it.
TEST_F(X11DesktopPicturesTest, APlainColourWithoutASetterComesBackOnDesktopsWithoutAPictureAndAfterQuitting)
{
    xcb_connection_t* c = client->get();
    const std::uint32_t plain = 0x2E8B57;
    xcb_change_window_attributes(c, client->root(), XCB_CW_BACK_PIXEL, &plain);
    xcb_clear_area(c, 0, client->root(), 0, 0, 0, 0);
    client->sync();
    ASSERT_EQ(rootWindowPixel(), plain);
    Platform::current().workspace().showDesktopPictures(true);
    ASSERT_TRUE(choose(picture("red.png", Qt::red)));
    EXPECT_TRUE(rootShows(0xFF0000));
    std::optional<std::uint32_t> copy;
    for (int pass = 0; pass < 2; ++pass) {
        showDesktop(1);
        EXPECT_TRUE(rootShows(plain)) << "pass " << pass;
        EXPECT_EQ(rootWindowPixel(), plain);
        // One copy, made once.
        if (pass == 0)
            copy = rootPixmap();
        EXPECT_EQ(rootPixmap(), copy);
        showDesktop(0);
        EXPECT_TRUE(rootShows(0xFF0000));
    }

    Platform::current().workspace().showDesktopPictures(false);
    EXPECT_TRUE(rootShows(plain));
    EXPECT_EQ(rootWindowPixel(), plain);
    // Named for the next setter, which frees it; the test's tear-down plays that setter.
    userPixmap = rootPixmap().value_or(0);
    EXPECT_EQ(client->rootCardinal("ESETROOT_PMAP_ID"), userPixmap);
    EXPECT_TRUE(pixmapExists(userPixmap));
}

// A desktop window of the desktop's own (a file manager's desktop) is drawn over the root's picture: the
// Space editor says so beside its picture control.
TEST_F(X11DesktopPicturesTest, ADesktopWindowOverTheRootIsTold)
{
    const auto screen = Platform::current().screens().mainScreen();
    ASSERT_TRUE(screen);
    Workspace& workspace = Platform::current().workspace();
    EXPECT_FALSE(workspace.desktopPictureCovered(*screen));
    xcb_connection_t* c = client->get();
    const xcb_screen_t* root = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t desktop = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, desktop, root->root, 0, 0, root->width_in_pixels, root->height_in_pixels, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, root->root_visual, 0, nullptr);
    const xcb_atom_t type = client->atom("_NET_WM_WINDOW_TYPE_DESKTOP");
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, desktop, client->atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 1, &type);
    xcb_map_window(c, desktop);
    xcb_flush(c);
    EXPECT_TRUE(client->waitUntil([&] { return workspace.desktopPictureCovered(*screen); }));
    xcb_destroy_window(c, desktop);
    xcb_flush(c);
    EXPECT_TRUE(client->waitUntil([&] { return !workspace.desktopPictureCovered(*screen); }));
}

} // namespace
