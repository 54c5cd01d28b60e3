#include "UI/Overview/OverlayEffects.h"

#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace lumivast::OverlayEffects {

namespace {

constexpr double kBlurRadius = 36;
constexpr double kSaturation = 1.2;

// Three box passes come close to a Gaussian; `radius` is about two standard deviations.
void boxBlur(QImage& image, int radius)
{
    if (radius < 1 || image.isNull())
        return;
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int w = image.width();
    const int h = image.height();
    std::vector<QRgb> line(std::size_t(std::max(w, h)));
    const auto pass = [&](QRgb* base, int count, int stride) {
        for (int i = 0; i < count; ++i)
            line[std::size_t(i)] = base[i * stride];
        int sum[4] = {0, 0, 0, 0};
        const auto add = [&sum](QRgb c, int sign) {
            sum[0] += sign * qAlpha(c);
            sum[1] += sign * qRed(c);
            sum[2] += sign * qGreen(c);
            sum[3] += sign * qBlue(c);
        };
        // Edges repeat their last pixel: the picture stays opaque to its border.
        const auto at = [&](int i) { return line[std::size_t(std::clamp(i, 0, count - 1))]; };
        for (int i = -radius; i <= radius; ++i)
            add(at(i), 1);
        const int span = 2 * radius + 1;
        for (int i = 0; i < count; ++i) {
            base[i * stride] = qRgba(sum[1] / span, sum[2] / span, sum[3] / span, sum[0] / span);
            add(at(i + radius + 1), 1);
            add(at(i - radius), -1);
        }
    };
    for (int round = 0; round < 3; ++round) {
        for (int y = 0; y < h; ++y)
            pass(reinterpret_cast<QRgb*>(image.scanLine(y)), w, 1);
        auto* bits = reinterpret_cast<QRgb*>(image.bits());
        const int stride = int(image.bytesPerLine() / 4);
        for (int x = 0; x < w; ++x)
            pass(bits + x, h, stride);
    }
}

// A transparent canvas for a card, in device pixels.
QImage cardCanvas(QSize cardSize, qreal dpr)
{
    QImage card(devicePixels(cardSize, dpr), QImage::Format_ARGB32_Premultiplied);
    card.setDevicePixelRatio(dpr);
    card.fill(Qt::transparent);
    return card;
}

} // namespace

QPainterPath rounded(const QRectF& rect, double radius)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

QPainterPath capsule(const QRectF& rect)
{
    return rounded(rect, rect.height() / 2);
}

QImage blurred(const QImage& picture)
{
    if (picture.isNull())
        return {};
    // Blurring a quarter-size copy looks the same and costs a sixteenth.
    constexpr int kReduction = 4;
    QImage small = picture.scaled(std::max(1, picture.width() / kReduction), std::max(1, picture.height() / kReduction),
                                  Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                       .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    boxBlur(small, int(std::lround(kBlurRadius / kReduction / 2)));
    for (int y = 0; y < small.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(small.scanLine(y));
        for (int x = 0; x < small.width(); ++x) {
            const QRgb c = row[x];
            // Saturation about the pixel's luminance.
            const double lum = 0.2126 * qRed(c) + 0.7152 * qGreen(c) + 0.0722 * qBlue(c);
            const auto sat = [lum](int v) { return std::clamp(int(std::lround(lum + (v - lum) * kSaturation)), 0, 255); };
            row[x] = qRgba(sat(qRed(c)), sat(qGreen(c)), sat(qBlue(c)), 255);
        }
    }
    return small;
}

QSize devicePixels(QSize size, qreal dpr)
{
    return QSize(std::max(1, int(std::lround(size.width() * dpr))), std::max(1, int(std::lround(size.height() * dpr))));
}

int shadowMargin(double blur)
{
    return int(std::ceil(blur * 2));
}

QImage shadow(QSize cardPixels, double radius, double blur, double strength)
{
    const int margin = shadowMargin(blur);
    QImage image(cardPixels + QSize(2 * margin, 2 * margin), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillPath(rounded(QRectF(margin, margin, cardPixels.width(), cardPixels.height()), radius), Qt::black);
    }
    boxBlur(image, std::max(1, int(std::lround(blur / 2))));
    if (strength < 1) {
        // Made with its strength, it is drawn without a second pass for the opacity.
        QPainter p(&image);
        p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        QColor mask(Qt::black);
        mask.setAlphaF(float(std::clamp(strength, 0.0, 1.0)));
        p.fillRect(image.rect(), mask);
    }
    return image;
}

QImage border(QSize cardSize, qreal dpr, double radius, double lineWidth, const QColor& color)
{
    QImage ring = cardCanvas(cardSize, dpr);
    QPainter p(&ring);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(color, lineWidth));
    p.setBrush(Qt::NoBrush);
    const double inset = lineWidth / 2;
    const QRectF area(QPointF(0, 0), QSizeF(cardSize));
    p.drawPath(rounded(area.adjusted(inset, inset, -inset, -inset), std::max(0.0, radius - inset)));
    p.end();
    return ring;
}

