#include "Core/Overview/WallpaperLoader.h"

#include "Core/Demo/DemoMode.h"
#include "Foundation/DataFile.h"
#include "Platform/Platform.h"

#include <QBuffer>
#include <QImageReader>

#include <algorithm>
#include <cmath>

namespace lumivast::WallpaperLoader {

std::optional<QImage> image(const ScreenInfo& screen)
{
    if (DemoMode::isOn())
        return DemoMode::wallpaper(screen.frame.size().toSize());
    const std::optional<QUrl> url = Platform::current().workspace().desktopImageURL(screen);
    if (!url || !url->isLocalFile())
        return std::nullopt;
    // Without blocking and bounded: on the real desktop the program's own copy in its private folder,
    // where a pipe or a device in its place would otherwise hold the overview.
    DataFile::ReadResult file = DataFile::read(url->toLocalFile(), DataFile::kMaxPictureBytes);
    if (file.status != DataFile::ReadStatus::Read)
        return std::nullopt;
    QBuffer bytes(&file.bytes);
    bytes.open(QIODevice::ReadOnly);
    QImageReader reader(&bytes);
    reader.setAutoTransform(true);
    const int largest = int(std::max(screen.frame.width(), screen.frame.height()) / 2);
    const QSize size = reader.size();
    if (!size.isValid() || largest < 1)
        return std::nullopt;
    // The bound is square, so it holds whichever way the picture is turned afterwards.
    if (std::max(size.width(), size.height()) > largest)
        reader.setScaledSize(size.scaled(largest, largest, Qt::KeepAspectRatio));
    QImage decoded = reader.read();
    if (decoded.isNull())
        return std::nullopt;
    return decoded;
}

} // namespace lumivast::WallpaperLoader
