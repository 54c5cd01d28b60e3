#include "Platform/X11/OwnNames.h"

#include "Foundation/DataFile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

namespace lumivast::x11 {

namespace {

// i3 makes a workspace when it is opened and drops it once it is left empty, naming each itself; bspwm and
// herbstluftwm name their desktops in their own settings and write their whole list again at each change,
// over any name written into it; cwm writes the list again at every change of it, its own write included, so
// a single write sets it rewriting the list without end.
const std::set<QString>& builtIn()
{
    static const std::set<QString> managers{QStringLiteral("i3"), QStringLiteral("bspwm"), QStringLiteral("herbstluftwm"),
                                            QStringLiteral("CWM")};
    return managers;
}

QString filePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Lumivast/window-managers.json");
}

// By window manager: the managed numbers of the places whose records went to its names.
constexpr const char* kCarried = "carried";
// Written by earlier versions: the window managers whose records they carried over, all at once.
constexpr const char* kTakenUp = "takenUp";
// Written by earlier versions: the window managers they once saw naming their desktops, kept for good. What
// another program did under a window manager was taken for that window manager's doing; it is not read.
constexpr const char* kSeenOnce = "namingTheirDesktops";

bool acceptFile(const QJsonDocument& document)
{
    return document.isObject();
}

QJsonObject readFile()
{
    const auto document = DataFile::readJson(filePath(), &acceptFile);
    return document ? document->object() : QJsonObject();
}

bool listed(const QJsonObject& file, const char* key, const QString& manager)
{
    for (const QJsonValue& value : file.value(QLatin1String(key)).toArray()) {
        if (value.isString() && value.toString() == manager)
            return true;
    }
    return false;
}

} // namespace

bool namesItsDesktops(const QString& manager)
{
    return !manager.isEmpty() && builtIn().contains(manager);
}

std::optional<CarriedPlaces> carriedPlaces(const QString& manager)
{
    const QJsonObject file = readFile();
    if (listed(file, kTakenUp, manager))
        return CarriedPlaces{.all = true, .managed = {}};
    const QJsonValue entry = file.value(QLatin1String(kCarried)).toObject().value(manager);
    if (entry.isUndefined())
        return std::nullopt;
    // A list the program did not write is taken for everything carried: nothing is carried twice.
    if (!entry.isArray())
        return CarriedPlaces{.all = true, .managed = {}};
    CarriedPlaces carried;
    for (const QJsonValue& value : entry.toArray()) {
        const double number = value.toDouble(-1);
        if (number >= 1 && number <= double(std::uint32_t(-1)) && number == double(std::uint64_t(number)))
            carried.managed.insert(std::uint64_t(number));
        else
            carried.all = true;
    }
    return carried;
}

bool noteCarriedPlaces(const QString& manager, const std::set<std::uint64_t>& places)
{
    QJsonObject file = readFile();
    file.remove(QLatin1String(kSeenOnce));
    QJsonObject carried = file.value(QLatin1String(kCarried)).toObject();
    std::set<std::uint64_t> all = places;
    for (const QJsonValue& value : carried.value(manager).toArray())
        all.insert(std::uint64_t(value.toInteger()));
    all.erase(0);
    QJsonArray list;
    for (const std::uint64_t place : all)
        list.append(qint64(place));
    carried.insert(manager, list);
    file.insert(QLatin1String(kCarried), carried);
    return DataFile::write(filePath(), QJsonDocument(file).toJson());
}

} // namespace lumivast::x11
