#include "Platform/X11/DesktopEntries.h"

#include "Platform/X11/EntryFiles.h"
#include "Platform/X11/EntryReader.h"
#include "Platform/X11/X11Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include <algorithm>
#include <set>
#include <tuple>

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
        for (std::size_t folder = 0; folder < std::size_t(m_entries.m_folders.size()); ++folder) {
            auto tree = watcher.watchFolders(m_entries.m_folders[int(folder)],
                                             [this, folder](const FolderNews& news) { told(folder, news); });
            if (!tree)
                return false;
            m_trees.push_back(std::move(tree));
        }
        // What was read before the watches were there may be old: read once more. Marked before the watch
        // counts, so that a lookup that sees the watch sees the mark too.
        tellEverything();
        m_entries.m_watches += 1;
        m_counted = true;
        return true;
    }

private:
    // More news than this before a look has every entry read again: the paths are not kept without end.
    static constexpr std::size_t kMostPaths = 4096;

    void told(std::size_t folder, const FolderNews& news)
    {
        if (news.change == FolderChange::Unwatched) {
            stopCounting();
            m_trees.clear(); // their watches go to others
            return;
        }
        if (news.anything) {
            tellEverything();
            return;
        }
        {
            std::lock_guard lock(m_entries.m_newsMutex);
            News& kept = m_entries.m_news;
            for (const QString& path : news.paths)
                kept.paths.emplace(folder, path);
            if (kept.paths.size() > kMostPaths) {
                kept.paths.clear();
                kept.everything = true;
            }
        }
        m_entries.m_stale = true;
    }

    void tellEverything()
    {
        {
            std::lock_guard lock(m_entries.m_newsMutex);
            m_entries.m_news = {true, {}};
        }
        m_entries.m_stale = true;
    }

    void stopCounting()
    {
        if (!std::exchange(m_counted, false))
            return;
        m_entries.m_watches -= 1;
        // Nothing was stamped while watched: the next look reads and stamps.
        tellEverything();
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
    // Taken before the reading: a change told during it is read at the next look.
    m_stale = false;
    News news;
    {
        std::lock_guard lock(m_newsMutex);
        news = std::exchange(m_news, {});
    }
    const bool watched = m_watches > 0;
    const auto unchanged = [this] {
        return std::all_of(m_stamps.begin(), m_stamps.end(),
                           [this](const Stamp& stamp) { return signatureOf(stamp.path) == stamp.signature; });
    };
    if (!m_read || !watched || news.everything) {
        if (m_read && !news.everything && news.paths.empty() && unchanged())
            return;
        read(watched);
        return;
    }
    // Watched: what a link reaches changed with no word from the system, or only what it told of did.
    if (!unchanged()) {
        read(true);
        return;
    }
    if (news.paths.empty())
        return;
    // A folder read again is read with everything in it: what was told of beneath it is not read twice.
    std::vector<QString> walked;
    std::size_t walkedIn = 0;
    bool changed = false;
    for (const auto& [folder, path] : news.paths) {
        if (folder != walkedIn)
            walked.clear();
        walkedIn = folder;
        if (std::any_of(walked.begin(), walked.end(), [&path](const QString& w) {
                return path.startsWith(w) && path.size() > w.size() && path.at(w.size()) == QLatin1Char('/');
            }))
            continue;
        if (QString read = readAgain(folder, path, changed); !read.isEmpty())
            walked.push_back(std::move(read));
    }
    if (changed)
        answer(false);
}

void DesktopEntries::read(bool watched)
{
    // A stamp is taken before what it stands for is read (a sub-folder's once the reading found it), so a change
    // made during the reading shows at the next look. A root that does not exist yet is stamped too. Watched,
    // only what links reach is stamped.
    ++m_costs.readings;
    m_stamps.clear();
    m_known.assign(std::size_t(m_folders.size()), Folder{});
    for (const QString& folder : m_folders) {
        if (!watched)
            m_stamps.push_back({folder, signatureOf(folder)});
    }
    for (std::size_t i = 0; i < m_known.size(); ++i) {
        Folder& folder = m_known[i];
        folder.root = QDir::cleanPath(QDir(m_folders[int(i)]).absolutePath());
        const EntryIndex index = indexEntries(folder.root, folder.root);
        if (!watched) {
            for (const QString& beneath : index.folders)
                m_stamps.push_back({beneath, signatureOf(beneath)});
        }
        learn(i, index, watched);
    }
    answer(!watched);
    m_read = true;
}

