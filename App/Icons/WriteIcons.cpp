// Writes the program's icon into an icon theme's folder, one PNG a size (16x16/apps/lumivast.png...), for
// scripts/install-desktop-entry to install beside the desktop entry that names it.
#include "UI/MenuBar/BrandIcon.h"

#include <QDir>
#include <QString>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s THEME-FOLDER\n", argv[0]);
        return 2;
    }
    const QString theme = QString::fromLocal8Bit(argv[1]);
    for (const int pixels : lumivast::BrandIcon::kIconSizes) {
        const QString folder = QStringLiteral("%1/%2x%2/apps").arg(theme).arg(pixels);
        const QString file = folder + QStringLiteral("/lumivast.png");
        if (!QDir().mkpath(folder) || !lumivast::BrandIcon::applicationImage(pixels).save(file)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
