#include "Platform/X11/DesktopEntries.h"

#include "Platform/X11/EntryFiles.h"
#include "Platform/X11/EntryReader.h"
#include "Platform/X11/X11Log.h"

#include <QFile>

#include <sys/stat.h>

#include <algorithm>

namespace lumivast::x11 {

namespace EntriesModule {

OwnModule& module()
{
    static OwnModule instance(kInterface, lcX11, "applications cannot be started");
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
    static DesktopEntries entries(entryFolders(), [] {
        return std::chrono::duration_cast<Duration>(std::chrono::steady_clock::now().time_since_epoch());
    });
    return entries;
}

DesktopEntries::DesktopEntries(QStringList folders, std::function<Duration()> now)
    : m_folders(std::move(folders))
    , m_now(std::move(now))
{
}

DesktopEntries::Signature DesktopEntries::signatureOf(const QString& path)
{
    // A folder's signature changes as an entry comes, goes or is put in place of another; an entry's, as
    // it is written where it stands.
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    const auto ns = [](const timespec& t) { return std::int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec; };
    return {ns(info.st_mtim), ns(info.st_ctim), std::int64_t(info.st_size), std::uint64_t(info.st_ino)};
}

void DesktopEntries::refresh()
{
    const Duration now = m_now();
    if (m_read && now - m_lookedAt < kLookAgain)
        return;
    m_lookedAt = now;
    if (m_read && std::all_of(m_stamps.begin(), m_stamps.end(),
                              [](const Stamp& stamp) { return signatureOf(stamp.path) == stamp.signature; }))
        return;
    // A stamp is taken before what it stands for is read (a sub-folder's once the reading found it), so a change
    // made during the reading shows at the next look. A root that does not exist yet is stamped too.
    m_stamps.clear();
    const auto stamp = [this](const QString& path) { m_stamps.push_back({path, signatureOf(path)}); };
    std::for_each(m_folders.begin(), m_folders.end(), stamp);
    const EntryIndex index = indexEntries(m_folders);
    std::for_each(index.folders.begin(), index.folders.end(), stamp);
    m_byClass.clear();
    m_files.clear();
    // A class an entry names in StartupWMClass goes to it before an entry that only has the class's id.
    std::map<QString, Application> byId;
    for (const auto& [id, file] : index.entries) {
        stamp(file);
        const std::optional<EntryFile> entry = EntryFile::read(file);
        if (!entry || !entry->application || entry->hidden)
            continue;
        m_files.emplace(id, file);
        const Application app{id, entry->name};
        if (!entry->wmClass.isEmpty())
            m_byClass.try_emplace(entry->wmClass.toLower(), app);
        byId.try_emplace(id.toLower(), app);
    }
    for (auto& [key, app] : byId)
        m_byClass.try_emplace(key, std::move(app));
    m_read = true;
}

std::optional<DesktopEntries::Application> DesktopEntries::forClass(const QString& windowClass)
{
    if (windowClass.isEmpty())
        return std::nullopt;
    std::lock_guard lock(m_mutex);
    refresh();
    const auto it = m_byClass.find(windowClass.toLower());
    if (it == m_byClass.end())
        return std::nullopt;
    return it->second;
}

std::optional<QString> DesktopEntries::fileOf(const QString& id)
{
    std::lock_guard lock(m_mutex);
    refresh();
    const auto it = m_files.find(id);
    if (it == m_files.end())
        return std::nullopt;
    return it->second;
}

QString DesktopEntries::iconOf(const QString& id)
{
    const std::optional<QString> file = fileOf(id);
    return file ? iconOfFile(*file) : QString();
}

QString DesktopEntries::iconOfFile(const QString& path)
{
    const std::optional<EntryFile> entry = EntryFile::read(path);
    return entry && entry->application ? entry->icon : QString();
}

std::optional<QString> DesktopEntries::nameOfFile(const QString& path)
{
    const std::optional<EntryFile> entry = EntryFile::read(path);
    if (!entry || !entry->application)
        return std::nullopt;
    return entry->name;
}

std::optional<QString> DesktopEntries::titleOfFile(const QString& path)
{
    if (!path.endsWith(QLatin1String(".desktop")))
        return std::nullopt;
    const std::optional<EntryFile> entry = EntryFile::read(path);
    if (!entry || !entry->application || entry->hidden || !entry->listed)
        return std::nullopt;
    return entry->name;
}

std::expected<std::int32_t, QString> DesktopEntries::launch(const QString& path, const QStringList& arguments)
{
    EntryReader* reader = EntriesModule::reader();
    if (!reader)
        return std::unexpected(QStringLiteral("The application could not be started."));
    return reader->launch(path, arguments);
}

} // namespace lumivast::x11
