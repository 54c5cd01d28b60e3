#pragma once

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QRectF>
#include <QSize>

class QPainter;

namespace lumivast {

// The overview's picture work, each a pure function of its arguments: the
// backdrop's blur, the cards' shadows and borders, and the previews cut to a
// card's rounded outline or scaled from another size to stand in for it.
// What is kept and for how long is the picture cache's business.
namespace OverlayEffects {

QPainterPath rounded(const QRectF& rect, double radius);
QPainterPath capsule(const QRectF& rect);

// The desktop picture as the backdrop shows it: blurred and saturated, at a
// quarter of its size.
QImage blurred(const QImage& picture);

// A card's shadow in device pixels: its outline in black, blurred by `blur`
// pixels, `strength` its opacity; as many pixels of margin as twice the blur
// on each side.
QImage shadow(QSize cardPixels, double radius, double blur, double strength);

// A card's border ring, wholly inside the card's edge.
QImage border(QSize cardSize, qreal dpr, double radius, double lineWidth, const QColor& color);

// A picture that fits a card of any size from a certain one up: made once
// for a small card, its corners are kept and the row and column between them
// repeat along the card's edges. A card's shadow and border ring differ from
// one card size to another only in how long their straight edges are, so a
// new size needs no new blur and no new stroke.
struct NinePatch {
    QImage image;       // for the smallest card it serves, in device pixels (its pixel density set)
    int corner = 0;     // pixels from each side that are drawn as they are
    bool hollow = false; // nothing in the middle (a ring)
    bool isNull() const { return image.isNull(); }
    // Whether it draws a picture `pixels` in size exactly.
    bool fits(QSize pixels) const;
};
// `shadow()` as a patch (in device pixels, drawn at `dpr`), for cards at least as large as its own.
NinePatch shadowPatch(double radius, double blur, double strength, qreal dpr);
// `border()` as a patch; none at a pixel density that is not whole (the ring's
// far edges then fall at another fraction of a pixel for each card size).
NinePatch borderPatch(qreal dpr, double radius, double lineWidth, const QColor& color);
// The patch made at `pixels` (which it fits), as the picture made for that size would be.
QImage stretched(const NinePatch& patch, QSize pixels);

// Draws `image`, made at the device's pixel density, with its top-left corner
// at `topLeft`. Where the painter only scales by that density, the corner goes
// to the nearest whole device pixel and the pixels are copied as they are;
// under any other transform (a hover, the opening) the image is resampled.
// Copied, it leaves out `covered` (in the image's pixels): what an opaque
// picture drawn next hides.
void drawAtPixel(QPainter& p, const QPointF& topLeft, const QImage& image, const QRect& covered = {});
// Whether the painter only scales by `dpr`, so that pictures made at that
// density are copied pixel for pixel.
bool copiesPixels(const QPainter& p, qreal dpr);
// The patch drawn at `pixels` as drawAtPixel draws the picture made at that
// size, straight from the patch's pieces; only where the painter copies pixels.
void drawAtPixel(QPainter& p, const QPointF& topLeft, const NinePatch& patch, QSize pixels, const QRect& covered = {});

// The pixels of a card `pixels` in size, its corners rounded by `radius`
// pixels, that lie wholly inside its outline, a pixel clear of it: where a
// border ring no wider than the radius draws nothing.
QRect insideCorners(QSize pixels, double radius);

// `image`, which covers the card in device pixels, centred on the card and cut
// to its rounded outline.
QImage cutToCard(QImage image, QSize cardSize, qreal dpr, double radius);

} // namespace OverlayEffects

} // namespace lumivast
