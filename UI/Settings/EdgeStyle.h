#pragma once

#include <QColor>
#include <QPalette>
#include <QProxyStyle>

namespace lumivast {

// The program's style for its windows with controls (the settings window, the
// dialogs) and the controls on its dark panels (the search panels' scroll
// bar): the desktop's own, with every control's edge (fields, boxes,
// buttons, pickers, lists, sliders), a chosen button's fill and a scroll bar's
// handle drawn in a colour taken from the palette that stands out 3:1 from what
// lies beside it, in light and dark palettes alike. The desktop's style derives
// its edges from the window colour, which in dark palettes lands on the cards'
// own colour.
class EdgeStyle final : public QProxyStyle {
    Q_OBJECT
public:
    // Makes it the application's style, over the one in use; once. A style set on a window
    // alone would not reach the controls made in it later.
    static void install();

    // The least contrast an edge has with what lies behind it, and a text with its background.
    static constexpr double kEdgeContrast = 3.0;
    static constexpr double kTextContrast = 4.5;
    // The contrast of two colours, from 1 (the same) to 21 (black on white).
    static double contrast(const QColor& a, const QColor& b);
    // The window text faded towards the background as far as `least` contrast with the window and the
    // base (cards, fields) allows.
    static QColor faded(const QPalette& palette, double least);
    // `color` made lighter (on dark backgrounds) or darker until it reaches `least` against `behind`.
    static QColor readableOn(const QColor& color, const QColor& behind, double least);
    // The palette of a control on one of the program's dark panels, whose pane is `pane` (opaque) and whose
    // text is white whatever the desktop's palette: the style draws it as in a dark palette, a scroll bar's
    // groove in the pane's colour and its handle 3:1 apart from it.
    static QPalette onDarkPane(const QColor& pane);

    // A placeholder text the palette leaves unreadable on the fields (a dark colour scheme read without
    // one) takes the faded text colour.
    void polish(QPalette& palette) override;
    using QProxyStyle::polish;

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;

private:
    explicit EdgeStyle(const QString& base) : QProxyStyle(base) {}
};

} // namespace lumivast
