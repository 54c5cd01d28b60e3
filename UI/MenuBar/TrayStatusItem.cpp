#include "UI/MenuBar/TrayStatusItem.h"

#include "Foundation/Log.h"
#include "Platform/PanelWindows.h"
#include "Platform/Platform.h"
#include "UI/Menus/MenuAdapter.h"
#include "UI/Settings/EdgeStyle.h"

#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QPainter>
#include <QPalette>
#include <QScreen>
#include <QWheelEvent>

#include <cmath>

namespace lumivast {

namespace {

QFont titleFont()
{
    QFont font;
    font.setPointSizeF(TrayStatusItem::kTitlePixels * 72.0 / 96.0);
    font.setWeight(QFont::Medium);
    return font;
}

} // namespace

TrayStatusItem::TrayStatusItem(Scheduler& scheduler, QObject* parent) : QObject(parent), m_scheduler(scheduler)
{
    // No context menu: every click reaches the controller, which opens its own.
    connect(&m_icon, &QSystemTrayIcon::activated, this, &TrayStatusItem::activated);
    // On XEmbed hosts the icon is a window of this program, and Qt hands the
    // wheel events over it to the icon object: that is where scrolls are seen.
    qApp->installEventFilter(this);
    redraw();
    // Kept even without a host, so one that starts later shows it.
    m_icon.show();
    // Whether a tray host is there only goes to the log, and asking takes a round
    // trip to the display server: asked a second later, not before the Space shows.
    m_trayCheck = m_scheduler.after(kTrayCheckDelay, [] {
        if (!QSystemTrayIcon::isSystemTrayAvailable())
            qCInfo(lcApp) << "no system tray: the status item shows once a tray host starts";
    });
    // A theme change repaints the panel but no event of ours says so; the slot's size comes with embedding.
    m_panelCheck = m_scheduler.every(kPanelCheckInterval, [this] {
        if (hostColor() != m_ink || drawScale() != m_drawScale || slotHeight() != m_slotHeight)
            scheduleRedraw();
    }, kPanelCheckInterval / 2);
}

bool TrayStatusItem::shown() const
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

TrayStatusItem::~TrayStatusItem()
{
    if (m_menu)
        delete m_menu.data();
}

void TrayStatusItem::setTitle(const QString& title)
{
    m_title = title;
    scheduleRedraw();
}

void TrayStatusItem::setImage(const std::optional<Image>& image)
{
    m_image = image;
    scheduleRedraw();
}

void TrayStatusItem::setImagePosition(ImagePosition position)
{
    m_position = position;
    scheduleRedraw();
}

void TrayStatusItem::setToolTip(const QString& toolTip)
{
    if (m_icon.toolTip() != toolTip)
        m_icon.setToolTip(toolTip);
}

QImage TrayStatusItem::compose(const QString& title, const std::optional<Image>& image, ImagePosition position,
                               const std::optional<QColor>& hostColor, qreal devicePixelRatio, qreal slot,
                               qreal* imageLeft)
{
    const QFont font = titleFont();
    const QFontMetricsF metrics(font);
    const bool showTitle = position != ImagePosition::imageOnly && !title.isEmpty();
    QSizeF imageSize;
    if (image && !image->image.isNull())
        imageSize = QSizeF(image->image.size()) / image->image.devicePixelRatio();
    qreal content = imageSize.width();
    if (showTitle)
        content += (content > 0 ? kImageTitleGap : 0) + metrics.horizontalAdvance(title);
    const bool plated = !hostColor && content > 0;
    // The glyphs keep off the plate's edge (and off the slot's, where there is none).
    const qreal margin = 1;
    // Never empty (Qt hides a tray item without an icon), never narrower than the slot.
    const qreal width = qMax(content + 2 * margin, slot);
    const qreal height = qMax(slot, imageSize.height());
    // On whole pixels of the result.
    const auto whole = [devicePixelRatio](qreal logical) { return std::round(logical * devicePixelRatio) / devicePixelRatio; };
    const QColor ink = hostColor.value_or(QColor::fromRgba(kGlyph));

    QImage result(qCeil(width * devicePixelRatio), qCeil(height * devicePixelRatio), QImage::Format_ARGB32_Premultiplied);
    result.fill(Qt::transparent);
    result.setDevicePixelRatio(devicePixelRatio);
    // The glyphs are drawn apart, so that tinting them leaves the plate alone.
    QImage glyphs = result;
    QPainter painter(&glyphs);
    painter.setRenderHint(QPainter::Antialiasing);
    qreal x = whole((width - content) / 2);
    if (imageLeft)
        *imageLeft = x;
    if (!imageSize.isEmpty()) {
        const QRectF place(QPointF(x, whole((height - imageSize.height()) / 2)), imageSize);
        // Pixel for pixel (or each pixel a whole square of them) where the densities allow: smoothing would
        // spread each stroke over its neighbours.
        const qreal steps = devicePixelRatio / image->image.devicePixelRatio();
        painter.setRenderHint(QPainter::SmoothPixmapTransform, steps != std::round(steps));
        painter.drawImage(place, image->image);
        if (image->isTemplate) {
            // Only the alpha counts: what was drawn takes the ink.
            painter.setCompositionMode(QPainter::CompositionMode_SourceAtop);
            painter.fillRect(place, ink);
            painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        }
        x += imageSize.width() + kImageTitleGap;
    }
    if (showTitle) {
        painter.setFont(font);
        painter.setPen(ink);
        painter.drawText(QRectF(x, 0, width - x, height), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, title);
    }
    painter.end();

    QPainter out(&result);
    if (plated) {
        out.setRenderHint(QPainter::Antialiasing);
        out.setPen(Qt::NoPen);
        out.setBrush(QColor::fromRgba(kPlate));
        // Edge to edge, so that the pixels beside the glyphs are the plate's whole colour.
        out.drawRoundedRect(QRectF(0, 0, width, height), 3, 3);
    }
    out.drawImage(QPointF(0, 0), glyphs);
    return result;
}

qreal TrayStatusItem::imageX(qreal pointerX, const QRectF& slot, const QSizeF& imageSize)
{
    if (imageSize.isEmpty())
        return pointerX - slot.left();
    // Hosts shrink an image to fit and never enlarge it; what is left is centred.
    const qreal scale = qMin(1.0, qMin(slot.width() / imageSize.width(), slot.height() / imageSize.height()));
    const qreal offset = (slot.width() - imageSize.width() * scale) / 2;
    return (pointerX - slot.left() - offset) / scale;
}

void TrayStatusItem::scheduleRedraw()
{
    // The controller sets title, image and position one after the other: draw once.
    if (m_redrawPending)
        return;
    m_redrawPending = true;
    m_lifetime.post([this] { redraw(); });
}

void TrayStatusItem::redraw()
{
    m_redrawPending = false;
    m_ink = hostColor();
    m_drawScale = drawScale();
    m_slotHeight = slotHeight();
    // Drawn at the slot's size: a host shrinks a larger image to fit but never enlarges a smaller one.
    const qreal ratio = devicePixelRatio();
    QImage image = compose(m_title, m_image, m_position, m_ink, ratio * m_drawScale, m_slotHeight, &m_imageLeft);
    image.setDevicePixelRatio(ratio);
    if (image == m_shown && !m_shown.isNull())
        return;
    m_shown = image;
    m_icon.setIcon(QIcon(QPixmap::fromImage(image)));
}

qreal TrayStatusItem::drawScale() const
{
    const auto place = frame();
    return place ? qMax(1.0, std::floor(place->height() / kSlotHeight)) : 1.0;
}

qreal TrayStatusItem::slotHeight() const
{
    const auto place = frame();
    // A smaller slot shrinks the standard look, as hosts do with what does not fit.
    return place ? qMax(kSlotHeight, place->height() / drawScale()) : kSlotHeight;
}

std::optional<QColor> TrayStatusItem::inkOver(const std::optional<QColor>& published, const std::optional<QColor>& panel)
{
    if (!published || !panel)
        return std::nullopt;
    if (EdgeStyle::contrast(*published, *panel) >= kLeastContrast)
        return published;
    // The tray's colour is stale (its theme changed since it started): the glyph colour that reads.
    const QColor light = QColor::fromRgba(kGlyph), dark = QColor::fromRgba(kPlate);
    const QColor best = EdgeStyle::contrast(light, *panel) >= EdgeStyle::contrast(dark, *panel) ? light : dark;
    if (EdgeStyle::contrast(best, *panel) >= kLeastContrast)
        return best;
    return std::nullopt;
}

std::optional<QColor> TrayStatusItem::hostColor() const
{
    const PanelWindows& panels = Platform::current().panelWindows();
    const auto published = panels.statusAreaForeground();
    if (!published)
        return std::nullopt;
    const auto place = frame();
    const auto around = place ? panels.colourAround(place->toAlignedRect()) : std::nullopt;
    return inkOver(QColor::fromRgb(QRgb(*published)), around ? std::optional(QColor::fromRgb(QRgb(*around))) : std::nullopt);
}

std::optional<QRectF> TrayStatusItem::frame() const
{
    const QRect geometry = m_placeSource ? m_placeSource() : m_icon.geometry();
    if (geometry.isEmpty())
        return std::nullopt;
    return QRectF(geometry);
}

std::optional<qreal> TrayStatusItem::squareSlot() const
{
    // XEmbed and StatusNotifierItem hosts alike; only XEmbed ones say how big.
    if (const auto place = frame())
        return place->height();
    return kSlotHeight;
}

qreal TrayStatusItem::devicePixelRatio() const
{
    if (const auto place = frame()) {
        if (const QScreen* screen = QGuiApplication::screenAt(place->center().toPoint()))
            return screen->devicePixelRatio();
    }
    const QScreen* primary = QGuiApplication::primaryScreen();
    return primary ? primary->devicePixelRatio() : 1.0;
}

void TrayStatusItem::activated(QSystemTrayIcon::ActivationReason reason)
{
    // XEmbed hosts report presses; each stands for the click.
    if (reason != QSystemTrayIcon::Trigger && reason != QSystemTrayIcon::Context)
        return;
    const Qt::KeyboardModifiers modifiers = QGuiApplication::queryKeyboardModifiers();
    Click click;
    click.rightButton = reason == QSystemTrayIcon::Context;
    click.control = modifiers & Qt::ControlModifier;
    click.option = modifiers & Qt::AltModifier;
    if (const auto place = frame()) {
        const qreal x = imageX(QCursor::pos().x(), *place, QSizeF(m_shown.size()) / m_shown.devicePixelRatio());
        click.x = x / m_drawScale - m_imageLeft;
    }
    if (onClick)
        onClick(click);
}

void TrayStatusItem::showMenu(std::vector<MenuItem> items)
{
    if (m_menu)
        m_menu->close();
    const auto place = frame();
    m_menu = MenuAdapter::popUpBeside(std::move(items), m_scheduler, place ? place->toAlignedRect() : QRect(QCursor::pos(), QSize(0, 0)));
}

bool TrayStatusItem::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Wheel || watched != &m_icon)
        return false;
    const auto* wheel = static_cast<QWheelEvent*>(event);
    Scroll scroll;
    if (!wheel->pixelDelta().isNull()) {
        scroll.precise = true;
        scroll.dx = wheel->pixelDelta().x();
        scroll.dy = wheel->pixelDelta().y();
    } else {
        // One wheel notch is 120 eighths of a degree: a line.
        scroll.dx = wheel->angleDelta().x() / 120.0;
        scroll.dy = wheel->angleDelta().y() / 120.0;
    }
    scroll.inverted = wheel->inverted();
    return onScroll && onScroll(scroll);
}

} // namespace lumivast
