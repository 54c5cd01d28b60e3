#include "Foundation/VirtualScheduler.h"
#include "UI/MenuBar/StatusBarController.h"
#include "UI/MenuBar/TrayStatusItem.h"
#include "UI/Menus/MenuAdapter.h"

#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QWindow>
#include <QScreen>
#include <QStyle>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>

#include <gtest/gtest.h>

using namespace lumivast;

namespace {

MenuItem item(const QString& title, std::function<void()> action = {})
{
    MenuItem i;
    i.title = title;
    i.action = std::move(action);
    return i;
}

} // namespace

TEST(MenuAdapter, TextsAsWrittenSeparatorsKeptAndHintsInQtsNativeText)
{
    VirtualScheduler scheduler;
    MenuItem rename = item(QStringLiteral("Rename Tom & Jerry\tTwo\u2026"), [] {});
    MenuItem row = item(QStringLiteral("Desktop 1"), [] {});
    row.key = Qt::Key_1;
    row.modifiers = Qt::ControlModifier | Qt::AltModifier;
    MenuItem header = item(QStringLiteral("Display"));
    header.enabled = false;
    MenuItem parent = item(QStringLiteral("Windows and Spaces"));
    parent.children = {item(QStringLiteral("Find"), [] {})};
    std::unique_ptr<QMenu> menu(MenuAdapter::build(
        {header, row, MenuItem::separator(), MenuItem::separator(), rename, parent}, scheduler));

    const QList<QAction*> actions = menu->actions();
    ASSERT_EQ(actions.size(), 6);
    EXPECT_TRUE(actions[2]->isSeparator());
    EXPECT_TRUE(actions[3]->isSeparator()); // two in a row stay two
    EXPECT_FALSE(menu->separatorsCollapsible());
    EXPECT_FALSE(actions[0]->isEnabled());
    // "&" is no mnemonic, a tab no column.
    EXPECT_EQ(actions[4]->text(), QStringLiteral("Rename Tom && Jerry Two\u2026"));
    EXPECT_EQ(actions[1]->text(), QStringLiteral("Desktop 1\tCtrl+Alt+1"));
    EXPECT_TRUE(actions[5]->menu());
    EXPECT_TRUE(menu->toolTipsVisible());
}

