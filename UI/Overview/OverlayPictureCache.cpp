#include "UI/Overview/OverlayPictureCache.h"

#include "Core/Previews/ThumbnailService.h"
#include "UI/Overview/OverlayEffects.h"
#include "UI/Symbols/SymbolCatalogue.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace lumivast {

namespace {

// Two sizes per tile: a search that narrows the grid and the erasing that
// widens it again switch between two tile sizes, and neither decodes anew.
constexpr std::size_t kSizesPerTile = 2;
constexpr std::size_t kShadows = 64;
constexpr std::size_t kBorders = 256;
constexpr std::size_t kSymbols = 512;
constexpr std::size_t kShapes = 512;

int hundredths(double value)
{
    return int(std::lround(value * 100));
}

} // namespace

OverlayPictureCache::Source OverlayPictureCache::Source::of(const OverlayTile& tile, const ThumbnailService& thumbnails)
{
    Source source;
    const std::optional<PreviewImage> picture = thumbnails.picture(tile.space);
    if (!picture || picture->isNull())
        return source;
    source.preview = picture;
    if (picture->data().isEmpty())
        source.image = picture->image();
    source.size = picture->size();
    return source;
}

// An entry holds the data it was made from, so a changed preview never passes for the old one.
bool OverlayPictureCache::Held::madeFrom(const Source& source) const
{
    const QByteArray bytes = source.data();
    const bool same = bytes.isEmpty() ? (data.isEmpty() && !source.image.isNull() && decoded.cacheKey() == source.image.cacheKey())
                                      : data.constData() == bytes.constData();
    return same && sourceSize == source.size && !card.isNull();
}

OverlayPictureCache::Held* OverlayPictureCache::find(const QString& id, const Source& source, QSize cardSize, qreal dpr,
                                                     double radius)
{
    const auto tile = m_cards.find(id);
    if (tile == m_cards.end())
        return nullptr;
    std::vector<Held>& sizes = tile->second;
    const auto it = std::find_if(sizes.begin(), sizes.end(), [&](const Held& c) {
        return c.cardSize == cardSize && c.dpr == dpr && c.radius == radius && c.madeFrom(source);
    });
    if (it == sizes.end())
        return nullptr;
    // The entry found becomes the most recently used.
    std::rotate(sizes.begin(), it, it + 1);
    return &sizes.front();
}

bool OverlayPictureCache::holds(const QString& id, const Source& source, QSize cardSize, qreal dpr, double radius)
{
    return find(id, source, cardSize, dpr, radius) != nullptr;
}

void OverlayPictureCache::keep(const QString& id, Held held)
{
    // It replaces the entry of its size or, with none, the one used longest ago.
    std::vector<Held>& sizes = m_cards[id];
    std::erase_if(sizes, [&](const Held& c) { return c.cardSize == held.cardSize; });
    if (sizes.size() >= kSizesPerTile)
        sizes.pop_back();
    sizes.insert(sizes.begin(), std::move(held));
}

OverlayPictureCache::OverlayPictureCache(Scheduler& scheduler) : m_life(scheduler) {}

