#pragma once

#include "Foundation/Lifetime.h"
#include "Foundation/Scheduler.h"
#include "UI/MenuBar/StatusItem.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QSizeF>
#include <QSystemTrayIcon>

#include <functional>

class QMenu;

namespace lumivast {

// The status item as a tray icon (StatusNotifierItem when a watcher is on the
// session bus, XEmbed otherwise). Tray slots are square and show no text, so
// the item's whole look is drawn into one image; the tooltip carries the text.
class TrayStatusItem final : public QObject, public StatusItem {
    Q_OBJECT
public:
    // Tray hosts give a slot this tall; the image is drawn to it and the host
    // fits it in, keeping its proportions.
    static constexpr qreal kSlotHeight = 22;
    static constexpr qreal kTitlePixels = 13;
    static constexpr qreal kImageTitleGap = 3;
    static constexpr Duration kTrayCheckDelay = 1s;
    // How often the panel behind the item is looked at again: a theme changed under a running tray
    // changes what it draws, and what it publishes only once it restarts.
    static constexpr Duration kPanelCheckInterval = 2s;
    // The least contrast the glyphs keep with the panel (WCAG AA for text).
    static constexpr double kLeastContrast = 4.5;

    explicit TrayStatusItem(Scheduler& scheduler, QObject* parent = nullptr);
    ~TrayStatusItem() override;

    void setTitle(const QString& title) override;
    void setImage(const std::optional<Image>& image) override;
    void setImagePosition(ImagePosition position) override;
    void setToolTip(const QString& toolTip) override;
    void showMenu(std::vector<MenuItem> items) override;
    std::optional<QRectF> frame() const override;
    qreal devicePixelRatio() const override;
    std::optional<qreal> squareSlot() const override;
    bool shown() const override;

    // Where the host does not tell its colours: light glyphs on a dark plate.
    static constexpr QRgb kPlate = 0xff202226;
    static constexpr QRgb kGlyph = 0xfff4f4f4;

    // The item's look as one image at least `slot` high and wide: the image, then the title. Template
    // images and the title take the host's colour where the host tells it;
    // elsewhere they are light on a dark plate, which reads on dark and light
    // panels alike. An empty item is a transparent image. The image is placed on whole pixels, and drawn
    // pixel for pixel where the density is a whole multiple of its own, so its strokes stay sharp.
    static QImage compose(const QString& title, const std::optional<Image>& image, ImagePosition position,
                          const std::optional<QColor>& hostColor, qreal devicePixelRatio, qreal slot = kSlotHeight,
                          qreal* imageLeft = nullptr);
    // A pointer x over a host slot, back in the coordinates of a composed
    // image of `imageSize` that the host centred and shrank to fit.
    static qreal imageX(qreal pointerX, const QRectF& slot, const QSizeF& imageSize);

    // The colour the item's glyphs take on a tray that publishes its foreground `published` over a panel
    // that shows `panel` around the item: the published one where it reads there, else light or dark
    // glyphs, whichever reads. None (light glyphs on the item's own plate) where the tray says nothing
    // or what it shows cannot be read.
    static std::optional<QColor> inkOver(const std::optional<QColor>& published, const std::optional<QColor>& panel);
    // inkOver for the tray and panel as they are now.
    std::optional<QColor> hostColor() const;

    QSystemTrayIcon& trayIcon() { return m_icon; }
    // Where the host shows the item, global, in the toolkit's coordinates (empty while it shows nowhere): the
    // tray icon's own geometry, unless the tests give a host of their own that the toolkit does not embed in.
    void setPlaceSource(std::function<QRect()> source) { m_placeSource = std::move(source); }
    // The image the host was last given; redrawn once after a batch of changes.
    const QImage& shownImage() const { return m_shown; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void scheduleRedraw();
    void redraw();
    void activated(QSystemTrayIcon::ActivationReason reason);
    // How many times a standard slot fits into the host's slot's height, in whole numbers (1 where it is not
    // known): the item's look grows by whole steps only, which keeps its strokes on whole pixels.
    qreal drawScale() const;
    // The host's slot's height over the draw scale (a standard slot where it is not known or smaller).
    qreal slotHeight() const;

    Scheduler& m_scheduler;
    QSystemTrayIcon m_icon;
    QString m_title;
    std::optional<Image> m_image;
    ImagePosition m_position = ImagePosition::imageLeading;
    QImage m_shown;
    qreal m_imageLeft = 0; // where the item's image starts in the shown one
    QPointer<QMenu> m_menu;
    bool m_redrawPending = false;
    WorkItem m_trayCheck;
    WorkItem m_panelCheck;
    std::optional<QColor> m_ink; // what the shown image was drawn with
    qreal m_drawScale = 1;       // the shown image's density over the screen's
    qreal m_slotHeight = kSlotHeight; // what the shown image was composed for
    std::function<QRect()> m_placeSource;
    Lifetime m_lifetime{m_scheduler};
};

} // namespace lumivast