TEST(MenuAdapter, ChosenItemsRunAfterTheMenuClosedByClickHintOrKeyboard)
{
    VirtualScheduler scheduler;
    std::vector<QString> ran;
    MenuItem first = item(QStringLiteral("Desktop 1"), [&ran] { ran.push_back(QStringLiteral("one")); });
    first.state = MenuItem::State::on;
    first.rich = MenuItem::RichTitle{QStringLiteral("1  "), QStringLiteral("Desktop 1"), {}, QStringLiteral("a note")};
    MenuItem third = item(QStringLiteral("Desktop 3"), [&ran] { ran.push_back(QStringLiteral("three")); });
    third.rich = MenuItem::RichTitle{QStringLiteral("3  "), QStringLiteral("Desktop 3"), {}, std::nullopt};
    QImage icon(32, 32, QImage::Format_ARGB32);
    icon.fill(Qt::blue);
    third.rich->appIcons = {icon};
    MenuItem quit = item(QStringLiteral("Quit"), [&ran] { ran.push_back(QStringLiteral("quit")); });
    quit.key = Qt::Key_Q;
    quit.modifiers = Qt::ControlModifier;

    QMenu* menu = MenuAdapter::build({first, third, quit}, scheduler, nullptr, true);
    QPointer<QMenu> alive(menu);
    menu->popup(QPoint(10, 10));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    // The rich rows make room for the note line.
    EXPECT_GT(menu->actionGeometry(menu->actions()[0]).height(), menu->actionGeometry(menu->actions()[1]).height());
    EXPECT_TRUE(menu->actions()[0]->isChecked());

    // Arrow keys and Return choose a rich row; it runs once the menu is gone.
    QTest::keyClick(menu, Qt::Key_Down);
    QTest::keyClick(menu, Qt::Key_Down);
    QTest::keyClick(menu, Qt::Key_Return);
    EXPECT_FALSE(menu->isVisible());
    EXPECT_TRUE(ran.empty());
    scheduler.runPending();
    EXPECT_EQ(ran, std::vector<QString>{QStringLiteral("three")});
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(alive); // closed menus go

    // A hint's keys choose its item while the menu is open.
    std::unique_ptr<QMenu> again(MenuAdapter::build({first, third, quit}, scheduler));
    again->popup(QPoint(10, 10));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(again.get()));
    QTest::keyClick(again.get(), Qt::Key_Q, Qt::ControlModifier);
    scheduler.runPending();
    EXPECT_EQ(ran.back(), QStringLiteral("quit"));
    EXPECT_FALSE(again->isVisible());
    // Those of the desktops hold Alt, which must not close the menu before their key comes.
    third.key = Qt::Key_3;
    third.modifiers = Qt::ControlModifier | Qt::AltModifier;
    std::unique_ptr<QMenu> desktops(MenuAdapter::build({first, third, quit}, scheduler));
    desktops->popup(QPoint(10, 10));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(desktops.get()));
    QTest::keyClick(desktops.get(), Qt::Key_3, Qt::ControlModifier | Qt::AltModifier);
    scheduler.runPending();
    EXPECT_EQ(ran.back(), QStringLiteral("three"));
    EXPECT_FALSE(desktops->isVisible());

    // A click chooses too.
    std::unique_ptr<QMenu> clicked(MenuAdapter::build({first, third, quit}, scheduler));
    clicked->popup(QPoint(10, 10));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(clicked.get()));
    QTest::mouseClick(clicked.get(), Qt::LeftButton, {}, clicked->actionGeometry(clicked->actions()[0]).center());
    scheduler.runPending();
    EXPECT_EQ(ran.back(), QStringLiteral("one"));
}

// A submenu is filled as it is about to show, not with every opening of its menu; its items' keys work from
// the first, before it was ever shown, and from it once shown.
TEST(MenuAdapter, ASubmenuIsFilledAsItOpensAndItsKeysWorkBeforeThat)
{
    VirtualScheduler scheduler;
    std::vector<QString> ran;
    MenuItem find = item(QStringLiteral("Find a Window\u2026"), [&ran] { ran.push_back(QStringLiteral("find")); });
    find.key = Qt::Key_F;
    find.modifiers = Qt::ControlModifier;
    MenuItem parent = item(QStringLiteral("Windows and Spaces"));
    parent.children = {find, MenuItem::separator(), item(QStringLiteral("Minimize All"), [&ran] { ran.push_back(QStringLiteral("min")); })};
    const std::vector<MenuItem> tree{item(QStringLiteral("Desktop 1"), [] {}), parent};

    std::unique_ptr<QMenu> menu(MenuAdapter::build(tree, scheduler));
    QMenu* sub = menu->actions()[1]->menu();
    ASSERT_NE(sub, nullptr);
    EXPECT_TRUE(sub->actions().isEmpty());
    menu->popup(QPoint(10, 10));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu.get()));
    EXPECT_TRUE(sub->actions().isEmpty()) << "filled with its menu";
    QTest::keyClick(menu.get(), Qt::Key_F, Qt::ControlModifier);
    scheduler.runPending();
    EXPECT_EQ(ran, std::vector<QString>{QStringLiteral("find")});

    std::unique_ptr<QMenu> again(MenuAdapter::build(tree, scheduler));
    again->popup(QPoint(10, 10));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(again.get()));
    QMenu* shown = again->actions()[1]->menu();
    // Opened from the keyboard, as a user opens it.
    again->setActiveAction(again->actions()[1]);
    QTest::keyClick(again.get(), Qt::Key_Right);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(shown));
    const QList<QAction*> rows = shown->actions();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0]->text(), QStringLiteral("Find a Window\u2026\tCtrl+F"));
    EXPECT_TRUE(rows[1]->isSeparator());
    QTest::keyClick(shown, Qt::Key_F, Qt::ControlModifier);
    scheduler.runPending();
    EXPECT_EQ(ran.back(), QStringLiteral("find"));
    EXPECT_EQ(ran.size(), 2u);
    EXPECT_FALSE(again->isVisible()); // the whole tree closes
    // Shown again, it is not filled twice.
    shown->popup(QPoint(200, 10));
    EXPECT_EQ(shown->actions().size(), 3);
    shown->close();
}

