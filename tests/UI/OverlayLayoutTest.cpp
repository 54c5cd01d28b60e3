// The overview's geometry without a widget: the header, the pill, the banner,
// the grid's columns and rows, the cards and the app strips, for a few sizes
// and models; and the picture cache that outlives an opening.

#include "Foundation/VirtualScheduler.h"
#include "UI/Overview/OverlayEffects.h"
#include "UI/Overview/OverlayLayout.h"
#include "UI/Overview/OverlayPictureCache.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <type_traits>

using namespace lumivast;

namespace {

OverlayTile tile(const QString& id, int apps = 0, bool note = false, bool automation = false)
{
    OverlayTile t;
    t.id = id;
    t.name = QStringLiteral("Desktop ") + id;
    for (int a = 0; a < apps; ++a)
        t.apps.push_back(SpaceContents::AppOnSpace{400 + a, std::nullopt, QStringLiteral("App %1").arg(a), {}});
    if (note)
        t.note = QStringLiteral("a note");
    t.hasAutomation = automation;
    return t;
}

OverlaySection section(const QString& title, std::vector<OverlayTile> tiles)
{
    return OverlaySection{title, title, std::move(tiles)};
}

std::size_t shownApps(std::size_t apps)
{
    return std::min<std::size_t>(apps, 6);
}

} // namespace

