#include "UI/Menus/MenuAdapter.h"

#include "UI/Fonts/PixelFont.h"
#include "UI/Symbols/SymbolCatalogue.h"

#include <QApplication>
#include <QKeySequence>
#include <QMenu>
#include <QScreen>
#include <QGuiApplication>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QProxyStyle>
#include <QShortcut>
#include <QStaticText>
#include <QStyleOptionMenuItem>

#include <map>
#include <memory>
#include <optional>
#include <utility>

namespace lumivast::MenuAdapter {

namespace {

constexpr int kImageSize = 16;
constexpr int kAppIconSize = 14;
constexpr qreal kNotePixels = 11;
// A note longer than this many average characters of the menu's font is cut
// short: the menu stays as wide as its other rows need, or little wider.
constexpr int kNoteChars = 40;

// A Space row ready to draw: its runs and its app icons scaled once.
struct Row {
    MenuItem::RichTitle title;
    std::vector<QPixmap> icons;
};

// The value `make` gives for `key`, made once and kept: a menu's rows, their texts and icons are the same at
// every opening, and shaping and scaling them anew was most of what sizing and drawing a menu cost. When `limit`
// values are kept, they all go. Main thread only.
template <typename Key, typename Value, typename Make>
Value kept(QHash<Key, Value>& values, Key key, qsizetype limit, Make make)
{
    if (const auto it = values.constFind(key); it != values.constEnd())
        return *it;
    if (values.size() >= limit)
        values.clear();
    Value value = make();
    values.insert(std::move(key), value);
    return value;
}

// How wide `text` is in `font`.
qreal advance(const QFont& font, const QString& text)
{
    static QHash<std::pair<QFont, QString>, qreal> widths;
    return kept(widths, std::make_pair(font, text), 1024, [&] { return QFontMetricsF(font).horizontalAdvance(text); });
}

// `text` laid out in `font`, on one line.
QStaticText laidOut(const QFont& font, const QString& text)
{
    static QHash<std::pair<QFont, QString>, QStaticText> texts;
    return kept(texts, std::make_pair(font, text), 512, [&] {
        QStaticText laid(text);
        laid.setTextFormat(Qt::PlainText);
        laid.prepare(QTransform(), font);
        return laid;
    });
}

// `text` cut short with an ellipsis to `room` in `font`.
QString elided(const QFont& font, const QString& text, qreal room)
{
    static QHash<std::pair<std::pair<QFont, int>, QString>, QString> cut;
    return kept(cut, std::make_pair(std::make_pair(font, qRound(room * 4)), text), 256,
                [&] { return QFontMetricsF(font).elidedText(text, Qt::ElideRight, room); });
}

// Draws Space rows in the menus of one tree. The rows are plain actions, so
// the menu highlights, checks, hints and chooses them as any other; the style
// only makes room for the rich runs and paints them where the title would go.
// Rows are known by their icon, which each row has its own of.
class RowStyle final : public QProxyStyle {
public:
    void addRow(qint64 icon, Row row)
    {
        rows.emplace(icon, std::move(row));
        m_prefixColumn.reset();
    }

    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override
    {
        QSize result = QProxyStyle::sizeFromContents(type, option, size, widget);
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        const Row* row = item && type == CT_MenuItem ? find(*item) : nullptr;
        if (!row)
            return result;
        const qreal first = lineWidth(*row, item->font) + checkColumn(*item);
        qreal width = first;
        if (row->title.note)
            width = std::max(width, nameColumn(item->font) + checkColumn(*item) + noteWidth(*row, item->font));
        result.rwidth() += qCeil(width - advance(item->font, row->title.name));
        if (row->title.note)
            result.rheight() += qCeil(QFontMetricsF(pixelFont(kNotePixels, item->font.weight(), item->font)).height());
        return result;
    }

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override
    {
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        const Row* row = item && element == CE_MenuItem ? find(*item) : nullptr;
        if (!row)
            return QProxyStyle::drawControl(element, option, painter, widget);

        // The style draws the highlight, image and hint; the title and the check mark are ours.
        // (Fusion shows a checked item with an image as a sunken frame round
        // the image, which is easily missed.)
        QStyleOptionMenuItem plain(*item);
        const qsizetype tab = item->text.indexOf(QLatin1Char('\t'));
        plain.text = tab >= 0 ? item->text.mid(tab) : QString();
        plain.checked = false;
        const QFont noteFont = pixelFont(kNotePixels, item->font.weight(), item->font);
        const QFontMetricsF noteMetrics(noteFont);
        if (row->title.note) {
            // The title line is drawn as a row of its own height, the note below it: styles widen the
            // icon column with the row's height (Fusion), which would move a noted row's icon and name
            // right of the others'. The highlight still covers the whole row.
            QStyleOptionMenuItem whole(plain);
            whole.text.clear();
            whole.icon = QIcon();
            // Without an icon a checkable row gets the style's empty box.
            whole.checkType = QStyleOptionMenuItem::NotCheckable;
            QProxyStyle::drawControl(element, &whole, painter, widget);
            plain.rect.setHeight(item->rect.height() - qCeil(noteMetrics.height()));
            // That highlight is the row's one: the title line goes on it as a line not highlighted, in the
            // highlight's colours. A highlight of its own, shorter than the row, drew its edge across the note.
            if (plain.state & State_Selected) {
                plain.state &= ~State_Selected;
                const QColor onHighlight = item->palette.color(QPalette::HighlightedText);
                for (const QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
                    plain.palette.setColor(role, onHighlight);
                // Styles that fill a row that is not highlighted (Windows) fill it with nothing here.
                for (const QPalette::ColorRole role : {QPalette::Window, QPalette::Button, QPalette::Base})
                    plain.palette.setBrush(role, Qt::transparent);
            }
        }
        QProxyStyle::drawControl(element, &plain, painter, widget);

        const bool selected = item->state & State_Selected;
        const QColor text = selected ? item->palette.color(QPalette::HighlightedText) : item->palette.color(QPalette::Text);
        QColor secondary = text;
        secondary.setAlphaF(selected ? 0.75 : 0.55);

        const QFont titleFont = item->font;
        const QFontMetricsF titleMetrics(titleFont);
        const qreal y = plain.rect.top() + (plain.rect.height() - titleMetrics.height()) / 2;
        qreal x = item->rect.left() + textOffset(plain, widget);

        painter->save();
        painter->setFont(titleFont);
        if (item->checked)
            drawCheckMark(painter, QRectF(x, y, titleMetrics.height(), titleMetrics.height()), text);
        x += checkColumn(*item);
        const QRectF line(x, y, item->rect.right() - x, titleMetrics.height());
        auto run = [&](const QString& runText, const QColor& color) {
            painter->setPen(color);
            painter->drawStaticText(QPointF(x, line.top()), laidOut(titleFont, oneLine(runText)));
            x += advance(titleFont, runText);
        };
        // Numbers end where the widest ends, the names start in one column after them.
        const qreal nameLeft = x + nameColumn(titleFont);
        x = nameLeft - advance(titleFont, row->title.prefix);
        run(row->title.prefix, secondary);
        x = nameLeft;
        run(row->title.name, text);
        if (!row->icons.empty()) {
            const qreal space = titleMetrics.horizontalAdvance(QLatin1Char(' '));
            x += 3 * space;
            for (const QPixmap& icon : row->icons) {
                painter->drawPixmap(QRectF(x, line.center().y() - kAppIconSize / 2.0, kAppIconSize, kAppIconSize), icon,
                                    QRectF(icon.rect()));
                x += kAppIconSize + space;
            }
        }
        if (row->title.note) {
            painter->setFont(noteFont);
            painter->setPen(secondary);
            // Under the name, cut short where the row ends.
            const qreal room = item->rect.right() - nameLeft - noteMetrics.averageCharWidth();
            painter->drawStaticText(QPointF(nameLeft, line.bottom()), laidOut(noteFont, elided(noteFont, oneLine(*row->title.note), room)));
        }
        painter->restore();
    }

    // Menus taller than the screen scroll rather than wrap into columns. Alt closes none of them: the
    // desktops' keys shown in them hold it, and they choose their item while the menu is open.
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == SH_Menu_Scrollable)
            return 1;
        if (hint == SH_MenuBar_AltKeyNavigation)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }

private:
    // Room for the check mark before the title, kept by every row of a menu that has checkable ones.
    static qreal checkColumn(const QStyleOptionMenuItem& item)
    {
        return item.menuHasCheckableItems ? QFontMetricsF(item.font).height() * 1.3 : 0;
    }