TEST(MenuAdapter, TheCheckedRowWithAnIconShowsAMarkBesideItsIconNotAFrameRoundIt)
{
    VirtualScheduler scheduler;
    // Rows with and without a note: a noted row's highlight is drawn apart, and must not bring a box of its own.
    for (const std::optional<QString>& note : {std::optional<QString>(), std::optional<QString>(QStringLiteral("a note"))}) {
        SCOPED_TRACE(note.value_or(QStringLiteral("no note")).toStdString());
        // The same two rows twice, the check on the first row, then on the second.
        auto rows = [&note](bool firstChecked) {
            std::vector<MenuItem> items;
            for (int i = 0; i < 2; ++i) {
                MenuItem row = item(QStringLiteral("Desktop %1").arg(i + 1), [] {});
                row.symbol = QStringLiteral("envelope");
                row.rich = MenuItem::RichTitle{QStringLiteral("%1  ").arg(i + 1), row.title, {}, note};
                row.state = (i == 0) == firstChecked ? MenuItem::State::on : MenuItem::State::off;
                items.push_back(row);
            }
            return items;
        };
        std::unique_ptr<QMenu> checked(MenuAdapter::build(rows(true), scheduler));
        std::unique_ptr<QMenu> unchecked(MenuAdapter::build(rows(false), scheduler));
        checked->resize(checked->sizeHint());
        unchecked->resize(checked->sizeHint());
        const QRect first = checked->actionGeometry(checked->actions()[0]);
        ASSERT_EQ(first, unchecked->actionGeometry(unchecked->actions()[0]));
        const QImage a = checked->grab(first).toImage();
        const QImage b = unchecked->grab(first).toImage();
        ASSERT_EQ(a.size(), b.size());
        // Where the two renderings of the first row differ: only right of the icon column.
        int differing = 0, leftmost = a.width();
        for (int y = 0; y < a.height(); ++y) {
            for (int x = 0; x < a.width(); ++x) {
                if (a.pixel(x, y) != b.pixel(x, y)) {
                    ++differing;
                    leftmost = std::min(leftmost, x);
                }
            }
        }
        EXPECT_GT(differing, 10); // a mark that can be seen
        const int iconRight = checked->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, checked.get()) + 4;
        EXPECT_GT(leftmost, iconRight); // the icon is drawn alike, without a sunken frame or an empty box
    }
}

TEST(MenuAdapter, AMenuTallerThanTheScreenScrollsInOneColumn)
{
    VirtualScheduler scheduler;
    std::vector<MenuItem> few, many;
    for (int i = 0; i < 3; ++i)
        few.push_back(item(QStringLiteral("Desktop %1").arg(i + 1), [] {}));
    for (int i = 0; i < 200; ++i)
        many.push_back(item(QStringLiteral("Desktop %1").arg(i + 1), [] {}));
    many.push_back(item(QStringLiteral("Quit Lumivast"), [] {}));
    std::unique_ptr<QMenu> small(MenuAdapter::build(few, scheduler));
    std::unique_ptr<QMenu> tall(MenuAdapter::build(many, scheduler));
    tall->popup(QPoint(0, 0));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(tall.get()));
    const QRect screen = tall->screen()->availableGeometry();
    EXPECT_LE(tall->height(), screen.height());
    EXPECT_LT(tall->width(), small->sizeHint().width() * 3 / 2); // no second column
    // Every row sits in the one column.
    EXPECT_EQ(tall->actionGeometry(tall->actions().back()).left(), tall->actionGeometry(tall->actions().front()).left());
    tall->close();
}

