#include "UI/Settings/EdgeStyle.h"

#include <QApplication>
#include <QPainter>
#include <QStyleOption>

#include <algorithm>
#include <cmath>

namespace lumivast {

namespace {

double luminance(const QColor& color)
{
    const auto channel = [](float c) { return c <= 0.03928f ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    const QColor rgb = color.toRgb();
    return 0.2126 * channel(rgb.redF()) + 0.7152 * channel(rgb.greenF()) + 0.0722 * channel(rgb.blueF());
}

QColor mix(const QColor& a, const QColor& b, double amountOfB)
{
    const QColor x = a.toRgb(), y = b.toRgb();
    return QColor::fromRgbF(float(x.redF() * (1 - amountOfB) + y.redF() * amountOfB),
                            float(x.greenF() * (1 - amountOfB) + y.greenF() * amountOfB),
                            float(x.blueF() * (1 - amountOfB) + y.blueF() * amountOfB));
}

// Steps in which a colour is moved towards the contrast it needs.
constexpr int kSteps = 40;

void strokeEdge(QPainter* painter, const QStyleOption* option, QRectF rect, double radius, bool round = false)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setBrush(Qt::NoBrush);
    painter->setPen(QPen(EdgeStyle::faded(option->palette, EdgeStyle::kEdgeContrast), 1));
    rect.adjust(0.5, 0.5, -0.5, -0.5);
    if (round)
        painter->drawEllipse(rect);
    else
        painter->drawRoundedRect(rect, radius, radius);
    painter->restore();
}

// The fill of a chosen button (one of a row of choices): the highlight, as far from the buttons' own
// colour as an edge is from the window.
QColor chosenFill(const QPalette& palette)
{
    return EdgeStyle::readableOn(palette.color(QPalette::Highlight), palette.color(QPalette::Button), EdgeStyle::kEdgeContrast);
}

} // namespace

void EdgeStyle::install()
{
    QStyle* current = QApplication::style();
    if (!current || qobject_cast<EdgeStyle*>(current))
        return;
    QApplication::setStyle(new EdgeStyle(current->name())); // the application takes it
}

double EdgeStyle::contrast(const QColor& a, const QColor& b)
{
    const double x = luminance(a), y = luminance(b);
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

QColor EdgeStyle::faded(const QPalette& palette, double least)
{
    const QColor text = palette.color(QPalette::WindowText);
    const QColor window = palette.color(QPalette::Window);
    const QColor base = palette.color(QPalette::Base);
    // From the background towards the text: the first colour that stands out enough from both.
    for (int step = 1; step <= kSteps; ++step) {
        const QColor candidate = mix(window, text, double(step) / kSteps);
        if (contrast(candidate, window) >= least && contrast(candidate, base) >= least)
            return candidate;
    }
    return text;
}

QColor EdgeStyle::readableOn(const QColor& color, const QColor& behind, double least)
{
    const QColor goal = luminance(behind) < 0.18 ? QColor(Qt::white) : QColor(Qt::black);
    for (int step = 0; step <= kSteps; ++step) {
        const QColor candidate = mix(color, goal, double(step) / kSteps);
        if (contrast(candidate, behind) >= least)
            return candidate;
    }
    return goal;
}

QPalette EdgeStyle::onDarkPane(const QColor& pane)
{
    QPalette palette(pane, pane); // shades of the pane, white text on it
    palette.setColor(QPalette::Base, pane);
    return palette;
}

void EdgeStyle::polish(QPalette& palette)
{
    QProxyStyle::polish(palette);
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        const QColor base = palette.color(group, QPalette::Base);
        const QColor shown = mix(base, palette.color(group, QPalette::PlaceholderText),
                                 palette.color(group, QPalette::PlaceholderText).alphaF());
        if (contrast(shown, base) < kTextContrast) {
            QPalette faded = palette;
            faded.setCurrentColorGroup(group);
            palette.setColor(group, QPalette::PlaceholderText, EdgeStyle::faded(faded, kTextContrast));
        }
    }
}

void EdgeStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                              const QWidget* widget) const
{
    QProxyStyle::drawPrimitive(element, option, painter, widget);
    switch (element) {
    case PE_PanelButtonCommand:
        // A checked button is drawn pressed by most styles, barely apart from the others in dark palettes.
        if (option->state & State_On) {
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing);
            painter->setPen(Qt::NoPen);
            painter->setBrush(chosenFill(option->palette));
            painter->drawRoundedRect(QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
            painter->restore();
        }
        strokeEdge(painter, option, option->rect, 2);
        break;
    case PE_FrameLineEdit:
        strokeEdge(painter, option, option->rect, 2);
        break;
    case PE_IndicatorCheckBox:
        strokeEdge(painter, option, option->rect, 1.5);
        break;
    case PE_IndicatorRadioButton:
        strokeEdge(painter, option, option->rect, 0, true);
        break;
    case PE_Frame:
        if (const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option); frame && frame->lineWidth > 0)
            strokeEdge(painter, option, option->rect, 0);
        break;
    default:
        break;
    }
}

void EdgeStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                            const QWidget* widget) const
{
    // A chosen button's text is readable on its fill.
    if (element == CE_PushButtonLabel && (option->state & State_On)) {
        if (const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option)) {
            QStyleOptionButton chosen(*button);
            const QColor fill = chosenFill(option->palette);
            chosen.palette.setColor(QPalette::ButtonText,
                                    readableOn(option->palette.color(QPalette::HighlightedText), fill, kTextContrast));
            return QProxyStyle::drawControl(element, &chosen, painter, widget);
        }
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

void EdgeStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                                   const QWidget* widget) const
{
    QProxyStyle::drawComplexControl(control, option, painter, widget);
    if (control == CC_ScrollBar) {
        // The desktop's handle is a shade of the window colour: in dark palettes it all but vanishes
        // into its groove. The groove takes the window colour, the handle a colour 3:1 apart from it.
        const QRect groove = subControlRect(control, option, SC_ScrollBarGroove, widget);
        const QRectF handle = QRectF(subControlRect(control, option, SC_ScrollBarSlider, widget)).adjusted(2, 2, -2, -2);
        const bool active = (option->state & (State_Sunken | State_MouseOver))
            && (option->activeSubControls & SC_ScrollBarSlider);
        painter->save();
        painter->fillRect(groove, option->palette.color(QPalette::Window));
        if (handle.isValid() && (option->state & State_Enabled)) {
            painter->setRenderHint(QPainter::Antialiasing);
            painter->setPen(Qt::NoPen);
            painter->setBrush(faded(option->palette, active ? kTextContrast : kEdgeContrast));
            const double radius = std::min(handle.width(), handle.height()) / 2;
            painter->drawRoundedRect(handle, radius, radius);
        }
        painter->restore();
    }
    if (control == CC_Slider) {
        strokeEdge(painter, option, subControlRect(control, option, SC_SliderGroove, widget), 2);
        strokeEdge(painter, option, subControlRect(control, option, SC_SliderHandle, widget), 2);
    }
}

} // namespace lumivast