    static void drawCheckMark(QPainter* painter, const QRectF& box, const QColor& color)
    {
        const QRectF mark = box.adjusted(box.width() * 0.2, box.height() * 0.25, -box.width() * 0.2, -box.height() * 0.25);
        QPainterPath path;
        path.moveTo(mark.left(), mark.center().y());
        path.lineTo(mark.left() + mark.width() * 0.38, mark.bottom());
        path.lineTo(mark.right(), mark.top());
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(color, std::max(1.5, box.height() / 9), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter->setBrush(Qt::NoBrush);
        painter->drawPath(path);
        painter->restore();
    }

    const Row* find(const QStyleOptionMenuItem& item) const
    {
        if (item.icon.isNull())
            return nullptr;
        const auto it = rows.find(item.icon.cacheKey());
        return it == rows.end() ? nullptr : &it->second;
    }

    // Where names start after the number prefixes: past the widest of the tree's, so that the names of
    // desktops 9 and 10 line up.
    qreal nameColumn(const QFont& font) const
    {
        if (m_prefixColumn && m_prefixColumn->first == font)
            return m_prefixColumn->second;
        qreal widest = 0;
        for (const auto& [icon, row] : rows)
            widest = std::max(widest, advance(font, row.title.prefix));
        m_prefixColumn = std::make_pair(font, widest);
        return widest;
    }

    static QString oneLine(QString text)
    {
        for (QChar& c : text) {
            if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char('\t'))
                c = QLatin1Char(' ');
        }
        return text;
    }