TEST(OverlayLayout, FramesFollowTheSizeAndTheModel)
{
    struct Case {
        const char* name;
        QSizeF size;
        double scroll;
        QString query;
        std::vector<OverlaySection> sections;
        int columns;
        QSizeF tileSize;
        bool banner;
        std::vector<double> xs; // each tile's left edge, in order
    };
    const Case cases[] = {
        {"one block, three columns", {1440, 900}, 0, {}, {section({}, {tile("1", 2), tile("2"), tile("3", 1, true), tile("4"), tile("5")})},
         3, {300, 188}, false, {72, 400, 728, 72, 400}},
        {"two titled blocks, banner, scrolled", {1024, 768}, 40, QStringLiteral("desk"),
         {section(QStringLiteral("Work"), {tile("1", 7), tile("2", 0, false, true)}),
          section(QStringLiteral("Home"), {tile("3"), tile("4", 3, true), tile("5"), tile("6")})},
         2, {220, 138}, true, {72, 320, 72, 320, 72, 320}},
        {"wide screen, large tiles", {2560, 1440}, 0, {}, {section({}, {tile("1", 9, false, true), tile("2", 3)})}, 4, {440, 275},
         false, {72, 540}},
        {"a search that matches nothing", {1440, 900}, 0, QStringLiteral("zz"), {}, 3, {300, 188}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const OverlayFrames f = OverlayLayout::frames(
            OverlayLayout::Input{c.size, c.scroll, c.query, c.sections, c.columns, c.tileSize, c.banner});
        const double w = c.size.width();

        // The header spans the column; the pill sits on its middle right of the title, the hints after it.
        EXPECT_EQ(f.header.topLeft(), QPointF(72, 56));
        EXPECT_EQ(f.header.width(), w - 144);
        const OverlayLayout::Pill pill = OverlayLayout::pill(c.query, w);
        EXPECT_GT(f.pill.left(), f.header.left() + 16);
        EXPECT_EQ(f.pill.size(), QSizeF(pill.width, pill.height));
        EXPECT_DOUBLE_EQ(f.pill.center().y(), f.header.center().y());
        EXPECT_GE(f.header.height(), f.pill.height());
        EXPECT_EQ(f.hints.left(), f.pill.right() + 16);
        EXPECT_EQ(f.hints.right(), f.header.right());

        // The banner, with its button at its right end, comes between the header and the grid.
        double gridTop = f.header.bottom() + 28;
        ASSERT_EQ(f.banner.has_value(), c.banner);
        ASSERT_EQ(f.bannerButton.has_value(), c.banner);
        if (c.banner) {
            EXPECT_EQ(*f.banner, QRectF(72, gridTop, w - 144, f.banner->height()));
            EXPECT_TRUE(f.banner->contains(*f.bannerButton));
            EXPECT_EQ(f.bannerButton->right(), f.banner->right() - 16);
            gridTop = f.banner->bottom() + 28;
        }
        EXPECT_EQ(f.scrollArea, QRectF(0, gridTop, w, c.size.height() - gridTop));

        // Columns, rows and sections.
        ASSERT_EQ(f.tiles.size(), c.xs.size());
        std::size_t n = 0;
        std::size_t titles = 0;
        double y = gridTop - c.scroll; // where the next block starts
        bool first = true;
        for (const OverlaySection& s : c.sections) {
            if (!first)
                y += 36;
            first = false;
            if (!s.title.isEmpty()) {
                ASSERT_LT(titles, f.sectionTitles.size());
                EXPECT_EQ(f.sectionTitles[titles].second, s.title);
                EXPECT_EQ(f.sectionTitles[titles].first.topLeft(), QPointF(72, y));
                y = f.sectionTitles[titles++].first.bottom() + 14;
            }
            double rowBottom = y;
            for (std::size_t i = 0; i < s.tiles.size(); ++i, ++n) {
                const OverlayTileFrame& frame = f.tiles[n];
                const OverlayTile& t = s.tiles[i];
                EXPECT_EQ(frame.id, t.id);
                if (i > 0 && i % std::size_t(c.columns) == 0)
                    y = rowBottom + 30;
                EXPECT_EQ(frame.card, QRectF(QPointF(c.xs[n], y), c.tileSize)) << t.id.toStdString();
                EXPECT_EQ(frame.tile.topLeft(), frame.card.topLeft());
                EXPECT_GT(frame.tile.bottom(), frame.card.bottom());
                EXPECT_TRUE(frame.tile.contains(frame.name.center()));
                EXPECT_EQ(frame.note.has_value(), t.note.has_value());
                rowBottom = std::max(rowBottom, frame.tile.bottom());

                // The strip in the card's bottom-left corner: the icons in a row inside it, then the count of the rest.
                ASSERT_EQ(frame.appStrip.has_value(), !t.apps.empty());
                ASSERT_EQ(frame.appIcons.size(), shownApps(t.apps.size()));
                EXPECT_EQ(frame.moreApps.has_value(), t.apps.size() > 6);
                if (frame.appStrip) {
                    const QRectF strip = *frame.appStrip;
                    EXPECT_EQ(strip.topLeft(), QPointF(frame.card.left() + 8, frame.card.bottom() - 38));
                    EXPECT_EQ(strip.height(), 30);
                    EXPECT_LE(strip.right(), frame.card.right() - 8);
                    for (std::size_t a = 0; a < frame.appIcons.size(); ++a) {
                        EXPECT_EQ(frame.appIcons[a], QRectF(strip.left() + 6 + double(a) * 26, strip.top() + 4, 22, 22)) << a;
                        EXPECT_TRUE(strip.contains(frame.appIcons[a]));
                    }
                    if (frame.moreApps) {
                        EXPECT_GE(frame.moreApps->left(), frame.appIcons.back().right());
                        EXPECT_TRUE(strip.contains(*frame.moreApps));
                    }
                }
                EXPECT_EQ(frame.automationMark.has_value(), t.hasAutomation);
                if (frame.automationMark) {
                    EXPECT_TRUE(frame.card.contains(*frame.automationMark));
                    if (frame.appStrip) {
                        EXPECT_FALSE(frame.automationMark->intersects(*frame.appStrip));
                    }
                }
            }
            y = rowBottom;
        }
        EXPECT_EQ(titles, f.sectionTitles.size());

        // Nothing matches a search: the line that says so, where the grid would start.
        EXPECT_EQ(f.noMatch.has_value(), c.sections.empty() && !c.query.isEmpty());
        if (f.noMatch) {
            EXPECT_EQ(f.noMatch->topLeft(), QPointF(72, gridTop));
        }
        const double end = f.noMatch ? f.noMatch->bottom() : y;
        EXPECT_DOUBLE_EQ(f.contentHeight, end - (gridTop - c.scroll) + 48);
    }
}

TEST(OverlayPictureCache, APictureHandedOutOutlivesEveryLaterMiss)
{
    // Anything handed out is a value, never a reference into the cache.
    VirtualScheduler scheduler;
    OverlayPictureCache pictures(scheduler);
    static_assert(!std::is_reference_v<decltype(pictures.shadow({}, 0, 0, 1, 0))>);
    static_assert(!std::is_reference_v<decltype(pictures.border({}, 0, {}, 1, 0))>);
    static_assert(!std::is_reference_v<decltype(pictures.card({}, {}, {}, 1, 0, OverlayPictureCache::Need::exact).image)>);

    QImage preview(320, 200, QImage::Format_RGB32);
    preview.fill(QColor(40, 160, 90));
    OverlayPictureCache::Source source;
    source.image = preview;
    source.size = preview.size();
    OverlayTile t = tile("1");

    const QImage& card = pictures.card(t.id, source, QSize(300, 188), 1, 14, OverlayPictureCache::Need::exact).image;
    const QImage& shadow = pictures.shadow(QSize(300, 188), 10, 0.3, 1, 14);
    const QImage& border = pictures.border(QSize(300, 188), 1, Qt::white, 1, 14);
    const QImage cardBefore = card.copy();
    const QImage shadowBefore = shadow.copy();
    const QImage borderBefore = border.copy();
    ASSERT_EQ(pictures.made(), 1);
    ASSERT_EQ(card.pixelColor(150, 94), QColor(40, 160, 90));

    // Misses enough to drop every entry: the card at two other sizes, and
    // more shadows and borders than are kept.
    pictures.card(t.id, source, QSize(200, 125), 1, 14, OverlayPictureCache::Need::exact);
    pictures.card(t.id, source, QSize(100, 63), 1, 14, OverlayPictureCache::Need::exact);
    EXPECT_FALSE(pictures.holds(t.id, source, QSize(300, 188), 1, 14)) << "dropped by the later misses";
    for (int i = 1; i <= 300; ++i) {
        pictures.shadow(QSize(10 + i, 10), 10, 0.3, 1, 14);
        pictures.border(QSize(10 + i, 10), 1, Qt::white, 1, 14);
    }
    EXPECT_EQ(card, cardBefore);
    EXPECT_EQ(shadow, shadowBefore);
    EXPECT_EQ(border, borderBefore);

    // A stand-in is the picture held at another size, handed out as it is
    // (the painter scales it): nothing is decoded or scaled for it, and it is
    // not taken for the picture made at that size.
    const OverlayPictureCache::Card standIn = pictures.card(t.id, source, QSize(300, 188), 1, 14, OverlayPictureCache::Need::standIn);
    EXPECT_TRUE(standIn.standIn);
    EXPECT_EQ(standIn.image.cacheKey(), pictures.card(t.id, source, QSize(100, 63), 1, 14, OverlayPictureCache::Need::exact).image.cacheKey());
    EXPECT_EQ(pictures.made(), 3);
    // After a keystroke a picture held at no size is not made before the frame: the placeholder is drawn.
    const OverlayPictureCache::Card none = pictures.card(QStringLiteral("2"), source, QSize(300, 188), 1, 14, OverlayPictureCache::Need::quick);
    EXPECT_TRUE(none.standIn);
    EXPECT_TRUE(none.image.isNull());
    EXPECT_EQ(pictures.made(), 3);
    EXPECT_FALSE(pictures.holds(t.id, source, QSize(300, 188), 1, 14));
    pictures.make(t.id, source, QSize(300, 188), 1, 14);
    EXPECT_TRUE(pictures.holds(t.id, source, QSize(300, 188), 1, 14));
    EXPECT_FALSE(standIn.image.isNull()) << "the stand-in handed out stays whole after it is replaced";

    // A Space that is gone takes its pictures with it.
    pictures.keepOnly({QStringLiteral("2")});
    EXPECT_FALSE(pictures.holds(t.id, source, QSize(300, 188), 1, 14));
}

TEST(OverlayPictureCache, APictureMadeAsideIsKeptOnceHandedBackAndNeverByACacheThatIsGone)
{
    VirtualScheduler scheduler;
    QImage preview(320, 200, QImage::Format_RGB32);
    preview.fill(QColor(40, 160, 90));
    OverlayPictureCache::Source source;
    source.image = preview;
    source.size = preview.size();
    const QSize cardSize(150, 94);
    std::vector<std::function<void()>> aside;
    auto pictures = std::make_unique<OverlayPictureCache>(scheduler);
    pictures->setWorker([&](std::function<void()> work) { aside.push_back(std::move(work)); });
    int handedBack = 0;
    pictures->makeAside(QStringLiteral("1"), source, cardSize, 2, 14, [&] { ++handedBack; });
    ASSERT_EQ(aside.size(), 1u);
    std::thread(aside[0]).join();
    EXPECT_FALSE(pictures->holds(QStringLiteral("1"), source, cardSize, 2, 14)) << "kept on the main thread only";
    scheduler.runPending();
    EXPECT_EQ(handedBack, 1);
    EXPECT_EQ(pictures->made(), 1);
    OverlayPictureCache here(scheduler);
    EXPECT_EQ(pictures->card(QStringLiteral("1"), source, cardSize, 2, 14, OverlayPictureCache::Need::quick).image,
              here.make(QStringLiteral("1"), source, cardSize, 2, 14));

    pictures->makeAside(QStringLiteral("2"), source, cardSize, 2, 14, [&] { ++handedBack; });
    pictures.reset();
    std::thread(aside[1]).join();
    scheduler.runPending();
    EXPECT_EQ(handedBack, 1);

    // On the cache's own worker thread.
    here.makeAside(QStringLiteral("2"), source, cardSize, 2, 14, [&] { ++handedBack; });
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (handedBack == 1 && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::yield();
        scheduler.runPending();
    }
    EXPECT_EQ(handedBack, 2);
    EXPECT_TRUE(here.holds(QStringLiteral("2"), source, cardSize, 2, 14));
}

TEST(OverlayPictureCache, AnOpaqueCardHidesTheMiddleOfWhatIsBeneathIt)
{
    // A card says whether anything shows through it.
    VirtualScheduler scheduler;
    OverlayPictureCache pictures(scheduler);
    OverlayPictureCache::Source opaque;
    opaque.image = QImage(320, 200, QImage::Format_RGB32);
    opaque.image.fill(QColor(40, 160, 90));
    opaque.size = opaque.image.size();
    OverlayPictureCache::Source seeThrough;
    seeThrough.image = QImage(320, 200, QImage::Format_ARGB32_Premultiplied);
    seeThrough.image.fill(QColor(40, 160, 90, 128));
    seeThrough.size = seeThrough.image.size();
    EXPECT_TRUE(pictures.card("1", opaque, QSize(150, 94), 2, 14, OverlayPictureCache::Need::exact).opaque);
    EXPECT_FALSE(pictures.card("2", seeThrough, QSize(150, 94), 2, 14, OverlayPictureCache::Need::exact).opaque);

    // Copied at a whole pixel (from a fraction of one), what it leaves out is
    // left as it was and everything around it is drawn as a whole copy draws it.
    const QImage shadow = pictures.shadow(QSize(150, 94), 10, 0.5, 2, 14);
    const auto drawn = [&](const QRect& covered) {
        QImage target(400, 300, QImage::Format_ARGB32_Premultiplied);
        target.setDevicePixelRatio(2);
        target.fill(Qt::blue);
        QPainter p(&target);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        OverlayEffects::drawAtPixel(p, QPointF(10.3, 20.2), shadow, covered);
        return target;
    };
    const QRect covered(50, 40, 200, 120);
    const QImage whole = drawn({});
    const QImage around = drawn(covered);
    const QRect hole = covered.translated(21, 40); // (10.3, 20.2) points at twice the density, to whole pixels
    int differing = 0;
    for (int y = 0; y < whole.height(); ++y) {
        for (int x = 0; x < whole.width(); ++x) {
            if (hole.contains(x, y))
                EXPECT_EQ(around.pixel(x, y), QColor(Qt::blue).rgba()) << x << "," << y;
            else if (around.pixel(x, y) != whole.pixel(x, y))
                ++differing;
        }
    }
    EXPECT_EQ(differing, 0);
    EXPECT_NE(whole.pixel(hole.center()), QColor(Qt::blue).rgba()) << "the shadow is drawn there without a hole";
}

TEST(OverlayPictureCache, APatchDrawsTheShadowAndBorderOfEveryCardSizeAsThoseMadeForIt)
{
    // Cards of the grid's sizes and a few odd ones, at both pixel densities,
    // in each look a card's shadow and ring take.
    const QSize cardSizes[] = {QSize(150, 94), QSize(301, 188), QSize(417, 270), QSize(640, 417)};
    struct Shadow {
        double blur, strength;
    };
    const Shadow shadows[] = {{10, 0.3}, {18, 0.5}, {18, 1}};
    struct Ring {
        double width;
        QColor color;
    };
    const Ring rings[] = {{1, QColor(255, 255, 255, 46)}, {3, QColor(0x0A, 0x84, 0xFF)}};
    constexpr double kRadius = 14;
    for (const qreal dpr : {1.0, 2.0}) {
        for (const QSize card : cardSizes) {
            const QSize cardPixels = card * dpr;
            for (const Shadow& s : shadows) {
                const auto patch = OverlayEffects::shadowPatch(kRadius * dpr, s.blur * dpr, s.strength, dpr);
                const int margin = int(std::ceil(s.blur * dpr * 2));
                const QSize pixels = cardPixels + QSize(2 * margin, 2 * margin);
                ASSERT_TRUE(patch.fits(pixels)) << card.width() << " at " << dpr;
                EXPECT_GT(patch.clear, 0) << "the margin the blur does not reach is left out";
                QImage made = OverlayEffects::shadow(cardPixels, kRadius * dpr, s.blur * dpr, s.strength);
                made.setDevicePixelRatio(dpr);
                EXPECT_EQ(OverlayEffects::stretched(patch, pixels), made)
                    << "shadow " << s.blur << " of " << card.width() << "x" << card.height() << " at " << dpr;
                // Drawn straight from the patch around what a card hides, as the picture made for it is.
                const QRect covered = QRect(QPoint(0, 0), pixels).adjusted(margin + 40, margin + 30, -margin - 40, -margin - 30);
                const auto drawn = [&](const auto& draw) {
                    QImage target(pixels + QSize(40, 40), QImage::Format_ARGB32_Premultiplied);
                    target.setDevicePixelRatio(dpr);
                    target.fill(QColor(30, 90, 160));
                    QPainter p(&target);
                    draw(p);
                    return target;
                };
                EXPECT_EQ(drawn([&](QPainter& p) { OverlayEffects::drawAtPixel(p, QPointF(10.3, 7.8), patch, pixels, covered); }),
                          drawn([&](QPainter& p) { OverlayEffects::drawAtPixel(p, QPointF(10.3, 7.8), made, covered); }))
                    << "shadow " << s.blur << " of " << card.width() << " at " << dpr << " around a hole";
            }
            for (const Ring& r : rings) {
                const auto patch = OverlayEffects::borderPatch(dpr, kRadius, r.width, r.color);
                ASSERT_TRUE(patch.fits(cardPixels));
                EXPECT_EQ(OverlayEffects::stretched(patch, cardPixels), OverlayEffects::border(card, dpr, kRadius, r.width, r.color))
                    << "ring " << r.width << " of " << card.width() << "x" << card.height() << " at " << dpr;
            }
        }
    }
    // A card smaller than the patch's own is not drawn from it; nor a ring at
    // a density whose card edges fall at changing fractions of a pixel.
    const auto patch = OverlayEffects::shadowPatch(kRadius, 10, 0.3, 1);
    EXPECT_FALSE(patch.fits(patch.image.size() - QSize(1, 0)));
    EXPECT_TRUE(OverlayEffects::borderPatch(1.25, kRadius, 1, Qt::white).isNull());
}

TEST(OverlayPictureCache, AShapeCopiedFromItsPictureIsTheShapeFilledInPlace)
{
    // Badges, strips, a circle and the pill with its edge, at places that
    // fall at several fractions of a pixel, over a backdrop that is not flat.
    using Shape = OverlayEffects::Shape;
    const QColor halfBlack(0, 0, 0, 140);
    const Shape shapes[] = {{Shape::Outline::capsule, QRectF(10.3, 7.65, 31.5, 19.2), 0, halfBlack, {}},
                            {Shape::Outline::capsule, QRectF(40.71, 30.1, 190.25, 36), 0, QColor(255, 255, 255, 36), QColor(255, 255, 255, 31)},
                            {Shape::Outline::rounded, QRectF(5.5, 60.25, 120, 40.5), 12, QColor(255, 255, 255, 20), QColor(255, 255, 255, 26)},
                            {Shape::Outline::ellipse, QRectF(150.4, 70.9, 22, 22), 0, halfBlack, {}},
                            {Shape::Outline::capsule, QRectF(0.125, 90.875, 160.5, 30), 0, QColor(255, 255, 255, 230), {}}};
    for (const qreal dpr : {1.0, 2.0}) {
        VirtualScheduler scheduler;
        OverlayPictureCache pictures(scheduler);
        int made = 0;
        // The frame with every shape filled in place, and as the cache draws them.
        const auto drawn = [&](bool fromCache) {
            QImage target(QSize(240, 130) * dpr, QImage::Format_ARGB32_Premultiplied);
            target.setDevicePixelRatio(dpr);
            QPainter p(&target);
            QLinearGradient ground(0, 0, 240, 130);
            ground.setColorAt(0, QColor(20, 60, 140));
            ground.setColorAt(1, QColor(200, 120, 40));
            p.fillRect(QRectF(0, 0, 240, 130), ground);
            p.setRenderHint(QPainter::Antialiasing);
            for (const Shape& shape : shapes) {
                if (fromCache) {
                    pictures.drawShape(p, shape);
                } else {
                    OverlayEffects::paintFill(p, shape);
                    OverlayEffects::paintEdge(p, shape);
                }
            }
            QPoint ignored;
            made = int(std::count_if(std::begin(shapes), std::end(shapes), [&](const Shape& shape) {
                return !pictures.shape(shape, p.deviceTransform(), dpr, &ignored).isNull();
            }));
            return target;
        };
        const QImage filled = drawn(false);
        // The first frame fills them and makes no picture (the look-up above asks a second time).
        EXPECT_EQ(drawn(true), filled) << "at " << dpr << "x";
        // Later frames copy the pictures, and draw the same.
        for (int frame = 0; frame < 2; ++frame) {
            EXPECT_EQ(drawn(true), filled) << "at " << dpr << "x, frame " << frame + 2;
            EXPECT_EQ(made, 5);
        }
    }
    // Under a fade, or a scale other than the density's, the fill is not copied.
    QImage target(100, 100, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&target);
    EXPECT_TRUE(OverlayEffects::shapeCopies(p, 1));
    p.setOpacity(0.4);
    EXPECT_FALSE(OverlayEffects::shapeCopies(p, 1));
    p.setOpacity(1);
    p.scale(1.015, 1.015);
    EXPECT_FALSE(OverlayEffects::shapeCopies(p, 1));
}
