#pragma once

#include "Core/Overview/OverlayViewModel.h"
#include "Core/Previews/PreviewImage.h"
#include "Foundation/Lifetime.h"
#include "Foundation/SerialQueue.h"
#include "UI/Overview/OverlayEffects.h"

#include <QColor>
#include <QImage>
#include <QPixmap>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <tuple>
#include <vector>

namespace lumivast {

class ThumbnailService;

// What the overview draws from, kept from one opening to the next: the tiles'
// previews cut to their cards (decoding sixteen previews at every opening
// would cost more than the rest of it), the cards' shadows and borders, the
// symbols, and the screen-sized buffers the last opening drew into. Owned by
// the overview's controller and lent to each of its views. Everything is
// handed out by value (an image shares its data): a later miss that drops
// entries never takes a picture from a caller still drawing it. Main thread
// only; pictures made aside are decoded and cut on a worker thread of its own
// and kept once handed back to the main thread.
class OverlayPictureCache {
public:
    explicit OverlayPictureCache(Scheduler& scheduler);
    OverlayPictureCache(const OverlayPictureCache&) = delete;
    OverlayPictureCache& operator=(const OverlayPictureCache&) = delete;

    // What a tile's picture is made from: a preview's compressed data, or a
    // picture held decoded (demo pictures, previews that could not be compressed).
    struct Source {
        std::optional<PreviewImage> preview;
        QImage image;
        QSize size;

        static Source of(const OverlayTile& tile, const ThumbnailService& thumbnails);
        bool isNull() const { return size.isEmpty(); }
        QByteArray data() const { return preview ? preview->data() : QByteArray(); }
    };

    // A tile's card at `cardSize` points: the preview cut to the card's rounded outline, in device pixels.
    struct Card {
        QImage image;         // null when there is none to draw yet or the source no longer decodes: the placeholder is drawn
        bool standIn = false; // another size (or none) until the picture is made at this one
        bool opaque = false;  // nothing shows through it inside its rounded outline
    };
    // What a frame may draw when the card is not held at its size.
    enum class Need {
        exact,   // made now
        standIn, // the same picture held at another size, for the painter to scale; else made now
        quick,   // that stand-in, or none (the placeholder): nothing is decoded or scaled before the frame
    };
    // The card held at that size; else as `need` says. A stand-in (or none) is
    // marked: the caller has the picture made at its size later.
    Card card(const QString& id, const Source& source, QSize cardSize, qreal dpr, double radius, Need need);
    // Whether the picture is held at that size, made from that source.
    bool holds(const QString& id, const Source& source, QSize cardSize, qreal dpr, double radius);
    // Decodes the picture straight at the card's size and keeps it in place of any stand-in.
    QImage make(const QString& id, const Source& source, QSize cardSize, qreal dpr, double radius);
    // The same away from the main thread, so that a key typed meanwhile is
    // not held up: the picture is kept, and `made` runs, on the main thread
    // once it is done (never after the cache is gone).
    void makeAside(const QString& id, const Source& source, QSize cardSize, qreal dpr, double radius,
                   std::function<void()> made);
    // Where pictures made aside are made: a worker thread of the cache's own,
    // started with the first, unless replaced (a test runs them when it likes).
    using Worker = std::function<void(std::function<void()>)>;
    void setWorker(Worker worker) { m_worker = std::move(worker); }
    // How many previews have been decoded and cut to a card so far.
    int made() const { return m_made; }
    // Drops the pictures of tiles not among `ids` (Spaces that are gone).
    void keepOnly(const std::set<QString>& ids);

    // A card's shadow and border ring; they depend on nothing but their size and look.
    QImage shadow(QSize cardSize, double blur, double strength, qreal dpr, double radius);
    QImage border(QSize cardSize, double lineWidth, const QColor& color, qreal dpr, double radius);
    // The same as patches that fit every card size from a small one up: a
    // frame at a new card size draws them at once, with nothing to make.
    OverlayEffects::NinePatch shadowPatch(double blur, double strength, qreal dpr, double radius);
    OverlayEffects::NinePatch borderPatch(double lineWidth, const QColor& color, qreal dpr, double radius);
    // A small shape's fill drawn at its size, colour and place within a device
    // pixel (OverlayEffects::shapePicture), the second time it is asked for; a
    // null image the first time. `topLeft` gets the device pixel it goes to.
    QImage shape(const OverlayEffects::Shape& shape, const QTransform& device, qreal dpr, QPoint* topLeft);
    // Draws the shape, its fill copied from that picture where that draws
    // what filling it would (see OverlayEffects::shapeCopies); filled anew
    // otherwise, the first time, and where `held` is false (a shape in motion).
    void drawShape(QPainter& p, const OverlayEffects::Shape& what, bool held = true);
    // A symbol drawn from its vector file, `side` pixels square.
    QPixmap symbol(const QString& name, double side, const QColor& color);

    // The screen-sized drawing buffers of the last opening: a fresh one costs
    // its whole size in page faults before the first frame.
    enum class Buffer { backdrop, layer };
    // The kept buffer if it has that size and format, else a new one; nothing is kept after.
    QImage takeBuffer(Buffer which, QSize pixels, QImage::Format format);
    void keepBuffer(Buffer which, QImage buffer);

private:
    struct Held {
        QByteArray data;
        QImage decoded; // the source when the preview is held decoded
        QSize sourceSize;
        QSize cardSize;
        qreal dpr = 0;
        double radius = 0;
        QImage card;
        bool opaque = false;
        bool madeFrom(const Source& source) const;
    };
    Held* find(const QString& id, const Source& source, QSize cardSize, qreal dpr, double radius);
    void keep(const QString& id, Held held);
    // Decodes and cuts a card; safe on any thread. Null when the data no longer decodes.
    static Held cut(const Source& source, QSize cardSize, qreal dpr, double radius);

    // Most recently used first, at most two sizes a tile.
    std::map<QString, std::vector<Held>> m_cards;
    int m_made = 0;
    std::map<std::tuple<int, int, int, int, int, int>, QImage> m_shadows;
    std::map<std::tuple<int, int, int, QRgb, int, int>, QImage> m_borders;
    std::map<std::tuple<int, int, int, int>, OverlayEffects::NinePatch> m_shadowPatches;
    std::map<std::tuple<int, QRgb, int, int>, OverlayEffects::NinePatch> m_borderPatches;
    std::map<std::tuple<QString, int, QRgb>, QPixmap> m_symbols;
    using ShapeKey = std::tuple<int, double, double, double, quint64, double, double, double, double>;
    std::map<ShapeKey, QImage> m_shapes;
    QImage m_spareBackdrop;
    QImage m_spareLayer;
    Worker m_worker;
    Lifetime m_life;
    SerialQueue m_queue{QStringLiteral("lumivast.overview-pictures")}; // last: its end waits for the picture in hand
};

} // namespace lumivast