    // The room a row's note asks for: all of it, up to the cap.
    static qreal noteWidth(const Row& row, const QFont& font)
    {
        const QFont noteFont = pixelFont(kNotePixels, font.weight(), font);
        const qreal cap = kNoteChars * QFontMetricsF(font).averageCharWidth();
        return std::min(advance(noteFont, oneLine(*row.title.note)) + QFontMetricsF(noteFont).averageCharWidth(), cap);
    }

    qreal lineWidth(const Row& row, const QFont& font) const
    {
        const QFontMetricsF metrics(font);
        qreal width = nameColumn(font) + advance(font, row.title.name);
        if (!row.icons.empty())
            width += 3 * metrics.horizontalAdvance(QLatin1Char(' '))
                + qreal(row.icons.size()) * (kAppIconSize + metrics.horizontalAdvance(QLatin1Char(' ')));
        return width;
    }

    // Where this style starts a menu item's title: found once for each style, font and size of item, by
    // drawing an item with and without a letter and finding the first change.
    int textOffset(const QStyleOptionMenuItem& item, const QWidget* widget) const
    {
        const OffsetKey key{baseStyle()->name(), item.font, item.maxIconWidth, item.rect.width(), item.rect.height(),
                            int(item.checkType), item.menuHasCheckableItems};
        return kept(m_offsets, key, 256, [&] {
            QStyleOptionMenuItem probe(item);
            probe.state &= ~State_Selected;
            probe.rect = QRect(QPoint(0, 0), item.rect.size());
            probe.checked = false;
            probe.text.clear();
            auto render = [&](const QString& text) {
                QImage image(probe.rect.size(), QImage::Format_ARGB32_Premultiplied);
                image.fill(Qt::transparent);
                QPainter painter(&image);
                probe.text = text;
                QProxyStyle::drawControl(CE_MenuItem, &probe, &painter, widget);
                return image;
            };
            const QImage without = render(QString());
            const QImage with = render(QStringLiteral("H"));
            int offset = 0;
            for (int x = 0; x < with.width() && offset == 0; ++x) {
                for (int y = 0; y < with.height(); ++y) {
                    if (with.pixel(x, y) != without.pixel(x, y)) {
                        offset = x - qMax(0, QFontMetrics(item.font).leftBearing(QLatin1Char('H')));
                        break;
                    }
                }
            }
            return offset;
        });
    }

    struct OffsetKey {
        QString style;
        QFont font;
        int iconWidth, width, height, checkType;
        bool checkable;
        bool operator==(const OffsetKey&) const = default;
        friend size_t qHash(const OffsetKey& k, size_t seed = 0)
        {
            return qHashMulti(seed, k.style, k.font, k.iconWidth, k.width, k.height, k.checkType, k.checkable);
        }
    };

