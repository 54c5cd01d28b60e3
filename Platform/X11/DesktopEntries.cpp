#include "Platform/X11/DesktopEntries.h"

#include "Platform/X11/EntryReader.h"
#include "Platform/X11/X11Log.h"

namespace lumivast::x11 {

namespace EntriesModule {

OwnModule& module()
{
    static OwnModule instance(kInterface, lcX11, "installed applications are not read");
    return instance;
}

EntryReader* reader()
{
    // One for the process: GIO keeps its own threads and caches for it.
    return madeOnce<EntryReader>(module());
}

} // namespace EntriesModule

DesktopEntries& DesktopEntries::shared()
{
    static DesktopEntries entries;
    return entries;
}

DesktopEntries::DesktopEntries() = default;

DesktopEntries::~DesktopEntries() = default;

void DesktopEntries::forget()
{
    std::lock_guard lock(m_mutex);
    m_read = false;
    m_byClass.clear();
}

std::optional<DesktopEntries::Application> DesktopEntries::forClass(const QString& windowClass)
{
    if (windowClass.isEmpty())
        return std::nullopt;
    std::lock_guard lock(m_mutex);
    if (!m_read) {
        EntryReader* reader = EntriesModule::reader();
        if (reader && !std::exchange(m_watched, true))
            reader->watch([this] { forget(); });
        // One reading of every entry answers every class until the folders change. A class an
        // entry names in StartupWMClass goes to it before an entry that only has the class's id.
        std::map<QString, Application> byId;
        for (EntryReader::Entry& entry : reader ? reader->all() : std::vector<EntryReader::Entry>()) {
            const Application app{std::move(entry.id), std::move(entry.name)};
            if (!entry.wmClass.isEmpty())
                m_byClass.try_emplace(entry.wmClass.toLower(), app);
            byId.try_emplace(app.id.toLower(), app);
        }
        for (auto& [key, app] : byId)
            m_byClass.try_emplace(key, std::move(app));
        m_read = true;
    }
    const auto it = m_byClass.find(windowClass.toLower());
    if (it == m_byClass.end())
        return std::nullopt;
    return it->second;
}

std::optional<QString> DesktopEntries::fileOf(const QString& id)
{
    EntryReader* reader = EntriesModule::reader();
    return reader ? reader->fileOf(id) : std::nullopt;
}

QString DesktopEntries::iconOf(const QString& id)
{
    EntryReader* reader = EntriesModule::reader();
    return reader ? reader->iconOf(id) : QString();
}

QString DesktopEntries::iconOfFile(const QString& path)
{
    EntryReader* reader = EntriesModule::reader();
    return reader ? reader->iconOfFile(path) : QString();
}

std::optional<QString> DesktopEntries::nameOfFile(const QString& path)
{
    EntryReader* reader = EntriesModule::reader();
    return reader ? reader->nameOfFile(path) : std::nullopt;
}

std::optional<QString> DesktopEntries::titleOfFile(const QString& path)
{
    if (!path.endsWith(QLatin1String(".desktop")))
        return std::nullopt;
    EntryReader* reader = EntriesModule::reader();
    return reader ? reader->titleOfFile(path) : std::nullopt;
}

std::expected<std::int32_t, QString> DesktopEntries::launch(const QString& path, const QStringList& arguments)
{
    EntryReader* reader = EntriesModule::reader();
    if (!reader)
        return std::unexpected(QStringLiteral("The application could not be started."));
    return reader->launch(path, arguments);
}

} // namespace lumivast::x11
