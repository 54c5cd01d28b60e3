// Every control and card of every settings pane, drawn in a light and a dark
// palette, measured on its pixels: its edge stands out 3:1 from what lies
// behind it and its text 4.5:1 from its background.

#include "UI/Settings/EdgeStyle.h"
#include "UI/Settings/PaneKit.h"
#include "tests/UI/SettingsWorld.h"
#include "tests/support/Contrast.h"

#include <QAbstractSlider>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QSlider>
#include <QStyleOptionSlider>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cmath>
#include <map>

using namespace lumivast;
using lumivast::test::commonest;
using lumivast::test::contrast;
using lumivast::test::darkPalette;

namespace {

// What lies around `rect`: a ring a few pixels wide just outside it.
QRgb around(const QImage& image, const QRect& rect)
{
    return commonest(image, rect.adjusted(-4, -4, 4, 4), rect.adjusted(-1, -1, 1, 1));
}

// How well the text drawn in `area` (less `hole`) reads: the contrast between the area's commonest colour,
// its background, and the pixel that stands out most from it, the core of a stroke. What is drawn, not what
// the palette says: a style may draw a text in another colour than the palette's.
double textContrast(const QImage& image, const QRect& area, const QRect& hole = {})
{
    const QRgb background = commonest(image, area, hole);
    const QRect inside = area & image.rect();
    double best = 1;
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            if (!hole.contains(x, y))
                best = std::max(best, contrast(image.pixel(x, y), background));
        }
    }
    return best;
}

// How well the edge of `rect` stands out from `behind`: on each of the four sides, at its middle, the most
// contrasting pixel from just outside the edge to three pixels in; the weakest side.
double edgeContrast(const QImage& image, const QRect& rect, QRgb behind)
{
    const QPoint middle = rect.center();
    const auto strongest = [&](QPoint from, QPoint inwards) {
        double best = 1;
        for (int i = -1; i <= 3; ++i) {
            const QPoint p = from + inwards * i;
            if (image.rect().contains(p))
                best = std::max(best, contrast(image.pixel(p), behind));
        }
        return best;
    };
    return std::min({strongest({rect.left(), middle.y()}, {1, 0}), strongest({rect.right(), middle.y()}, {-1, 0}),
                     strongest({middle.x(), rect.top()}, {0, 1}), strongest({middle.x(), rect.bottom()}, {0, -1})});
}

class SettingsContrastTest : public test::SettingsWorldTest {
protected:
    void TearDown() override
    {
        SettingsWorldTest::TearDown();
        QApplication::setPalette(m_before);
    }
    // Makes `palette` the program's as a desktop's palette reaches it: through the style's polish.
    void usePalette(QPalette palette)
    {
        EdgeStyle::install();
        QApplication::style()->polish(palette);
        QApplication::setPalette(palette);
    }
    void settle()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
    // Measures every enabled control and text of the pane shown. A form is measured whole, past its
    // scrolled view; what lies outside forms as it shows.
    void measure(const std::string& where)
    {
        QWidget* pane = window().pane();
        ASSERT_NE(pane, nullptr);
        auto* form = qobject_cast<PaneForm*>(pane);
        measure(where, form ? form->content() : pane);
        for (PaneForm* inner : pane->findChildren<PaneForm*>())
            measure(where, inner->content());
    }
    // The controls of `content` that no form inside it holds.
    void measure(const std::string& where, QWidget* content)
    {
        const QImage image = content->grab().toImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(image.size(), content->size()); // one image pixel a widget pixel
        const auto inInnerForm = [content](QWidget* widget) {
            for (QWidget* w = widget->parentWidget(); w && w != content; w = w->parentWidget()) {
                if (qobject_cast<PaneForm*>(w))
                    return true;
            }
            return false;
        };
        for (QWidget* widget : content->findChildren<QWidget*>()) {
            if (!widget->isVisibleTo(content) || !widget->isEnabled() || widget->width() == 0 || inInnerForm(widget))
                continue;
            const QRect rect(widget->mapTo(content, QPoint(0, 0)), widget->size());
            const std::string name = where + ": " + widget->metaObject()->className() + " \""
                + widget->property("text").toString().toStdString() + "\"";
            const auto edge = [&](const QRect& box) {
                EXPECT_GE(edgeContrast(image, box, around(image, box)), 3.0) << name << " edge";
            };
            // The text drawn in `area`, less `hole`.
            const auto text = [&](const QRect& area, const QRect& hole = {}) {
                EXPECT_GE(textContrast(image, area, hole), 4.5) << name << " text";
            };
            if (auto* section = qobject_cast<FormSection*>(widget)) {
                // The card behind a section's rows stands out from the window.
                edge(QRect(section->box()->mapTo(content, QPoint(0, 0)), section->box()->size()));
            }
            if (auto* label = qobject_cast<QLabel*>(widget)) {
                if (!label->text().isEmpty() && label->pixmap().isNull())
                    text(rect);
            } else if (auto* box = qobject_cast<WrappingCheckBox*>(widget)) {
                const QRect indicator = box->indicatorRect().translated(rect.topLeft());
                edge(indicator);
                text(rect, indicator.adjusted(-3, -3, 3, 3));
            } else if (auto* button = qobject_cast<QPushButton*>(widget)) {
                if (!button->isFlat())
                    edge(rect);
                text(rect.adjusted(3, 3, -3, -3));
                // A chosen one of a row of buttons stands out from the others beside it.
                if (button->isCheckable() && button->isChecked()) {
                    for (auto* other : button->parentWidget()->findChildren<QPushButton*>(Qt::FindDirectChildrenOnly)) {
                        if (!other->isCheckable() || other->isChecked() || !other->isVisibleTo(content))
                            continue;
                        const QRect otherRect(other->mapTo(content, QPoint(0, 0)), other->size());
                        EXPECT_GE(contrast(commonest(image, rect.adjusted(3, 3, -3, -3)),
                                           commonest(image, otherRect.adjusted(3, 3, -3, -3))),
                                  3.0)
                            << name << " chosen beside \"" << other->text().toStdString() << "\"";
                    }
                }
            } else if (qobject_cast<QComboBox*>(widget)) {
                edge(rect);
                text(rect.adjusted(3, 3, -3, -3));
            } else if (auto* field = qobject_cast<QLineEdit*>(widget)) {
                if (field->hasFrame() && !qobject_cast<QComboBox*>(field->parentWidget()))
                    edge(rect);
                // Its text, or the placeholder shown in its place.
                if (!field->text().isEmpty() || !field->placeholderText().isEmpty())
                    text(rect.adjusted(3, 3, -3, -3));
            } else if (auto* list = qobject_cast<QListWidget*>(widget)) {
                if (list->frameShape() != QFrame::NoFrame)
                    edge(rect);
            } else if (auto* slider = qobject_cast<QSlider*>(widget)) {
                QStyleOptionSlider option;
                option.initFrom(slider);
                option.orientation = slider->orientation();
                option.minimum = slider->minimum();
                option.maximum = slider->maximum();
                option.sliderPosition = slider->sliderPosition();
                option.sliderValue = slider->value();
                option.subControls = QStyle::SC_All;
                edge(slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider)
                         .translated(rect.topLeft()));
            }
        }
    }

    QPalette m_before = QApplication::palette();
};

