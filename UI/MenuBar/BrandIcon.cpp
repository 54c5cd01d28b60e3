#include "UI/MenuBar/BrandIcon.h"

#include "Foundation/StableHash.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <algorithm>

namespace lumivast::BrandIcon {

namespace {

constexpr qreal kSize = 16.0;
constexpr qreal kSquare = 5.5;
constexpr qreal kRadius = 1.6;
constexpr qreal kLine = 1.2;
constexpr QPointF kOrigins[4] = {{1.5, 1.5}, {9, 1.5}, {1.5, 9}, {9, 9}}; // bottom-left origin

// The glyph in `color`, in its own 16-unit square.
void drawGlyph(QPainter& painter, int activeIndex, const QColor& color)
{
    for (int i = 0; i < 4; ++i) {
        // Flip the glyph's bottom-left layout into the image's top-left rows.
        const QRectF square(kOrigins[i].x(), kSize - kOrigins[i].y() - kSquare, kSquare, kSquare);
        QPainterPath path;
        path.addRoundedRect(square, kRadius, kRadius);
        if (i == activeIndex) {
            painter.fillPath(path, color);
        } else {
            QPen pen(color, kLine);
            painter.strokePath(path, pen);
        }
    }
}

} // namespace

QImage menuBarImage(int activeIndex, qreal devicePixelRatio)
{
    const int pixels = qRound(kSize * devicePixelRatio);
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    image.setDevicePixelRatio(devicePixelRatio);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    drawGlyph(painter, activeIndex, Qt::black);
    return image;
}

QImage applicationImage(int pixels)
{
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The tile fills the square but for a thin margin; the glyph takes the middle of it.
    const qreal side = pixels;
    const qreal margin = side / 32;
    const QRectF tile(margin, margin, side - 2 * margin, side - 2 * margin);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(kBrandColor));
    painter.drawRoundedRect(tile, side * 0.22, side * 0.22);
    if (pixels <= 32) {
        // Too small for the glyph's curves and thin lines: its squares on whole pixels, outlines of whole
        // pixels with their corners left out, the top left one filled.
        const int gap = pixels < 20 ? 1 : 2;
        const int line = pixels < 32 ? 1 : 2;
        const int square = (pixels * 7 / 10 - gap) / 2;
        const int left = (pixels - 2 * square - gap) / 2;
        for (int row = 0; row < 2; ++row) {
            for (int column = 0; column < 2; ++column) {
                const QRect box(left + column * (square + gap), left + row * (square + gap), square, square);
                if (row == 0 && column == 0) {
                    painter.fillRect(box.adjusted(1, 0, -1, 0), Qt::white);
                    painter.fillRect(box.adjusted(0, 1, 0, -1), Qt::white);
                } else {
                    painter.fillRect(QRect(box.left() + 1, box.top(), square - 2, line), Qt::white);
                    painter.fillRect(QRect(box.left() + 1, box.bottom() - line + 1, square - 2, line), Qt::white);
                    painter.fillRect(QRect(box.left(), box.top() + 1, line, square - 2), Qt::white);
                    painter.fillRect(QRect(box.right() - line + 1, box.top() + 1, line, square - 2), Qt::white);
                }
            }
        }
        return image;
    }
    const qreal scale = tile.width() * 0.68 / kSize;
    painter.translate(tile.center() - QPointF(kSize, kSize) * scale / 2);
    painter.scale(scale, scale);
    // The top left square filled.
    drawGlyph(painter, 2, Qt::white);
    return image;
}

namespace {

// Draws each size when it is first asked for (a window shown), not at start-up.
class ApplicationIconEngine final : public QIconEngine {
public:
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override
    {
        const int side = std::min(rect.width(), rect.height());
        painter->drawImage(QRect(rect.center() - QPoint(side, side) / 2, QSize(side, side)), applicationImage(side));
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode, QIcon::State) override
    {
        return QPixmap::fromImage(applicationImage(std::max(1, std::min(size.width(), size.height()))));
    }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        QList<QSize> sizes;
        for (const int pixels : kIconSizes)
            sizes << QSize(pixels, pixels);
        return sizes;
    }
    QIconEngine* clone() const override { return new ApplicationIconEngine; }
    QString key() const override { return QStringLiteral("lumivast-application"); }
};

} // namespace

QIcon applicationIcon()
{
    return QIcon(new ApplicationIconEngine); // the icon takes the engine
}

QColor autoColor(const Space& space)
{
    const std::uint64_t n = space.desktopNumber ? static_cast<std::uint64_t>(*space.desktopNumber)
                                                : stableHash(space.id) % 16 + 1;
    const double hue = double((n * 47) % 360) / 360.0;
    return QColor::fromHsvF(hue, 0.52, 0.7, 1.0);
}

} // namespace lumivast::BrandIcon
