#pragma once

#include "Foundation/Scheduler.h"
#include "Platform/PanelWindows.h"
#include "Platform/Screens.h"

#include <QPointer>
#include <QRegion>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QPainter;

namespace lumivast {

// The one kind of transient window: frameless, shown without taking focus
// (unless it must take keys), optionally click-through, above normal windows,
// fading in and out. Its frame is kept in the program's screen coordinates
// (origin bottom left of the primary screen) and converted only when applied.
class Panel : public QWidget {
    Q_OBJECT
public:
    // In stacking order (see PanelLevel).
    using Level = PanelLevel;
    struct Options {
        bool takesKeys = false;
        bool clickThrough = false;
        Level level = Level::floating;
        bool shadow = false; // the window system's drop shadow
        bool movableByBackground = false; // a drag on a part no child takes moves the panel
    };

    Panel(Scheduler& scheduler, Options options, QWidget* parent = nullptr);
    ~Panel() override;

    void setClickThrough(bool on);
    bool isClickThrough() const { return m_options.clickThrough; }
    Level level() const { return m_options.level; }

    // Frame in bottom-left global coordinates.
    void setModelFrame(const QRectF& frame);
    QRectF modelFrame() const { return m_modelFrame; }
    // The same frame as Qt places it (top-left global coordinates).
    static QRect qtGeometry(const QRectF& modelFrame, qreal primaryScreenHeight);

    // Shows, fading from the current opacity to 1 over `duration`. Cancels a
    // running fade-out, whose completion then never runs.
    void present(Duration duration = Duration::zero());
    // Fades to 0 over `duration`, hides, then calls `completion`.
    void dismiss(Duration duration = Duration::zero(), std::function<void()> completion = {});
    bool isFadingOut() const { return m_fadingOut; }
    // The opacity the panel is drawn with (0 to 1).
    qreal opacity() const { return m_opacity; }

    static qreal primaryScreenHeight();

    // The system's screens, pointer and lengths in the units of model frames
    // (the toolkit's window geometry): the same numbers unless the desktop is scaled.
    static ScreenInfo inModelUnits(ScreenInfo screen);
    static std::optional<ScreenInfo> inModelUnits(std::optional<ScreenInfo> screen);
    static QPointF inModelUnits(QPointF point);
    static double inModelUnits(double length);

    // Whether a panel over the whole screen (the overview) has put this one
    // under every window while it shows: the window system stacks panels it
    // does not manage above the ones it does, whatever their levels.
    bool isSteppedBack() const { return m_steppedBack; }

    // The program's dialogs and a panel that takes keys: a dialog up when the
    // panel shows, or opened while it is up, is kept above the panel (never
    // hidden under it) and may take the keyboard from it without closing it;
    // once that dialog goes, the panel takes the keyboard back.
    // The panel taking keys shown last; none when none shows.
    static Panel* keyPanelShown();
    // Keeps `dialog` above this panel while the panel is up (see above).
    void keepAbove(QWidget* dialog);
    // Whether the window that has the keyboard is one of the dialogs kept above this panel.
    bool dialogHasKeys() const;
    // Whether the panel lost the keyboard to something other than its own dialogs: a
    // panel that closes when it loses the keyboard asks this.
    bool lostKeys() const;

    bool hasShadow() const { return m_options.shadow; }
    bool isMovableByBackground() const { return m_options.movableByBackground; }

    // Names the panel's remembered place: from now on a move by the user is
    // stored in the defaults under "Panel Frame " + name, and a stored place is
    // taken at once (keeping the panel's size, which follows its content).
    // Returns whether a stored place was found.
    bool setFrameAutosaveName(const QString& name);
    static QString frameDefaultsKey(const QString& autosaveName)
    {
        return QStringLiteral("Panel Frame ") + autosaveName;
    }
    // The frame stored under that name ("x y w h", origin bottom left), if any.
    static std::optional<QRectF> savedFrame(const QString& autosaveName);
    // Stores the current frame under the autosave name, if there is one.
    void saveFrame() const;

    // Moves by this much (Qt's screen coordinates, y downwards); the end of
    // a drag stores the place.
    void dragBy(QPoint delta);
    void endDrag();

    // Whether translucent pixels blend with what lies beneath on the panel's
    // screen (a compositing manager runs there). Where they do not they show
    // black: content then paints an opaque background, and the window is cut
    // to its rounded outline.
    bool isTranslucent() const { return m_translucent; }
    // The same for the panel that hosts `content`; true outside a panel.
    static bool isTranslucent(const QWidget* content);
    // Paints `content`'s rounded background with `painter`: `fill` (opaque
    // where nothing would blend it, the mask cutting the corners instead)
    // inside a one-pixel white border of `borderOpacity`.
    static void paintRoundedBackground(const QWidget* content, QPainter& painter, QColor fill, qreal radius,
                                       qreal borderOpacity);
    // The outline of the content's rounded background: `inset` inside the
    // panel's edges, corners of `radius` (at most half the shorter side).
    void setRoundedOutline(qreal inset, qreal radius);
    // An outline of any shape (panel coordinates), for content without a
    // background of its own, such as bare text.
    void setOutline(const QRegion& shape);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    // The keyboard went from this panel to a window the user chose (after the panel had it, or while
    // it was asking for it back); not when it went to one of the panel's own dialogs.
    virtual void keysLost() {}

public:
    // A window manager may hand the keyboard on after the panel asked for it back, and on a busy
    // machine a good while after: the panel asks again this long apart while it is up without the
    // keyboard and the user has not chosen another window, and for this long after the dialog went
    // takes a loss of the keyboard for the window manager's late hand-over, not the user's choice.
    static constexpr Duration kAskAgain = 250ms;
    static constexpr Duration kLateHandOver = 2000ms;

private:
    void takeKeysBack();
    void askAgainLater();
    // Whether a native window is one of the program's own.
    static bool isOwnWindow(std::uint64_t id);
    void releaseDialogs();
    bool covers(const Panel& other) const;
    void stepBack(bool back);
    void applyOutline();
    void applyFlags();
    void applyOpacity(qreal opacity);
    void fade(qreal target, Duration duration, std::function<void()> done);

    Scheduler& m_scheduler;
    Options m_options;
    QRectF m_modelFrame;
    WorkItem m_fade;
    bool m_fadingOut = false;
    qreal m_opacity = 1.0;
    QString m_autosaveName;
    std::optional<QPoint> m_dragFrom;
    bool m_translucent = true;
    bool m_steppedBack = false;
    struct Outline {
        qreal inset = 0;
        qreal radius = 0;
    };
    std::optional<Outline> m_outline;
    std::optional<QRegion> m_shape;
    std::vector<QPointer<QWidget>> m_dialogs; // kept above while up
    // A dialog above went: until the panel has the keyboard again (and kLateHandOver has passed), its
    // loss is no user's doing.
    bool m_takingKeysBack = false;
    Duration m_dialogWent{};
    // The window not the program's that first held the keyboard meanwhile: the window manager's pick.
    // Another one after it is the user's.
    std::optional<std::uint64_t> m_handedTo;
    WorkItem m_askAgain;
};

} // namespace lumivast