TEST_F(SettingsContrastTest, EveryControlOfEveryPaneReadsInALightAndADarkPalette)
{
    services->shortcutFailures = [] { return QStringList{"Ctrl+Alt+3"}; };
    Settings::defaults().set(Settings::Key::floatingToolbar, true);
    const std::pair<const char*, QPalette> palettes[] = {
        {"light", QApplication::style()->standardPalette()},
        {"dark", darkPalette()},
    };
    for (const auto& [paletteName, palette] : palettes) {
        usePalette(palette);
        for (SettingsTab tab : allSettingsTabs()) {
            const std::string where = std::string(paletteName) + " " + rawValue(tab).toStdString();
            SCOPED_TRACE(where);
            controller->show(tab);
            settle();
            measure(where);
            keep(window().grab().toImage(), QStringLiteral("contrast-%1-%2").arg(QLatin1String(paletteName), rawValue(tab)));
        }
        // A new window takes the palette from its first control on.
        controller.reset();
        controller = std::make_unique<SettingsWindowController>(*services);
    }
}

// A settings pane longer than the window scrolls: the scroll bar's handle stands out from its groove.
TEST_F(SettingsContrastTest, TheScrollBarsHandleStandsOutFromItsGroove)
{
    const std::pair<const char*, QPalette> palettes[] = {
        {"light", QApplication::style()->standardPalette()},
        {"dark", darkPalette()},
    };
    for (const auto& [paletteName, palette] : palettes) {
        SCOPED_TRACE(paletteName);
        usePalette(palette);
        controller.reset();
        controller = std::make_unique<SettingsWindowController>(*services);
        controller->show(SettingsTab::general);
        settle();
        QScrollBar bar(Qt::Vertical, &window());
        bar.setRange(0, 300);
        bar.setPageStep(100);
        bar.setValue(100);
        bar.resize(bar.sizeHint().width(), 240);
        bar.show();
        settle();
        const QImage image = bar.grab().toImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(image.size(), bar.size());
        QStyleOptionSlider option;
        option.initFrom(&bar);
        option.orientation = Qt::Vertical;
        option.minimum = bar.minimum();
        option.maximum = bar.maximum();
        option.pageStep = bar.pageStep();
        option.sliderPosition = bar.sliderPosition();
        option.sliderValue = bar.value();
        option.subControls = QStyle::SC_All;
        const QRect handle = bar.style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, &bar);
        const QRect groove = bar.style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarGroove, &bar);
        ASSERT_GT(handle.height(), 20);
        // The groove below the handle against the handle's middle.
        const QRect below(groove.left(), handle.bottom() + 4, groove.width(), std::max(4, groove.bottom() - handle.bottom() - 8));
        const QRgb fill = commonest(image, handle.adjusted(handle.width() / 3, handle.height() / 4, -handle.width() / 3, -handle.height() / 4));
        EXPECT_GE(contrast(fill, commonest(image, below)), 3.0);
        keep(image, QStringLiteral("contrast-%1-scrollbar").arg(QLatin1String(paletteName)));
    }
}

// Qt's own reading of a desktop's dark colour scheme leaves the placeholder text at the light palette's
// grey, which the program's style makes readable on the fields before the palette reaches them.
TEST_F(SettingsContrastTest, APlaceholderTheDesktopsDarkSchemeLeavesUnreadableIsMadeReadable)
{
    controller->show(SettingsTab::general); // the program's style is in place
    for (const QColor& left : {QColor(0x80, 0x80, 0x80), QColor(0, 0, 0, 128)}) {
        QPalette palette = darkPalette();
        palette.setColor(QPalette::PlaceholderText, left);
        QApplication::style()->polish(palette);
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
            const QColor shown = palette.color(group, QPalette::PlaceholderText);
            EXPECT_EQ(shown.alpha(), 255);
            EXPECT_GE(contrast(shown.rgb(), palette.color(group, QPalette::Base).rgb()), 4.5) << left.name(QColor::HexArgb).toStdString();
        }
    }
    // A readable one stays.
    QPalette palette = darkPalette();
    QApplication::style()->polish(palette);
    EXPECT_EQ(palette.color(QPalette::PlaceholderText), QColor(0xa1, 0xa9, 0xb1));
}

} // namespace
