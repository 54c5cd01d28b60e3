#pragma once

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QRectF>
#include <QRegion>
#include <QSize>

class QPainter;

namespace lumivast {

// The overview's picture work, each a pure function of its arguments: the
// backdrop's blur, the cards' shadows and borders (whole or as patches that
// fit any card size), the small shapes' fills, and the previews cut to a
// card's rounded outline or scaled from another size to stand in for it.
// What is kept and for how long is the picture cache's business.
namespace OverlayEffects {

QPainterPath rounded(const QRectF& rect, double radius);
QPainterPath capsule(const QRectF& rect);

// The desktop picture as the backdrop shows it: blurred and saturated, at a
// quarter of its size.
QImage blurred(const QImage& picture);

// `size` points in whole device pixels, at least one each way.
QSize devicePixels(QSize size, qreal dpr);

// A card's shadow in device pixels: its outline in black, blurred by `blur`
// pixels, `strength` its opacity; shadowMargin(blur) pixels of margin (twice
// the blur) on each side.
QImage shadow(QSize cardPixels, double radius, double blur, double strength);
int shadowMargin(double blur);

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
    int clear = 0;       // rows and columns at each side that are wholly transparent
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
void drawAtPixel(QPainter& p, const QPointF& topLeft, const QImage& image, const QRegion& covered = {});
// `image` scaled to `target`: where the painter copies pixels, to the whole
// device pixels nearest its corners, so that Qt scales it in one pass
// rather than filling a smoothed outline with it.
void drawScaled(QPainter& p, const QRectF& target, const QImage& image);
// Whether the painter only scales by `dpr`, so that pictures made at that
// density are copied pixel for pixel.
bool copiesPixels(const QPainter& p, qreal dpr);
// The patch drawn at `pixels` as drawAtPixel draws the picture made at that
// size, straight from the patch's pieces; only where the painter copies pixels.
void drawAtPixel(QPainter& p, const QPointF& topLeft, const NinePatch& patch, QSize pixels, const QRegion& covered = {});

// A small filled shape of the overview: a badge, a strip, the search pill.
struct Shape {
    enum class Outline { rounded, capsule, ellipse };
    Outline outline = Outline::rounded;
    QRectF rect;       // in points
    double radius = 0; // of a rounded rectangle's corners
    QColor fill;
    QColor edge; // a line of one point just inside the outline; none when invalid
};
// The shape's fill and its edge, drawn straight onto the painter.
void paintFill(QPainter& p, const Shape& shape);
void paintEdge(QPainter& p, const Shape& shape);
// Whether a picture of the shape, made under the painter's transform, draws
// what painting it does: where pixels are copied and nothing is faded.
bool shapeCopies(const QPainter& p, qreal dpr);
// The device pixel at which a picture of the shape under `device` starts: a
// pixel of room above and left of it for the smoothed edge.
QPoint shapeOrigin(const Shape& shape, const QTransform& device);
// The shape's fill painted alone under `device` (antialiased, as the
// overview paints), shifted by whole device pixels to start at its origin.
// Shapes that differ only by whole pixels have the same picture. Its edge is
// not in it: an edge copied with its fill beneath it blends differently.
QImage shapePicture(const Shape& shape, const QTransform& device, qreal dpr);

// The pixels of a card `pixels` in size, its corners rounded by `radius`
// pixels, that lie wholly inside its outline, a pixel clear of it: where a
// border ring no wider than the radius draws nothing.
QRect insideCorners(QSize pixels, double radius);

// `image`, which covers the card in device pixels, centred on the card and cut
// to its rounded outline.
QImage cutToCard(QImage image, QSize cardSize, qreal dpr, double radius);

} // namespace OverlayEffects

} // namespace lumivast