TEST(TrayStatusItem, DrawsTheWholeLookIntoOneImage)
{
    QImage glyph(16, 16, QImage::Format_ARGB32_Premultiplied);
    glyph.fill(Qt::black);
    const StatusItem::Image templateImage{glyph, true};
    const QColor text(Qt::darkGreen);

    // Template images in the text colour, then the title; at the screen's density.
    const QImage both = TrayStatusItem::compose(QStringLiteral("Mail"), templateImage,
                                                StatusItem::ImagePosition::imageLeading, text, 2.0);
    EXPECT_EQ(both.devicePixelRatio(), 2.0);
    EXPECT_EQ(both.height(), 44);
    EXPECT_GT(both.width(), 2 * (16 + 10));
    EXPECT_EQ(both.pixelColor(8, 22), text);
    int titleInk = 0;
    for (int x = 2 * 20; x < both.width(); ++x)
        for (int y = 0; y < both.height(); ++y)
            titleInk += qAlpha(both.pixel(x, y)) > 0;
    EXPECT_GT(titleInk, 40);

    // A picture keeps its colours; an image-only strip ignores the title.
    QImage picture = glyph;
    picture.fill(Qt::red);
    const QImage own = TrayStatusItem::compose(QStringLiteral("x"), StatusItem::Image{picture, false},
                                               StatusItem::ImagePosition::imageOnly, text, 1.0);
    EXPECT_EQ(own.size(), QSize(22, 22)); // never narrower than the slot, centred
    EXPECT_EQ(own.pixelColor(11, 11), QColor(Qt::red));
    EXPECT_EQ(qAlpha(own.pixel(1, 11)), 0);

    // Nothing to show is a transparent image, never a null one.
    const QImage empty = TrayStatusItem::compose(QString(), std::nullopt, StatusItem::ImagePosition::imageLeading, text, 1.0);
    ASSERT_FALSE(empty.isNull());
    EXPECT_EQ(qAlpha(empty.pixel(11, 11)), 0);

    // Back from the host's slot to the image: centred and shrunk to fit, never enlarged.
    EXPECT_DOUBLE_EQ(TrayStatusItem::imageX(110, QRectF(100, 0, 22, 20), QSizeF(57, 22)), (10 - 0) / (22.0 / 57));
    EXPECT_DOUBLE_EQ(TrayStatusItem::imageX(111, QRectF(100, 0, 22, 22), QSizeF(22, 22)), 11);
    EXPECT_DOUBLE_EQ(TrayStatusItem::imageX(111, QRectF(100, 0, 44, 22), QSizeF(22, 22)), 0);
}

// A host's slot taller than the standard 22 px (gnome-panel's 24, a large panel's 48) shows the badge as sharp as
// it was drawn: the shown image is the slot's height and its glyph pixels are the badge's, each at most a whole
// square of them, never the smear a scaling by a fraction leaves on every stroke.
TEST(TrayStatusItem, ASlotTallerThanTheStandardOneKeepsTheStrokesOnWholePixels)
{
    VirtualScheduler scheduler;
    const QImage badge = StatusBarController::badgeImage(QStringLiteral("38"), 1.0);
    // Pixels a stroke's edge only partly covers.
    const auto partly = [](int coverage) { return coverage > 25 && coverage < 230; };
    int drawnPartly = 0;
    for (int y = 0; y < badge.height(); ++y)
        for (int x = 0; x < badge.width(); ++x)
            drawnPartly += partly(qAlpha(badge.pixel(x, y)));
    ASSERT_GT(drawnPartly, 10);
    const struct {
        int slot, scale;
    } heights[] = {{22, 1}, {24, 1}, {30, 1}, {44, 2}, {48, 2}};
    for (const auto& [slot, scale] : heights) {
        SCOPED_TRACE(slot);
        TrayStatusItem tray(scheduler);
        tray.setPlaceSource([slot] { return QRect(200, 0, slot, slot); });
        tray.setImage(StatusItem::Image{badge, true});
        scheduler.runPending();
        const QImage shown = tray.shownImage().convertToFormat(QImage::Format_ARGB32);
        EXPECT_EQ(shown.size(), QSize(slot, slot) / shown.devicePixelRatio());
        // The glyphs on the item's own plate (the simulated tray tells no colours): how far each pixel is from
        // the plate towards the glyph colour. The plate's rounded corners are left out.
        const int plate = qRed(TrayStatusItem::kPlate), glyph = qRed(TrayStatusItem::kGlyph);
        int shownPartly = 0;
        for (int y = 3; y < shown.height() - 3; ++y)
            for (int x = 3; x < shown.width() - 3; ++x)
                shownPartly += partly((qRed(shown.pixel(x, y)) - plate) * 255 / (glyph - plate));
        EXPECT_LE(shownPartly, drawnPartly * scale * scale);
    }
}