namespace {

// Whether a link beneath `root` leads to a folder: what is in it may have another way too, and the system tells
// of a change in it by one of them only.
bool linksFolder(const EntryIndex& index, const QString& root)
{
    return std::any_of(index.links.begin(), index.links.end(),
                       [&root](const QString& link) { return link != root && QFileInfo(link).isDir(); });
}

} // namespace

void DesktopEntries::learn(std::size_t folder, const EntryIndex& index, bool stampLinks)
{
    Folder& known = m_known[folder];
    if (stampLinks) {
        for (const QString& link : index.links)
            m_stamps.push_back({link, signatureOf(link)});
    }
    known.aliased = known.aliased || linksFolder(index, known.root);
    for (const auto& [id, file] : index.entries) {
        Known entry;
        entry.id = id;
        known.files.insert_or_assign(file, std::move(entry));
    }
}

QString DesktopEntries::readAgain(std::size_t folder, const QString& told, bool& changed)
{
    Folder& known = m_known[folder];
    const bool beneath = told.size() > known.root.size() + 1 && told.startsWith(known.root)
                         && told.at(known.root.size()) == QLatin1Char('/');
    // The folder itself, or one whose folders have two ways: read again whole.
    const QString path = beneath && !known.aliased ? told : known.root;
    const auto at = [&path](const QString& p) {
        return p.startsWith(path) && (p.size() == path.size() || p.at(path.size()) == QLatin1Char('/'));
    };
    for (auto it = known.files.lower_bound(path); it != known.files.end() && it->first.startsWith(path);) {
        if (at(it->first)) {
            it = known.files.erase(it);
            changed = true;
        } else {
            ++it;
        }
    }
    std::erase_if(m_stamps, [&at](const Stamp& stamp) { return at(stamp.path); });
    if (path == known.root)
        known.aliased = false;
    const QFileInfo info(path);
    if (info.isDir()) {
        const EntryIndex index = indexEntries(known.root, path);
        // Reached through a link: read whole, so that what has two ways goes by the one a reading takes.
        if (path != known.root && linksFolder(index, known.root))
            return readAgain(folder, known.root, changed);
        learn(folder, index, true);
        changed = true;
        return path;
    }
    if (!path.endsWith(QLatin1String(".desktop")) || !info.isFile())
        return {}; // gone, or no entry: a cache an installation rewrites beside the entries
    EntryIndex one;
    if (info.isSymLink())
        one.links.push_back(path);
    one.entries.emplace_back(entryId(known.root, path), path);
    learn(folder, one, true);
    changed = true;
    return {};
}

void DesktopEntries::answer(bool stampFiles)
{
    m_byClass.clear();
    m_files.clear();
    // Of one id, the entry in the earliest folder counts, and within a folder the first by name, so the same
    // files always give the same answer. A class an entry names in StartupWMClass goes to it before an entry
    // that only has the class's id.
    std::set<QString> seen;
    std::map<QString, Application> byId;
    for (Folder& folder : m_known) {
        std::vector<std::map<QString, Known>::iterator> order;
        order.reserve(folder.files.size());
        for (auto it = folder.files.begin(); it != folder.files.end(); ++it)
            order.push_back(it);
        std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) {
            return std::tie(a->second.id, a->first) < std::tie(b->second.id, b->first);
        });
        for (const auto& it : order) {
            const QString& file = it->first;
            Known& known = it->second;
            if (!seen.insert(known.id).second)
                continue;
            if (!known.read) {
                if (stampFiles)
                    m_stamps.push_back({file, signatureOf(file)});
                const std::optional<EntryFile> entry = EntryFile::read(file);
                known.read = true;
                known.application = entry && entry->application && !entry->hidden;
                if (known.application) {
                    known.name = entry->name;
                    known.wmClass = entry->wmClass;
                }
                ++m_costs.files;
            }
            if (!known.application)
                continue;
            m_files.emplace(known.id, file);
            const Application app{known.id, known.name};
            if (!known.wmClass.isEmpty())
                m_byClass.try_emplace(known.wmClass.toLower(), app);
            byId.try_emplace(known.id.toLower(), app);
        }
    }
    for (auto& [key, app] : byId)
        m_byClass.try_emplace(key, std::move(app));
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