bool copiesPixels(const QPainter& p, qreal dpr)
{
    const QTransform& device = p.deviceTransform();
    return device.type() <= QTransform::TxScale && qFuzzyCompare(device.m11(), dpr) && qFuzzyCompare(device.m22(), dpr);
}

namespace {

// The whole device pixel nearest to `topLeft`, in points.
QPointF atWholePixel(const QPainter& p, const QPointF& topLeft)
{
    const QTransform& device = p.deviceTransform();
    const QPointF at = device.map(topLeft);
    return device.inverted().map(QPointF(std::round(at.x()), std::round(at.y())));
}

// The rectangles of `area` that `covered` leaves.
std::vector<QRect> around(const QRect& area, const QRegion& covered)
{
    if (!covered.intersects(area))
        return {area};
    const QRegion left = QRegion(area).subtracted(covered);
    return std::vector<QRect>(left.begin(), left.end());
}

// The nine pieces of a patch drawn at `pixels`: where each lies in the
// picture of that size, and what of the patch it shows there (a row or column
// of one pixel is repeated across its length).
struct Piece {
    QRect to;
    QRect from;
};
std::vector<Piece> pieces(const NinePatch& patch, QSize pixels)
{
    const int c = patch.corner;
    const QSize own = patch.image.size();
    // Along one axis: the near corner, the repeated middle, the far corner.
    const auto spans = [c](int size, int ownSize) {
        return std::array<std::pair<std::pair<int, int>, std::pair<int, int>>, 3>{
            {{{0, c}, {0, c}}, {{c, size - 2 * c}, {c, 1}}, {{size - c, c}, {ownSize - c, c}}}};
    };
    const auto xs = spans(pixels.width(), own.width());
    const auto ys = spans(pixels.height(), own.height());
    std::vector<Piece> out;
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 3; ++i) {
            if (patch.hollow && i == 1 && j == 1)
                continue;
            const QRect to(xs[i].first.first, ys[j].first.first, xs[i].first.second, ys[j].first.second);
            const QRect from(xs[i].second.first, ys[j].second.first, xs[i].second.second, ys[j].second.second);
            if (!to.isEmpty())
                out.push_back({to, from});
        }
    }
    return out;
}

} // namespace

void drawAtPixel(QPainter& p, const QPointF& topLeft, const QImage& image, const QRegion& covered)
{
    const qreal dpr = image.devicePixelRatio();
    if (!copiesPixels(p, dpr)) {
        p.drawImage(QRectF(topLeft, QSizeF(image.size()) / dpr), image);
        return;
    }
    // Resampling a picture of the right size at a fraction of a pixel costs
    // three times a copy and only softens it.
    const QPointF whole = atWholePixel(p, topLeft);
    const bool smooth = p.testRenderHint(QPainter::SmoothPixmapTransform);
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    for (const QRect& band : around(image.rect(), covered))
        p.drawImage(whole + QPointF(band.topLeft()) / dpr, image, band);
    p.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
}

void drawScaled(QPainter& p, const QRectF& target, const QImage& image)
{
    if (!copiesPixels(p, image.devicePixelRatio())) {
        p.drawImage(target, image);
        return;
    }
    const QTransform& device = p.deviceTransform();
    const QPointF from = device.map(target.topLeft());
    const QPointF to = device.map(target.bottomRight());
    const QRectF whole = device.inverted().mapRect(QRectF(QPointF(std::round(from.x()), std::round(from.y())),
                                                          QPointF(std::round(to.x()), std::round(to.y()))));
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.drawImage(whole, image);
    p.restore();
}

bool NinePatch::fits(QSize pixels) const
{
    return !isNull() && pixels.width() >= image.width() && pixels.height() >= image.height();
}

void drawAtPixel(QPainter& p, const QPointF& topLeft, const NinePatch& patch, QSize pixels, const QRegion& covered)
{
    const qreal dpr = patch.image.devicePixelRatio();
    const QPointF whole = atWholePixel(p, topLeft);
    // Whole pixels, neither smoothed nor antialiased: the repeated rows and
    // columns are stretched in one pass, not filled as outlines.
    const QPainter::RenderHints hints = p.renderHints();
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    p.setRenderHint(QPainter::Antialiasing, false);
    // The wholly transparent rows and columns at the sides are left out too.
    const QRect all(QPoint(0, 0), pixels);
    const QRegion skipped = covered + QRegion(all).subtracted(all.adjusted(patch.clear, patch.clear, -patch.clear, -patch.clear));
    for (const Piece& piece : pieces(patch, pixels)) {
        for (const QRect& part : around(piece.to, skipped)) {
            // The part's place in the patch: offset as in the piece, or the one row or column repeated.
            const QPoint offset = part.topLeft() - piece.to.topLeft();
            const QRect from(piece.from.width() == piece.to.width() ? piece.from.left() + offset.x() : piece.from.left(),
                             piece.from.height() == piece.to.height() ? piece.from.top() + offset.y() : piece.from.top(),
                             piece.from.width() == piece.to.width() ? part.width() : 1,
                             piece.from.height() == piece.to.height() ? part.height() : 1);
            const QPointF at = whole + QPointF(part.topLeft()) / dpr;
            if (from.size() == part.size())
                p.drawImage(at, patch.image, from);
            else
                p.drawImage(QRectF(at, QSizeF(part.size()) / dpr), patch.image, QRectF(from));
        }
    }
    p.setRenderHints(hints);
}

