#include "UI/MenuBar/BadgeMemory.h"

#include "Foundation/DataFile.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QFileInfo>
#include <QIODevice>

#include <cstring>
#include <utility>

namespace lumivast {

namespace {

constexpr quint32 kMagic = 0x4c564231; // "LVB1"
constexpr int kLargestSide = 512;
constexpr QDataStream::Version kStreamVersion = QDataStream::Qt_6_0;
const QString kSuffix = QStringLiteral(".badge");
// A badge's file holds at most kLargestSide² pixels of four bytes, its key and a few numbers: a larger
// one is no badge of the program's, and is not read.
constexpr qsizetype kLargestFileBytes = qsizetype(kLargestSide) * kLargestSide * 4 + 64 * 1024;

// Raw premultiplied pixels: reading them back needs no image decoder, so the
// launch loads no image-format plugin for them.
QByteArray encode(const QString& key, const QImage& picture)
{
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QByteArray pixels;
    pixels.reserve(qsizetype(image.width()) * image.height() * 4);
    for (int y = 0; y < image.height(); ++y)
        pixels.append(reinterpret_cast<const char*>(image.constScanLine(y)), qsizetype(image.width()) * 4);
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(kStreamVersion);
    out << kMagic << key << qint32(image.width()) << qint32(image.height()) << image.devicePixelRatio()
        << qint32(image.dotsPerMeterX()) << qint32(image.dotsPerMeterY()) << pixels;
    return bytes;
}

std::optional<QImage> decode(const QString& key, const QByteArray& bytes)
{
    QDataStream in(bytes);
    in.setVersion(kStreamVersion);
    quint32 magic = 0;
    QString storedKey;
    qint32 width = 0, height = 0, dpmX = 0, dpmY = 0;
    double ratio = 0;
    QByteArray pixels;
    in >> magic;
    if (magic != kMagic)
        return std::nullopt;
    in >> storedKey >> width >> height >> ratio >> dpmX >> dpmY >> pixels;
    if (in.status() != QDataStream::Ok || storedKey != key || width < 1 || height < 1 || width > kLargestSide
        || height > kLargestSide || !(ratio > 0 && ratio <= 16) || pixels.size() != qsizetype(width) * height * 4)
        return std::nullopt;
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < height; ++y)
        std::memcpy(image.scanLine(y), pixels.constData() + qsizetype(y) * width * 4, std::size_t(width) * 4);
    image.setDevicePixelRatio(ratio);
    image.setDotsPerMeterX(dpmX);
    image.setDotsPerMeterY(dpmY);
    return image;
}

} // namespace

BadgeMemory::BadgeMemory(QString folder) : m_folder(std::move(folder))
{
    DataFile::addWrittenFolder(m_folder);
}

QString BadgeMemory::fileFor(const QString& key) const
{
    const QByteArray hash = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha1).toHex().left(24);
    return m_folder + QLatin1Char('/') + QString::fromLatin1(hash) + kSuffix;
}

std::optional<QImage> BadgeMemory::recall(const QString& key) const
{
    const DataFile::ReadResult file = DataFile::read(fileFor(key), kLargestFileBytes);
    if (file.status != DataFile::ReadStatus::Read)
        return std::nullopt;
    return decode(key, file.bytes);
}

void BadgeMemory::keep(const QString& key, const QImage& image)
{
    if (!image.isNull())
        m_pending[key] = image;
}

void BadgeMemory::flush()
{
    const std::map<QString, QImage> pending = std::exchange(m_pending, {});
    bool wrote = false;
    for (const auto& [key, image] : pending) {
        const std::optional<QImage> stored = recall(key);
        if (stored && *stored == image && stored->devicePixelRatio() == image.devicePixelRatio())
            continue;
        wrote = DataFile::write(fileFor(key), encode(key, image)) || wrote;
    }
    if (wrote) {
        removeOldest();
        DataFile::removeLeftovers(m_folder); // of writes a kill cut short
    }
}

void BadgeMemory::removeOldest()
{
    // Filtered by hand: a name filter is a regular expression, and its library would come into memory for it.
    QFileInfoList files = QDir(m_folder).entryInfoList(QDir::Files, QDir::Time);
    files.removeIf([](const QFileInfo& file) { return !file.fileName().endsWith(kSuffix); });
    while (files.size() > kKept)
        QFile::remove(files.takeLast().filePath());
}

} // namespace lumivast
