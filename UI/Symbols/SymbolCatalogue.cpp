#include "UI/Symbols/SymbolCatalogue.h"

#include <QFile>
#include <QHash>
#include <QImageReader>
#include <QPainter>

#include <utility>

static void initSymbolResources()
{
    Q_INIT_RESOURCE(symbols);
}

namespace lumivast::SymbolCatalogue {

namespace {

QString resourcePath(const QString& name)
{
    static const bool initialised = (initSymbolResources(), true);
    Q_UNUSED(initialised);
    return QStringLiteral(":/symbols/") + name + QStringLiteral(".svg");
}

} // namespace

bool contains(const QString& name)
{
    return !name.isEmpty() && QFile::exists(resourcePath(name));
}

namespace {

struct Drawn {
    QString name;
    int size;
    QRgb color;
    qreal devicePixelRatio;
    bool operator==(const Drawn&) const = default;
    friend size_t qHash(const Drawn& d, size_t seed = 0)
    {
        return qHashMulti(seed, d.name, d.size, d.color, d.devicePixelRatio);
    }
};

QPixmap draw(const QString& name, int size, const QColor& color, qreal devicePixelRatio)
{
    if (!contains(name))
        return {};
    // Through Qt's SVG image plugin, so the SVG library loads with the first symbol drawn (just after
    // the launch's first snapshot) rather than with the program.
    const int pixels = qRound(size * devicePixelRatio);
    QImageReader reader(resourcePath(name), "svg");
    reader.setScaledSize(QSize(pixels, pixels));
    QImage drawing = reader.read();
    if (drawing.isNull()) {
        // Without Qt's SVG plugin no symbol draws; say so once, not on every paint.
        static bool told = false;
        if (!std::exchange(told, true))
            qWarning("Symbol %s could not be drawn: %s", qPrintable(name), qPrintable(reader.errorString()));
        return {};
    }
    drawing.convertTo(QImage::Format_ARGB32_Premultiplied);
    // The icons draw in one colour; tint every drawn pixel.
    QPainter painter(&drawing);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(drawing.rect(), color);
    painter.end();
    QPixmap pixmap = QPixmap::fromImage(std::move(drawing));
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}

} // namespace

QPixmap image(const QString& name, int size, const QColor& color, qreal devicePixelRatio)
{
    if (name.isEmpty() || size <= 0)
        return {};
    // Lists, pickers, labels and menus ask for the same few symbols on every build and paint; parsing
    // and drawing the SVG each time was most of their cost, and a name the catalogue lacks is kept as
    // none. Main thread only, as pixmaps are.
    static QHash<Drawn, QPixmap> drawn;
    Drawn key{name, size, color.rgba(), devicePixelRatio};
    if (const auto it = drawn.constFind(key); it != drawn.constEnd())
        return *it;
    if (drawn.size() > 512)
        drawn.clear();
    QPixmap pixmap = draw(name, size, color, devicePixelRatio);
    drawn.insert(std::move(key), pixmap);
    return pixmap;
}

} // namespace lumivast::SymbolCatalogue
