#include "UI/MenuBar/BrandIcon.h"

#include "Foundation/StableHash.h"

#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPlatformSurfaceEvent>
#include <QWidget>

#include <algorithm>
#include <map>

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

// Draws each size when it is first asked for (a window shown), not at start-up, and keeps it: every window made
// asks again for every size.
class ApplicationIconEngine final : public QIconEngine {
public:
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override
    {
        const int side = std::min(rect.width(), rect.height());
        painter->drawPixmap(QRect(rect.center() - QPoint(side, side) / 2, QSize(side, side)), drawn(side));
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode, QIcon::State) override
    {
        return drawn(std::min(size.width(), size.height()));
    }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        QList<QSize> sizes;
        for (const int pixels : kIconSizes)
            sizes << QSize(pixels, pixels);
        return sizes;
    }
    QIconEngine* clone() const override { return new ApplicationIconEngine(*this); }
    QString key() const override { return QStringLiteral("lumivast-application"); }

private:
    QPixmap drawn(int pixels)
    {
        pixels = std::max(1, pixels);
        auto it = m_drawn.find(pixels);
        if (it == m_drawn.end())
            it = m_drawn.emplace(pixels, QPixmap::fromImage(applicationImage(pixels))).first;
        return it->second;
    }

    std::map<int, QPixmap> m_drawn;
};

// Hands the icon to each window as its native window is made, before it is shown, and takes it from popups,
// which would otherwise take their parent's.
class WindowIcons final : public QObject {
public:
    explicit WindowIcons(QObject* parent) : QObject(parent) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::PlatformSurface || !watched->isWidgetType()
            || static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType() != QPlatformSurfaceEvent::SurfaceCreated)
            return false;
        auto* widget = static_cast<QWidget*>(watched);
        if (!widget->isWindow())
            return false;
        const bool popup = widget->windowType() == Qt::Popup || widget->windowType() == Qt::ToolTip;
        const QIcon wanted = popup ? QIcon() : m_icon;
        // Set on the widget, which hands its own to its window once made.
        if (widget->windowIcon().cacheKey() != wanted.cacheKey())
            widget->setWindowIcon(wanted);
        return false;
    }

private:
    const QIcon m_icon = applicationIcon();
};

} // namespace

QIcon applicationIcon()
{
    return QIcon(new ApplicationIconEngine); // the icon takes the engine
}

void giveWindowsTheIcon(QApplication& application)
{
    // Not the application's icon: every window without one of its own would take that, popups too.
    application.installEventFilter(new WindowIcons(&application));
}

QColor autoColor(const Space& space)
{
    const std::uint64_t n = space.desktopNumber ? static_cast<std::uint64_t>(*space.desktopNumber)
                                                : stableHash(space.id) % 16 + 1;
    const double hue = double((n * 47) % 360) / 360.0;
    return QColor::fromHsvF(hue, 0.52, 0.7, 1.0);
}

} // namespace lumivast::BrandIcon