    std::map<qint64, Row> rows;
    static inline QHash<OffsetKey, int> m_offsets; // the style's, whichever menu asks
    mutable std::optional<std::pair<QFont, qreal>> m_prefixColumn;
};

// `image` at `size` points on this screen: the same app icons and custom icons show in every menu opened
// while they stand.
QPixmap scaledOnce(const QImage& image, int size)
{
    static QHash<std::pair<qint64, int>, QPixmap> scaled;
    const qreal dpr = qApp->devicePixelRatio();
    const int pixels = qRound(size * dpr);
    return kept(scaled, std::make_pair(image.cacheKey(), pixels), 512, [&] {
        QPixmap pixmap = QPixmap::fromImage(image.scaled(pixels, pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        pixmap.setDevicePixelRatio(dpr);
        return pixmap;
    });
}

struct Builder : std::enable_shared_from_this<Builder> {
    Builder(Scheduler& scheduler, QMenu* root, RowStyle* style) : scheduler(scheduler), root(root), style(style) {}

    Scheduler& scheduler;
    QPointer<QMenu> root;
    RowStyle* style = nullptr; // the root's, which goes with it and its submenus
    std::vector<std::pair<QKeySequence, std::function<void()>>> hinted;

    // Closes the whole menu, then runs the action once the menu is gone.
    std::function<void()> chooser(std::function<void()> action)
    {
        Scheduler* post = &scheduler;
        QPointer<QMenu> top = root;
        return [post, top, action = std::move(action)] {
            if (top)
                top->close();
            if (action)
                post->post(action);
        };
    }

    // Every hinted item of the tree, submenus' too, before any menu is filled.
    void collectHints(const std::vector<MenuItem>& items)
    {
        for (const MenuItem& item : items) {
            if (item.action && item.hasKey())
                hinted.emplace_back(QKeySequence(QKeyCombination(item.modifiers, item.key)), chooser(item.action));
            collectHints(item.children);
        }
    }

    QIcon icon(const MenuItem& item, const QPalette& palette)
    {
        const qreal dpr = qApp->devicePixelRatio();
        if (!item.picture.isNull())
            return QIcon(scaledOnce(item.picture, kImageSize));
        if (item.symbol.isEmpty())
            return {};
        const QColor color = item.symbolTint.value_or(palette.color(QPalette::Text));
        const QPixmap symbol = SymbolCatalogue::image(item.symbol, kImageSize, color, dpr);
        // A QIcon of its own, so that every row is known by its icon.
        return symbol.isNull() ? QIcon() : QIcon(symbol);
    }

    // Takes what it shows from `items`: a submenu's rows go with it until it shows.
    void fill(QMenu* menu, std::vector<MenuItem>& items)
    {
        menu->setStyle(style);
        menu->setSeparatorsCollapsible(false);
        menu->setToolTipsVisible(true);
        // A hint's keys choose its item from whichever menu of the tree is open.
        for (const auto& [keys, choose] : hinted) {
            auto* shortcut = new QShortcut(keys, menu);
            shortcut->setContext(Qt::WindowShortcut);
            QObject::connect(shortcut, &QShortcut::activated, menu, choose);
        }
        for (MenuItem& item : items) {
            if (item.isSeparator) {
                menu->addSeparator();
                continue;
            }
            const bool enabled = choosable(item); // before its children go to its submenu
            const QString hint = hintText(item);
            QString text = escapedTitle(item.title);
            if (!hint.isEmpty())
                text += QLatin1Char('\t') + hint;
            QAction* action = nullptr;
            if (!item.children.empty()) {
                QMenu* sub = new QMenu(text, menu);
                // Filled as it is about to show: most openings show no submenu, and its rows, their keys and
                // their polish would cost every opening its time.
                QObject::connect(sub, &QMenu::aboutToShow, sub,
                                 [self = shared_from_this(), sub, children = std::move(item.children)]() mutable {
                                     self->fill(sub, children);
                                 },
                                 Qt::SingleShotConnection);
                action = menu->addMenu(sub);
            } else {
                action = menu->addAction(text);
            }
            action->setEnabled(enabled);
            if (!item.toolTip.isEmpty())
                action->setToolTip(item.toolTip);
            QIcon image = icon(item, menu->palette());
            if (item.rich) {
                // Every row gets an icon of its own, which is how the style knows it.
                if (image.isNull()) {
                    static const QPixmap blank = [] {
                        QPixmap pixmap(kImageSize, kImageSize);
                        pixmap.fill(Qt::transparent);
                        return pixmap;
                    }();
                    image = QIcon(blank);
                }
                Row row;
                row.icons.reserve(item.rich->appIcons.size());
                for (const QImage& picture : item.rich->appIcons)
                    row.icons.push_back(scaledOnce(picture, kAppIconSize));
                item.rich->appIcons.clear(); // drawn from the row's own
                row.title = std::move(*item.rich);
                style->addRow(image.cacheKey(), std::move(row));
            }
            if (!image.isNull())
                action->setIcon(image);
            if (item.state != MenuItem::State::off) {
                action->setCheckable(true);
                action->setChecked(true);
            }
            if (item.action) {
                QObject::connect(action, &QAction::triggered, menu, [choose = chooser(std::move(item.action))] { choose(); });
            }
        }
    }
};

} // namespace

QString escapedTitle(const QString& title)
{
    QString text = title;
    text.replace(QLatin1Char('&'), QStringLiteral("&&"));
    text.replace(QLatin1Char('\t'), QLatin1Char(' '));
    return text;
}

QString hintText(const MenuItem& item)
{
    if (!item.hasKey())
        return {};
    return QKeySequence(QKeyCombination(item.modifiers, item.key)).toString(QKeySequence::NativeText);
}

QMenu* build(std::vector<MenuItem> items, Scheduler& scheduler, QWidget* parent, bool deleteOnClose)
{
    auto* menu = new QMenu(parent);
    auto* style = new RowStyle;
    style->setParent(menu);
    const auto builder = std::make_shared<Builder>(scheduler, menu, style);
    builder->collectHints(items);
    builder->fill(menu, items);
    if (deleteOnClose)
        QObject::connect(menu, &QMenu::aboutToHide, menu, &QObject::deleteLater);
    return menu;
}

bool choosable(const MenuItem& item)
{
    return item.enabled && (item.action || !item.children.empty());
}

QMenu* popUp(std::vector<MenuItem> items, Scheduler& scheduler, QPoint at)
{
    QMenu* menu = build(std::move(items), scheduler, nullptr, true);
    menu->popup(at);
    return menu;
}

QPoint placeBeside(const QRect& anchor, const QSize& size, const QRect& screen)
{
    const bool lowerHalf = anchor.center().y() > screen.center().y();
    int y = lowerHalf ? anchor.top() - size.height() : anchor.bottom() + 1;
    // Kept on the screen; a menu taller than it starts at its top.
    y = std::max(screen.top(), std::min(y, screen.bottom() + 1 - size.height()));
    const int x = std::max(screen.left(), std::min(anchor.left(), screen.right() + 1 - size.width()));
    return {x, y};
}

namespace {

// Moves its menu beside the anchor as the menu shows, before its window is mapped, then lets it be.
class BesidePlacer final : public QObject {
public:
    BesidePlacer(const QRect& anchor, const QRect& screen, QMenu* menu) : QObject(menu), m_anchor(anchor), m_screen(screen) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show) {
            auto* menu = static_cast<QWidget*>(watched);
            menu->removeEventFilter(this);
            menu->move(placeBeside(m_anchor, menu->size(), m_screen));
        }
        return false;
    }

private:
    QRect m_anchor, m_screen;
};

} // namespace

QMenu* popUpBeside(std::vector<MenuItem> items, Scheduler& scheduler, const QRect& anchor)
{
    QMenu* menu = build(std::move(items), scheduler, nullptr, true);
    const QScreen* screen = QGuiApplication::screenAt(anchor.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen) {
        menu->popup(anchor.bottomLeft());
        return menu;
    }
    // Placed as it shows, at the size it was laid out to: Qt lays out a new menu again as it pops up, so
    // measuring it first would lay it out twice.
    const QRect area = screen->geometry();
    auto* placer = new BesidePlacer(anchor, area, menu);
    menu->installEventFilter(placer);
    menu->popup(placeBeside(anchor, QSize(), area));
    return menu;
}

} // namespace lumivast::MenuAdapter