TEST(TrayStatusItem, WheelsOverTheIconScrollAndOthersPassThrough)
{
    VirtualScheduler scheduler;
    TrayStatusItem tray(scheduler);
    std::vector<StatusItem::Scroll> scrolls;
    tray.onScroll = [&scrolls](const StatusItem::Scroll& s) {
        scrolls.push_back(s);
        return true;
    };
    QWheelEvent notch(QPointF(), QPointF(), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    EXPECT_TRUE(QApplication::sendEvent(&tray.trayIcon(), &notch)); // swallowed
    ASSERT_EQ(scrolls.size(), 1u);
    EXPECT_EQ(scrolls[0].dy, -1);
    EXPECT_FALSE(scrolls[0].precise);

    QWheelEvent touchpad(QPointF(), QPointF(), QPoint(3, 7), QPoint(24, 56), Qt::NoButton, Qt::NoModifier,
                         Qt::ScrollUpdate, true);
    QApplication::sendEvent(&tray.trayIcon(), &touchpad);
    ASSERT_EQ(scrolls.size(), 2u);
    EXPECT_EQ(scrolls[1].dy, 7);
    EXPECT_TRUE(scrolls[1].precise);
    EXPECT_TRUE(scrolls[1].inverted);

    // The program's other windows keep their wheels.
    QWidget other;
    QWheelEvent elsewhere(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
    QApplication::sendEvent(&other, &elsewhere);
    EXPECT_EQ(scrolls.size(), 2u);
}

// A status item's menu opens above an item in the lower half of the screen and
// below one in the upper half, whole on the screen; only a menu taller than the
// screen starts at its top (and scrolls).
TEST(MenuAdapter, AStatusMenuOpensTowardsTheRoomThereIs)
{
    const QRect screen(0, 0, 1280, 800);
    const QSize menu(240, 500);
    const struct {
        const char* where;
        QRect item;
        QSize size;
        QPoint expected;
    } rows[] = {
        {"panel at the top", QRect(1200, 0, 22, 22), menu, QPoint(1040, 22)},
        {"panel at the bottom", QRect(600, 778, 22, 22), menu, QPoint(600, 278)},
        {"just below the middle", QRect(100, 401, 22, 22), menu, QPoint(100, 0)}, // above it, kept on the screen
        {"just above the middle", QRect(100, 370, 22, 22), QSize(240, 300), QPoint(100, 392)},
        {"taller than the screen", QRect(600, 778, 22, 22), QSize(240, 900), QPoint(600, 0)},
        {"second screen", QRect(1900, 1850, 22, 22), menu, QPoint(1900, 1350)},
    };
    for (const auto& row : rows) {
        const QRect on = row.item.left() > 1280 ? QRect(1280, 1080, 1920, 800) : screen;
        EXPECT_EQ(MenuAdapter::placeBeside(row.item, row.size, on), row.expected) << row.where;
    }
}

// The menu opened beside a status item stands there at the size it shows at, whichever half the item is in.
TEST(MenuAdapter, AMenuOpenedBesideAnItemStandsWhereItsSizePutsIt)
{
    VirtualScheduler scheduler;
    std::vector<MenuItem> tree;
    for (int i = 1; i <= 12; ++i)
        tree.push_back(item(QStringLiteral("Desktop %1 with a longer name").arg(i), [] {}));
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    for (const QRect& anchor : {QRect(screen.center().x(), screen.bottom() - 21, 22, 22), QRect(screen.left() + 40, screen.top(), 22, 22)}) {
        QPointer<QMenu> menu = MenuAdapter::popUpBeside(tree, scheduler, anchor);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
        EXPECT_EQ(menu->pos(), MenuAdapter::placeBeside(anchor, menu->size(), screen)) << anchor.y();
        EXPECT_EQ(menu->windowHandle()->position(), menu->pos());
        EXPECT_GT(menu->height(), 12 * 10);
        menu->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(menu.isNull());
    }
}

namespace {

// The columns of a menu row's `image` between rows `top` and `bottom` (inclusive) where something is drawn on
// the background; the menu's frame round it is not counted.
std::vector<bool> inkColumns(const QImage& image, int top, int bottom)
{
    constexpr int kFrame = 3;
    const QRgb background = image.pixel(image.width() - kFrame - 1, image.height() / 2);
    std::vector<bool> ink(std::size_t(image.width()), false);
    for (int y = std::max(kFrame, top); y <= std::min(bottom, image.height() - kFrame - 1); ++y) {
        for (int x = kFrame; x < image.width() - kFrame; ++x) {
            const QRgb p = image.pixel(x, y);
            if (std::abs(qGray(p) - qGray(background)) > 60)
                ink[std::size_t(x)] = true;
        }
    }
    return ink;
}

// Where the last word group of a line starts: runs of ink closer than `gap` pixels belong together.
int lastGroupStart(const std::vector<bool>& ink, int gap)
{
    int start = -1, blank = gap;
    for (int x = 0; x < int(ink.size()); ++x) {
        if (ink[std::size_t(x)]) {
            if (blank >= gap)
                start = x;
            blank = 0;
        } else {
            ++blank;
        }
    }
    return start;
}

int firstInk(const std::vector<bool>& ink)
{
    for (int x = 0; x < int(ink.size()); ++x) {
        if (ink[std::size_t(x)])
            return x;
    }
    return -1;
}

int lastInk(const std::vector<bool>& ink)
{
    for (int x = int(ink.size()) - 1; x >= 0; --x) {
        if (ink[std::size_t(x)])
            return x;
    }
    return -1;
}

} // namespace

TEST(MenuAdapter, SpaceNamesLineUpAndTheirNotesSitUnderThemShortenedWhenLong)
{
    VirtualScheduler scheduler;
    const QString longNote = QStringLiteral("call the plumber about the leak under the kitchen sink ").repeated(8);
    auto row = [](int number, const std::optional<QString>& note) {
        MenuItem one = item(QStringLiteral("Work"), [] {});
        one.rich = MenuItem::RichTitle{QStringLiteral("%1  ").arg(number), QStringLiteral("Work"), {}, note};
        return one;
    };
    // Desktops 9 and 10 with and without a note, and a desktop with a long note.
    std::unique_ptr<QMenu> menu(MenuAdapter::build(
        {row(9, std::nullopt), row(10, std::nullopt), row(9, QStringLiteral("Wo")), row(10, QStringLiteral("Wo")),
         row(11, longNote)},
        scheduler));
    menu->resize(menu->sizeHint());
    const QImage whole = menu->grab().toImage();
    std::vector<int> nameStarts, nameEnds;
    // A noted row's title line is its upper part, the note its lower part.
    const auto titleInk = [](const QImage& shown, bool noted) { return inkColumns(shown, 0, noted ? shown.height() * 45 / 100 : shown.height()); };
    const auto noteInk = [](const QImage& shown) { return inkColumns(shown, shown.height() * 70 / 100, shown.height() - 1); };
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const QImage shown = whole.copy(menu->actionGeometry(menu->actions()[i]));
        const std::vector<bool> title = titleInk(shown, i >= 2);
        nameStarts.push_back(lastGroupStart(title, 5));
        nameEnds.push_back(lastInk(title));
        // The note starts where the name starts.
        if (i >= 2) {
            EXPECT_NEAR(firstInk(noteInk(shown)), nameStarts.back(), 1);
        }
    }
    for (int i = 1; i < 4; ++i) {
        EXPECT_EQ(nameStarts[std::size_t(i)], nameStarts[0]) << i;
        EXPECT_EQ(nameEnds[std::size_t(i)], nameEnds[0]) << i;
    }

    // The long note is cut short at a width a menu may have, and ends inside the row.
    std::unique_ptr<QMenu> shortNotes(MenuAdapter::build({row(9, QStringLiteral("Wo")), row(10, std::nullopt)}, scheduler));
    const int ordinary = shortNotes->sizeHint().width();
    EXPECT_LT(menu->sizeHint().width(), ordinary + 40 * menu->fontMetrics().averageCharWidth());
    const QImage last = whole.copy(menu->actionGeometry(menu->actions()[4]));
    EXPECT_GT(lastInk(noteInk(last)), lastInk(titleInk(last, true)));
    EXPECT_LT(lastInk(noteInk(last)), last.width() - 6);
}

// The highlighted current row with a note is one highlight, edge to edge: no line of the highlight's outline runs
// across it between the name and the note, on a light palette and on a dark one.
TEST(MenuAdapter, AHighlightedNotedRowIsOneHighlightWithNoLineAcrossIt)
{
    VirtualScheduler scheduler;
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x2b, 0x2b, 0x2b));
    dark.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
    dark.setColor(QPalette::Text, QColor(0xee, 0xee, 0xee));
    dark.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
    dark.setColor(QPalette::Highlight, QColor(0x3d, 0x6e, 0xb4));
    dark.setColor(QPalette::HighlightedText, Qt::white);
    const struct {
        const char* what;
        QPalette palette;
    } palettes[] = {{"light", QApplication::style()->standardPalette()}, {"dark", dark}};
    for (const auto& [what, palette] : palettes) {
        SCOPED_TRACE(what);
        MenuItem current = item(QStringLiteral("Desktop 1"), [] {});
        current.symbol = QStringLiteral("envelope");
        current.state = MenuItem::State::on;
        current.rich = MenuItem::RichTitle{QStringLiteral("1  "), current.title, {}, QStringLiteral("a note")};
        MenuItem other = item(QStringLiteral("Desktop 2"), [] {});
        other.rich = MenuItem::RichTitle{QStringLiteral("2  "), other.title, {}, std::nullopt};
        std::unique_ptr<QMenu> menu(MenuAdapter::build({current, other}, scheduler));
        menu->setPalette(palette);
        menu->resize(menu->sizeHint());
        menu->setActiveAction(menu->actions()[0]);
        const QRect row = menu->actionGeometry(menu->actions()[0]);
        const QImage shown = menu->grab(row).toImage().convertToFormat(QImage::Format_RGB32);
        // The highlight's edge runs round the row; no line of its colour runs across it inside.
        const QRgb edge = shown.pixel(shown.width() / 2, 0);
        const QRgb fill = shown.pixel(shown.width() - 4, shown.height() / 2);
        ASSERT_NE(edge, fill) << "the style draws no edge round a highlight";
        EXPECT_NE(fill, palette.color(QPalette::Window).rgb()) << "the row is not highlighted";
        EXPECT_EQ(shown.pixel(shown.width() / 2, shown.height() - 1), edge);
        for (int y = 1; y < shown.height() - 1; ++y) {
            int onEdge = 0;
            for (int x = 1; x < shown.width() - 1; ++x)
                onEdge += shown.pixel(x, y) == edge;
            EXPECT_LT(onEdge, shown.width() / 4) << "a line across the row at y " << y << " of " << shown.height();
        }
    }
}