OverlayPictureCache::Held OverlayPictureCache::cut(const Source& source, QSize cardSize, qreal dpr, double radius)
{
    const QSize pixels = OverlayEffects::devicePixels(cardSize, dpr);
    const QSize cover = source.size.scaled(pixels, Qt::KeepAspectRatioByExpanding).expandedTo(QSize(1, 1));
    const QByteArray data = source.data();
    QImage image = !data.isEmpty() ? source.preview->image(cover) : source.image;
    if (image.isNull())
        return {}; // data that no longer decodes
    if (image.size() != cover)
        image = image.scaled(cover, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const bool opaque = !image.hasAlphaChannel();
    QImage card = OverlayEffects::cutToCard(std::move(image), cardSize, dpr, radius);
    return Held{data, data.isEmpty() ? source.image : QImage(), source.size, cardSize, dpr, radius, std::move(card), opaque};
}

QImage OverlayPictureCache::make(const QString& id, const Source& source, QSize cardSize, qreal dpr, double radius)
{
    Held held = cut(source, cardSize, dpr, radius);
    if (held.card.isNull())
        return {};
    ++m_made;
    QImage card = held.card;
    keep(id, std::move(held));
    return card;
}

void OverlayPictureCache::makeAside(const QString& id, const Source& source, QSize cardSize, qreal dpr, double radius,
                                    std::function<void()> made)
{
    const auto handOver = m_life.wrap([this, id, made = std::move(made)](const Held& held) {
        if (!held.card.isNull()) {
            ++m_made;
            keep(id, held);
        }
        made();
    });
    auto work = [source, cardSize, dpr, radius, handOver] { handOver(cut(source, cardSize, dpr, radius)); };
    if (m_worker)
        m_worker(std::move(work));
    else
        m_queue.async(std::move(work));
}

OverlayPictureCache::Card OverlayPictureCache::card(const QString& id, const Source& source, QSize cardSize, qreal dpr,
                                                    double radius, Need need)
{
    if (source.isNull())
        return {};
    if (const Held* held = find(id, source, cardSize, dpr, radius))
        return Card{held->card, false, held->opaque};
    if (need != Need::exact) {
        // The same picture held at another size stands in, scaled by the
        // painter: scaling it here would hold up the frame for every tile.
        const auto tile = m_cards.find(id);
        if (tile != m_cards.end()) {
            for (const Held& c : tile->second) {
                if (c.dpr == dpr && c.radius == radius && c.madeFrom(source))
                    return Card{c.card, true, c.opaque};
            }
        }
        if (need == Need::quick)
            return Card{QImage(), true};
    }
    make(id, source, cardSize, dpr, radius);
    if (const Held* held = find(id, source, cardSize, dpr, radius))
        return Card{held->card, false, held->opaque};
    return {};
}

void OverlayPictureCache::keepOnly(const std::set<QString>& ids)
{
    std::erase_if(m_cards, [&ids](const auto& entry) { return !ids.contains(entry.first); });
}

QImage OverlayPictureCache::shadow(QSize cardSize, double blur, double strength, qreal dpr, double radius)
{
    const auto key = std::make_tuple(cardSize.width(), cardSize.height(), int(blur), hundredths(dpr), hundredths(radius),
                                     int(std::lround(strength * 1000)));
    auto it = m_shadows.find(key);
    if (it == m_shadows.end()) {
        if (m_shadows.size() > kShadows)
            m_shadows.clear();
        const QSize cardPixels = OverlayEffects::devicePixels(cardSize, dpr);
        const int margin = OverlayEffects::shadowMargin(blur * dpr);
        const QSize pixels = cardPixels + QSize(2 * margin, 2 * margin);
        // Put together from the patch where it fits: no blur at a new size.
        const OverlayEffects::NinePatch patch = shadowPatch(blur, strength, dpr, radius);
        QImage image = patch.fits(pixels) ? OverlayEffects::stretched(patch, pixels)
                                          : OverlayEffects::shadow(cardPixels, radius * dpr, blur * dpr, strength);
        image.setDevicePixelRatio(dpr);
        it = m_shadows.emplace(key, std::move(image)).first;
    }
    return it->second;
}

QImage OverlayPictureCache::border(QSize cardSize, double lineWidth, const QColor& color, qreal dpr, double radius)
{
    const auto key = std::make_tuple(cardSize.width(), cardSize.height(), hundredths(lineWidth), color.rgba(), hundredths(dpr),
                                     hundredths(radius));
    auto it = m_borders.find(key);
    if (it == m_borders.end()) {
        if (m_borders.size() > kBorders)
            m_borders.clear();
        const QSize pixels = OverlayEffects::devicePixels(cardSize, dpr);
        const OverlayEffects::NinePatch patch = borderPatch(lineWidth, color, dpr, radius);
        it = m_borders
                 .emplace(key, patch.fits(pixels) ? OverlayEffects::stretched(patch, pixels)
                                                  : OverlayEffects::border(cardSize, dpr, radius, lineWidth, color))
                 .first;
    }
    return it->second;
}

OverlayEffects::NinePatch OverlayPictureCache::shadowPatch(double blur, double strength, qreal dpr, double radius)
{
    const auto key = std::make_tuple(int(blur), hundredths(dpr), hundredths(radius), int(std::lround(strength * 1000)));
    auto it = m_shadowPatches.find(key);
    if (it == m_shadowPatches.end()) {
        if (m_shadowPatches.size() > kShadows)
            m_shadowPatches.clear();
        it = m_shadowPatches.emplace(key, OverlayEffects::shadowPatch(radius * dpr, blur * dpr, strength, dpr)).first;
    }
    return it->second;
}

OverlayEffects::NinePatch OverlayPictureCache::borderPatch(double lineWidth, const QColor& color, qreal dpr, double radius)
{
    const auto key = std::make_tuple(hundredths(lineWidth), color.rgba(), hundredths(dpr), hundredths(radius));
    auto it = m_borderPatches.find(key);
    if (it == m_borderPatches.end()) {
        if (m_borderPatches.size() > kBorders)
            m_borderPatches.clear();
        it = m_borderPatches.emplace(key, OverlayEffects::borderPatch(dpr, radius, lineWidth, color)).first;
    }
    return it->second;
}

QImage OverlayPictureCache::shape(const OverlayEffects::Shape& shape, const QTransform& device, qreal dpr, QPoint* topLeft)
{
    // Shapes that differ only by whole pixels share a picture.
    *topLeft = OverlayEffects::shapeOrigin(shape, device);
    const QPointF within = device.map(shape.rect.topLeft()) - QPointF(*topLeft);
    const ShapeKey key{int(shape.outline), shape.rect.width(), shape.rect.height(), shape.radius, shape.fill.rgba64(),
                       within.x(), within.y(), device.m11(), device.m22()};
    // A shape seen the first time is not made: where the layout changes,
    // most never come back, and making one costs more than filling it.
    const auto it = m_shapes.find(key);
    if (it == m_shapes.end()) {
        if (m_shapes.size() > kShapes)
            m_shapes.clear();
        m_shapes.emplace(key, QImage());
        return {};
    }
    if (it->second.isNull())
        it->second = OverlayEffects::shapePicture(shape, device, dpr);
    return it->second;
}

void OverlayPictureCache::drawShape(QPainter& p, const OverlayEffects::Shape& what, bool held)
{
    // Filling a path sends its rows to Qt's helper threads and waits for
    // them, which for a badge costs more than the filling: a copy does not.
    const qreal dpr = p.device() ? p.device()->devicePixelRatio() : 1;
    QImage picture;
    QPoint topLeft;
    if (held && OverlayEffects::shapeCopies(p, dpr))
        picture = shape(what, p.deviceTransform(), dpr, &topLeft);
    if (picture.isNull())
        OverlayEffects::paintFill(p, what);
    else
        OverlayEffects::drawAtPixel(p, p.deviceTransform().inverted().map(QPointF(topLeft)), picture);
    OverlayEffects::paintEdge(p, what);
}

QPixmap OverlayPictureCache::symbol(const QString& name, double side, const QColor& color)
{
    // One per name, size and colour is enough.
    const int px = std::max(1, int(std::lround(side)));
    const auto key = std::make_tuple(name, px, color.rgba());
    if (const auto it = m_symbols.find(key); it != m_symbols.end())
        return it->second;
    QPixmap pixmap = SymbolCatalogue::image(name, px, color);
    if (m_symbols.size() > kSymbols)
        m_symbols.clear();
    m_symbols.emplace(key, pixmap);
    return pixmap;
}

QImage OverlayPictureCache::takeBuffer(Buffer which, QSize pixels, QImage::Format format)
{
    QImage& spare = which == Buffer::backdrop ? m_spareBackdrop : m_spareLayer;
    QImage buffer = spare.size() == pixels && spare.format() == format ? std::move(spare) : QImage(pixels, format);
    spare = QImage();
    return buffer;
}

void OverlayPictureCache::keepBuffer(Buffer which, QImage buffer)
{
    (which == Buffer::backdrop ? m_spareBackdrop : m_spareLayer) = std::move(buffer);
}

} // namespace lumivast
