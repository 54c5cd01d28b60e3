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

// The folders' trees, each watched through the system; the entries look for themselves again once one cannot be.
class DesktopEntries::Watch final : public FileWatch {
public:
    explicit Watch(DesktopEntries& entries) : m_entries(entries) {}
    ~Watch() override { stopCounting(); }

    bool start(FileWatcher& watcher)
    {
        for (const QString& folder : m_entries.m_folders) {
            auto tree = watcher.watchFolders(folder, [this](FolderChange change) { told(change); });
            if (!tree)
                return false;
            m_trees.push_back(std::move(tree));
        }
        // What was read before the watches were there may be old: read once more. Marked before the watch
        // counts, so that a lookup that sees the watch sees the mark too.
        m_entries.m_stale = true;
        m_entries.m_watches += 1;
        m_counted = true;
        return true;
    }

private:
    void told(FolderChange change)
    {
        m_entries.m_stale = true;
        if (change == FolderChange::Unwatched) {
            stopCounting();
            m_trees.clear(); // their watches go to others
        }
    }

    void stopCounting()
    {
        if (!std::exchange(m_counted, false))
            return;
        m_entries.m_watches -= 1;
        // Nothing was stamped while watched: the next look reads and stamps.
        m_entries.m_stale = true;
    }

    DesktopEntries& m_entries;
    std::vector<std::unique_ptr<FileWatch>> m_trees;
    bool m_counted = false;
};

std::unique_ptr<FileWatch> DesktopEntries::watchWith(FileWatcher& watcher)
{
    auto watch = std::make_unique<Watch>(*this);
    if (!watch->start(watcher))
        return nullptr;
    return watch;
}

DesktopEntries::Costs DesktopEntries::costs()
{
    std::lock_guard lock(m_mutex);
    return m_costs;
}

DesktopEntries::Signature DesktopEntries::signatureOf(const QString& path)
{
    // A folder's signature changes as an entry comes, goes or is put in place of another; an entry's, as
    // it is written where it stands.
    ++m_costs.stats;
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    const auto ns = [](const timespec& t) { return std::int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec; };
    return {ns(info.st_mtim), ns(info.st_ctim), std::int64_t(info.st_size), std::uint64_t(info.st_ino)};
}

void DesktopEntries::refresh()
{
    // Watched, nothing needs a look until the system tells of a change, but what links reach.
    if (m_read && m_watches > 0 && !m_stale && m_stamps.empty())
        return;
    const Duration now = m_now();
    if (m_read && now - m_lookedAt < kLookAgain)
        return;
    m_lookedAt = now;
    // Cleared before the reading: a change told during it is read at the next look.
    const bool stale = m_stale.exchange(false);
    const bool watched = m_watches > 0;
    if (m_read && !stale
        && std::all_of(m_stamps.begin(), m_stamps.end(),
                       [this](const Stamp& stamp) { return signatureOf(stamp.path) == stamp.signature; }))
        return;
    read(watched);
}

void DesktopEntries::read(bool watched)
{
    // A stamp is taken before what it stands for is read (a sub-folder's once the reading found it), so a change
    // made during the reading shows at the next look. A root that does not exist yet is stamped too. Watched,
    // only what links reach is stamped.
    ++m_costs.readings;
    m_stamps.clear();
    const auto stamp = [this, watched](const QString& path) {
        if (!watched)
            m_stamps.push_back({path, signatureOf(path)});
    };
    std::for_each(m_folders.begin(), m_folders.end(), stamp);
    const EntryIndex index = indexEntries(m_folders);
    std::for_each(index.folders.begin(), index.folders.end(), stamp);
    if (watched) {
        for (const QString& link : index.links)
            m_stamps.push_back({link, signatureOf(link)});
    }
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