NinePatch shadowPatch(double radius, double blur, double strength, qreal dpr)
{
    // The blur reaches three box radii from the outline: beyond that from a
    // corner's rounding, a row or column is the same along the whole edge.
    const int spread = 3 * std::max(1, int(std::lround(blur / 2)));
    const int inside = int(std::ceil(radius)) + spread + 2;
    const int margin = shadowMargin(blur);
    const int side = 2 * inside + 1;
    QImage image = shadow(QSize(side, side), radius, blur, strength);
    image.setDevicePixelRatio(dpr);
    // The margin is wider than the blur reaches: its outer rows stay clear.
    int clear = 0;
    const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(side / 2 + margin));
    while (clear < margin && qAlpha(row[clear]) == 0 && qAlpha(row[image.width() - 1 - clear]) == 0)
        ++clear;
    const auto columnClear = [&](int y) { return qAlpha(reinterpret_cast<const QRgb*>(image.constScanLine(y))[side / 2 + margin]) == 0; };
    while (clear > 0 && !(columnClear(clear - 1) && columnClear(image.height() - clear)))
        --clear;
    return NinePatch{std::move(image), margin + inside, false, clear};
}

NinePatch borderPatch(qreal dpr, double radius, double lineWidth, const QColor& color)
{
    if (dpr != std::round(dpr))
        return {};
    const int inside = int(std::ceil(std::max(radius, lineWidth))) + 2; // points
    const int side = 2 * inside + 1;
    return NinePatch{border(QSize(side, side), dpr, radius, lineWidth, color), int(std::lround(inside * dpr)), true};
}

QImage stretched(const NinePatch& patch, QSize pixels)
{
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    image.setDevicePixelRatio(patch.image.devicePixelRatio());
    QPainter p(&image);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    drawAtPixel(p, QPointF(0, 0), patch, pixels);
    p.end();
    return image;
}

namespace {

QPainterPath outlineOf(const Shape& shape, const QRectF& rect)
{
    switch (shape.outline) {
    case Shape::Outline::rounded:
        return rounded(rect, shape.radius);
    case Shape::Outline::capsule:
        return capsule(rect);
    case Shape::Outline::ellipse:
        break;
    }
    QPainterPath path;
    path.addEllipse(rect);
    return path;
}

} // namespace

void paintFill(QPainter& p, const Shape& shape)
{
    p.fillPath(outlineOf(shape, shape.rect), shape.fill);
}

void paintEdge(QPainter& p, const Shape& shape)
{
    if (!shape.edge.isValid())
        return;
    p.save();
    p.setPen(QPen(shape.edge, 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(outlineOf(shape, shape.rect.adjusted(0.5, 0.5, -0.5, -0.5)));
    p.restore();
}

bool shapeCopies(const QPainter& p, qreal dpr)
{
    return p.opacity() >= 1.0 && copiesPixels(p, dpr);
}

QPoint shapeOrigin(const Shape& shape, const QTransform& device)
{
    const QPointF at = device.map(shape.rect.topLeft());
    return QPoint(int(std::floor(at.x())) - 1, int(std::floor(at.y())) - 1);
}

QImage shapePicture(const Shape& shape, const QTransform& device, qreal dpr)
{
    const QPointF at = device.map(shape.rect.topLeft());
    const QPoint origin = shapeOrigin(shape, device);
    const QSizeF extent = device.mapRect(shape.rect).size();
    const QSize pixels(int(std::ceil(at.x() - origin.x() + extent.width())) + 1,
                       int(std::ceil(at.y() - origin.y() + extent.height())) + 1);
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setTransform(device * QTransform::fromTranslate(-origin.x(), -origin.y()));
        paintFill(p, shape);
    }
    image.setDevicePixelRatio(dpr);
    return image;
}

QRect insideCorners(QSize pixels, double radius)
{
    const int inset = int(std::ceil(radius)) + 1;
    return QRect(QPoint(0, 0), pixels).adjusted(inset, inset, -inset, -inset);
}

QImage cutToCard(QImage image, QSize cardSize, qreal dpr, double radius)
{
    // Cut once: a clip path per card and frame costs more than the drawing itself.
    QImage card = cardCanvas(cardSize, dpr);
    image.setDevicePixelRatio(dpr);
    QPainter p(&card);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF area(QPointF(0, 0), QSizeF(cardSize));
    p.setClipPath(rounded(area, radius));
    const QSizeF shown = QSizeF(image.size()) / dpr;
    p.drawImage(QRectF(area.center().x() - shown.width() / 2, area.center().y() - shown.height() / 2, shown.width(), shown.height()),
                image);
    p.end();
    return card;
}

} // namespace lumivast::OverlayEffects
