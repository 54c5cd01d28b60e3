#include "Platform/X11/OwnNames.h"

#include "Foundation/DataFile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

#include <mutex>
#include <set>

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

constexpr const char* kSeen = "namingTheirDesktops"; // found so by what they did
constexpr const char* kTaken = "takenUp";            // the program's records were carried over to their names

bool acceptFile(const QJsonDocument& document)
{
    return document.isObject();
}

// The file as last read or written, read again when the data folder is another (another user's home in a test).
struct Kept {
    std::mutex mutex;
    QString path;
    std::set<QString> seen;
    std::set<QString> taken;
};

Kept& kept()
{
    static Kept k;
    return k;
}

std::set<QString> namesIn(const QJsonObject& object, const char* key)
{
    std::set<QString> names;
    for (const QJsonValue& value : object.value(QLatin1String(key)).toArray()) {
        if (value.isString() && !value.toString().isEmpty())
            names.insert(value.toString());
    }
    return names;
}

// Under the lock.
void load(Kept& k)
{
    const QString path = filePath();
    if (path == k.path)
        return;
    k.path = path;
    const auto document = DataFile::readJson(path, &acceptFile);
    const QJsonObject object = document ? document->object() : QJsonObject();
    k.seen = namesIn(object, kSeen);
    k.taken = namesIn(object, kTaken);
}

void save(const Kept& k)
{
    const auto array = [](const std::set<QString>& names) {
        QJsonArray list;
        for (const QString& name : names)
            list.append(name);
        return list;
    };
    const QJsonObject object{{QLatin1String(kSeen), array(k.seen)}, {QLatin1String(kTaken), array(k.taken)}};
    (void)DataFile::write(k.path, QJsonDocument(object).toJson()); // a failure is logged; noted again next time
}

} // namespace

bool namesItsDesktops(const QString& manager)
{
    if (manager.isEmpty())
        return false;
    if (builtIn().contains(manager))
        return true;
    Kept& k = kept();
    std::lock_guard lock(k.mutex);
    load(k);
    return k.seen.contains(manager);
}

bool alreadyNoted(const QString& manager)
{
    Kept& k = kept();
    std::lock_guard lock(k.mutex);
    load(k);
    if (!k.taken.insert(manager).second)
        return true;
    save(k);
    return false;
}

void noteNamesItsDesktops(const QString& manager)
{
    if (manager.isEmpty() || builtIn().contains(manager))
        return;
    Kept& k = kept();
    std::lock_guard lock(k.mutex);
    load(k);
    if (k.seen.insert(manager).second)
        save(k);
}

} // namespace lumivast::x11
