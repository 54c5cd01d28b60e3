#include "Platform/Defaults/InotifyFileWatcher.h"

#include "Foundation/DataFile.h"
#include "Foundation/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>

#include <dirent.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace lumivast {

namespace {

constexpr std::uint32_t kMask = IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_DELETE_SELF | IN_MOVE_SELF;
// A watched tree's folders: their entries coming, going, renamed, written or touched, and the folder itself going.
constexpr std::uint32_t kFolderMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE | IN_ATTRIB
                                      | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
// The folder above a tree's root that is not there yet: the next folder of the way coming, or this one going.
constexpr std::uint32_t kAwaitMask = IN_CREATE | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

FileEvents eventsOf(std::uint32_t mask)
{
    FileEvents events;
    if (mask & (IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE))
        events |= FileEvent::Write;
    if (mask & (IN_DELETE_SELF | IN_IGNORED))
        events |= FileEvent::Delete;
    if (mask & IN_MOVE_SELF)
        events |= FileEvent::Rename;
    return events;
}

class FolderTree;

// One event as the system told it; `name` is that of the entry of a watched folder it is about, empty when
// it is about the watched file or folder itself.
struct RawEvent {
    int wd = -1;
    std::uint32_t mask = 0;
    QString name;
};

} // namespace

// The one instance and who watches what through it. A file watched twice has one watch
// descriptor, told to each of its watchers; so has a folder of two trees.
struct InotifyFileWatcher::Instance {
    struct Watcher {
        std::uint64_t id = 0;
        std::function<void(FileEvents)> handler; // a file's watcher
        FolderTree* tree = nullptr;              // or a tree this is one folder of
        bool gone = false;
    };

    std::function<int()> make;
    int fd = -1;
    std::unique_ptr<QSocketNotifier> notifier;
    std::map<int, std::vector<Watcher>> watchers; // by watch descriptor
    std::set<std::uint64_t> live;                 // the watches not dropped
    std::uint64_t nextID = 1;
    bool told = false; // that files are looked at instead

    ~Instance()
    {
        notifier.reset();
        if (fd >= 0)
            ::close(fd);
    }

    bool open()
    {
        if (fd >= 0)
            return true;
        fd = make ? make() : ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (fd < 0) {
            tellOnce(errno, QStringLiteral("no inotify instance is left for this user (fs.inotify.max_user_instances)"));
            return false;
        }
        notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        QObject::connect(notifier.get(), &QSocketNotifier::activated, notifier.get(), [this] { drain(); });
        return true;
    }

    void tellOnce(int code, const QString& why)
    {
        if (std::exchange(told, true))
            return;
        qCWarning(lcFiles).noquote() << QStringLiteral("%1 (%2): changes to the settings file and the other watched files are "
                                                       "noticed by looking at them every %3 s instead")
                                            .arg(why, QString::fromLocal8Bit(::strerror(code)))
                                            .arg(std::chrono::duration_cast<std::chrono::seconds>(kLookInterval).count());
    }

    void drain();

    // Adds `mask` to what the watch of `path` (made now, or the one there is) is told.
    int add(const QString& path, std::uint32_t mask)
    {
        return ::inotify_add_watch(fd, QFile::encodeName(path).constData(), mask | IN_MASK_ADD);
    }

    // This watcher of the descriptor goes; the descriptor with its last watcher.
    void release(int wd, std::uint64_t id)
    {
        const auto it = watchers.find(wd);
        if (it == watchers.end())
            return; // the system ended it already
        std::erase_if(it->second, [id](const Watcher& w) { return w.id == id; });
        if (it->second.empty()) {
            watchers.erase(it);
            ::inotify_rm_watch(fd, wd);
        }
    }

    void drop(int wd, std::uint64_t id)
    {
        live.erase(id);
        release(wd, id);
    }
};

namespace {

class InotifyWatch final : public FileWatch {
public:
    InotifyWatch(std::shared_ptr<InotifyFileWatcher::Instance> instance, int wd, std::uint64_t id)
        : m_instance(std::move(instance)), m_wd(wd), m_id(id)
    {
    }
    ~InotifyWatch() override { m_instance->drop(m_wd, m_id); }

private:
    std::shared_ptr<InotifyFileWatcher::Instance> m_instance;
    int m_wd;
    std::uint64_t m_id;
};

// Where the system tells nothing: the file's stamp, looked at now and then.
class LookingWatch final : public FileWatch {
public:
    LookingWatch(const QString& path, const DataFile::Stamp& stamp, Scheduler& scheduler, std::function<void(FileEvents)> handler)
        : m_path(path), m_stamp(stamp), m_handler(std::move(handler))
    {
        m_looking = scheduler.every(InotifyFileWatcher::kLookInterval, [this] { look(); }, InotifyFileWatcher::kLookInterval / 4);
    }

private:
    void look()
    {
        const DataFile::Stamp now = DataFile::stamp(m_path);
        if (now == m_stamp)
            return;
        FileEvents events = FileEvent::Write;
        if (!now.exists)
            events = FileEvent::Delete;
        else if (now.device != m_stamp.device || now.inode != m_stamp.inode)
            events = FileEvent::Rename; // another file stands there now
        m_stamp = now;
        if (events != FileEvents(FileEvent::Write))
            m_looking.cancel(); // the file watched is gone from the path: the owner watches anew
        auto handler = m_handler; // the handler may drop this watch
        handler(events);
    }

    QString m_path;
    DataFile::Stamp m_stamp;
    std::function<void(FileEvents)> m_handler;
    WorkItem m_looking;
};

// A folder and every folder beneath it, or, while that folder is not there, the nearest folder above it
// that is, watched for the next folder of the way coming.
class FolderTree final : public FileWatch {
public:
    using Instance = InotifyFileWatcher::Instance;

    FolderTree(std::shared_ptr<Instance> instance, std::uint64_t id, QString root, std::function<void(const FolderNews&)> handler)
        : m_instance(std::move(instance)), m_id(id), m_root(std::move(root)), m_handler(std::move(handler))
    {
        m_instance->live.insert(m_id);
    }
    ~FolderTree() override
    {
        releaseAll();
        m_instance->live.erase(m_id);
    }

    std::uint64_t id() const { return m_id; }
    const std::function<void(const FolderNews&)>& handler() const { return m_handler; }

    // Watches the root and what is beneath it, or the way to it; false when the system has no watch to give.
    bool arm()
    {
        for (;;) {
            QString at = m_root, next;
            int wd = -1;
            while ((wd = m_instance->add(at, at == m_root ? kFolderMask : kAwaitMask)) < 0) {
                if ((errno != ENOENT && errno != ENOTDIR) || at == QLatin1String("/"))
                    return refused(errno);
                const qsizetype slash = at.lastIndexOf(QLatin1Char('/'));
                next = at.mid(slash + 1);
                at = slash == 0 ? QStringLiteral("/") : at.left(slash);
            }
            if (at == m_root) {
                keep(wd, at);
                return walkBeneath(at);
            }
            m_awaiting = wd;
            m_awaited = next;
            keep(wd, {});
            // Made before the watch was: it would tell nothing of it.
            if (!QFileInfo(QDir(at).filePath(next)).isDir())
                return true;
            releaseAll();
        }
    }

    // What one event of one of its folders means to the tree: taken in order, acted on in settle().
    void take(const RawEvent& event)
    {
        if (m_dead)
            return;
        if (event.wd == m_awaiting) {
            const bool wayCame = event.name == m_awaited && (event.mask & (IN_CREATE | IN_MOVED_TO));
            if (wayCame || (event.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)))
                m_rearm = true;
            if (event.mask & IN_IGNORED)
                forget(event.wd);
            return;
        }
        const auto it = m_folders.find(event.wd);
        if (it == m_folders.end())
            return;
        const bool root = it->second == m_root;
        if ((event.mask & IN_MOVE_SELF) && root)
            m_rearm = m_anything = true; // the root moved away with its watch: the path is watched afresh
        if (event.mask & IN_IGNORED) {
            // A folder beneath the root that went was told of in the folder above it.
            forget(event.wd);
            if (root)
                m_rearm = m_anything = true;
            return;
        }
        if (event.name.isEmpty()) {
            m_paths.insert(it->second); // the folder itself
            return;
        }
        const QString path = it->second + QLatin1Char('/') + event.name;
        m_paths.insert(path);
        // A folder that comes may hold folders already, and a link to a folder is followed as the folder is.
        if ((event.mask & (IN_CREATE | IN_MOVED_TO)) && ((event.mask & IN_ISDIR) || QFileInfo(path).isSymLink()))
            m_arrived.push_back(path);
        if ((event.mask & IN_MOVED_FROM) && (event.mask & IN_ISDIR))
            m_departed.push_back(path);
    }

    // Lost events: anything may have changed.
    void overflowed() { m_rearm = m_anything = true; }

    // Acts on what the events taken meant; what the owner is to be told, if anything.
    std::optional<FolderNews> settle()
    {
        if (m_dead)
            return std::nullopt;
        bool watched = true;
        if (std::exchange(m_rearm, false)) {
            releaseAll();
            watched = arm();
            // A folder on the way to the root coming changes nothing; the root coming does.
            m_anything = m_anything || !m_folders.empty();
        } else {
            for (const QString& path : std::exchange(m_departed, {}))
                forgetBeneath(path);
            for (const QString& path : std::exchange(m_arrived, {}))
                watched = watched && walk(path);
        }
        m_departed.clear();
        m_arrived.clear();
        if (!watched) {
            // Some folder goes unwatched: the owner looks for itself, and the watches left go to others.
            m_dead = true;
            releaseAll();
            return FolderNews{FolderChange::Unwatched, {}, false};
        }
        FolderNews news;
        news.anything = std::exchange(m_anything, false);
        const std::set<QString> paths = std::exchange(m_paths, {});
        if (!news.anything)
            news.paths.assign(paths.begin(), paths.end());
        if (!news.anything && news.paths.empty())
            return std::nullopt;
        return news;
    }

private:
    // Watches the folder at `path` and what is beneath it; false when the system has no watch to give.
    bool walk(const QString& path)
    {
        const int wd = m_instance->add(path, kFolderMask);
        if (wd < 0)
            return errno == ENOENT || errno == ENOTDIR || errno == EACCES || errno == ELOOP || errno == ENAMETOOLONG
                || refused(errno);
        if (m_folders.contains(wd))
            return true; // a link back to a folder of the tree
        keep(wd, path);
        return walkBeneath(path);
    }

    // The folders in `path`, listed once it is watched, so that one made meanwhile is told of.
    bool walkBeneath(const QString& path)
    {
        DIR* folder = ::opendir(QFile::encodeName(path).constData());
        if (!folder)
            return true;
        std::vector<QString> beneath;
        while (const dirent* entry = ::readdir(folder)) {
            // Plain files are no folders; a link or an unknown kind may be one.
            if (entry->d_type == DT_REG || std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
                continue;
            beneath.push_back(path + QLatin1Char('/') + QFile::decodeName(entry->d_name));
        }
        ::closedir(folder);
        return std::all_of(beneath.begin(), beneath.end(), [this](const QString& p) { return walk(p); });
    }

    bool refused(int code)
    {
        if (code == ENOSPC || code == ENOMEM)
            m_instance->tellOnce(code, QStringLiteral("no inotify watch is left for this user (fs.inotify.max_user_watches)"));
        return false;
    }

    void keep(int wd, const QString& path)
    {
        if (!path.isEmpty())
            m_folders[wd] = path;
        auto& list = m_instance->watchers[wd];
        if (std::none_of(list.begin(), list.end(), [this](const Instance::Watcher& w) { return w.id == m_id; }))
            list.push_back({m_id, {}, this});
    }

    // The system ended the watch.
    void forget(int wd)
    {
        m_folders.erase(wd);
        if (wd == m_awaiting)
            m_awaiting = -1;
    }

    void forgetBeneath(const QString& path)
    {
        const QString below = path + QLatin1Char('/');
        for (auto it = m_folders.begin(); it != m_folders.end();) {
            if (it->second == path || it->second.startsWith(below)) {
                m_instance->release(it->first, m_id);
                it = m_folders.erase(it);
            } else {
                ++it;
            }
        }
    }

    void releaseAll()
    {
        for (const auto& [wd, path] : m_folders)
            m_instance->release(wd, m_id);
        m_folders.clear();
        if (m_awaiting >= 0)
            m_instance->release(std::exchange(m_awaiting, -1), m_id);
    }

    std::shared_ptr<Instance> m_instance;
    const std::uint64_t m_id;
    const QString m_root;
    const std::function<void(const FolderNews&)> m_handler;
    std::map<int, QString> m_folders; // the tree's folders by watch descriptor
    int m_awaiting = -1;              // the folder above a root not there, watched for
    QString m_awaited;                // the next folder of the way
    std::vector<QString> m_arrived, m_departed;
    std::set<QString> m_paths; // the entries and folders told of since the last settle
    bool m_anything = false, m_rearm = false, m_dead = false;
};

} // namespace

void InotifyFileWatcher::Instance::drain()
{
    std::vector<RawEvent> events;
    bool overflowed = false;
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            if (event->mask & IN_Q_OVERFLOW)
                overflowed = true;
            else
                events.push_back({event->wd, event->mask, event->len ? QFile::decodeName(event->name) : QString()});
            at += ssize_t(sizeof(inotify_event) + event->len);
        }
    }
    std::map<int, FileEvents> found;
    std::vector<std::pair<std::uint64_t, FolderTree*>> trees; // in the order first told
    std::vector<std::pair<FolderTree*, RawEvent>> treeEvents;
    const auto told = [&trees](const Watcher& watcher) {
        if (std::none_of(trees.begin(), trees.end(), [&](const auto& t) { return t.first == watcher.id; }))
            trees.emplace_back(watcher.id, watcher.tree);
    };
    for (const RawEvent& event : events) {
        const auto it = watchers.find(event.wd);
        if (it == watchers.end())
            continue;
        for (const Watcher& watcher : it->second) {
            if (watcher.tree) {
                treeEvents.emplace_back(watcher.tree, event);
                told(watcher);
            } else if (event.name.isEmpty()) {
                // A file's watcher is told of the file alone, not of the entries of a folder watched as a tree too.
                if (const FileEvents fileEvents = eventsOf(event.mask))
                    found[event.wd] |= fileEvents;
            }
        }
    }
    // Events were lost: any watched file may have changed, and any tree.
    if (overflowed) {
        for (const auto& [wd, list] : watchers) {
            for (const Watcher& watcher : list) {
                if (watcher.tree)
                    told(watcher);
                else
                    found[wd] |= FileEvent::Write;
            }
        }
    }
    std::vector<std::pair<FileEvents, Watcher>> calls;
    for (const auto& [wd, fileEvents] : found) {
        const auto it = watchers.find(wd);
        if (it == watchers.end())
            continue;
        for (Watcher& watcher : it->second) {
            if (watcher.gone || watcher.tree)
                continue;
            calls.emplace_back(fileEvents, watcher);
            // The file is gone for this watch: later events would only repeat that.
            if (fileEvents & (FileEvent::Delete | FileEvent::Rename))
                watcher.gone = true;
        }
    }
    // The system has dropped these watches: they are not removed again, and the number may come back for another file.
    for (const RawEvent& event : events) {
        if (event.mask & IN_IGNORED)
            watchers.erase(event.wd);
    }
    for (const auto& [tree, event] : treeEvents)
        tree->take(event);
    std::vector<std::pair<std::uint64_t, std::function<void()>>> treeCalls;
    for (const auto& [id, tree] : trees) {
        if (overflowed)
            tree->overflowed();
        if (std::optional<FolderNews> news = tree->settle())
            treeCalls.emplace_back(id, [handler = tree->handler(), news = std::move(*news)] { handler(news); });
    }
    for (const auto& [events, watcher] : calls) {
        if (!live.contains(watcher.id))
            continue; // dropped by a handler called before
        auto handler = watcher.handler; // the handler may drop its own watch
        handler(events);
    }
    for (const auto& [id, call] : treeCalls) {
        if (live.contains(id))
            call();
    }
}

InotifyFileWatcher::InotifyFileWatcher(std::function<int()> makeInstance) : d(std::make_shared<Instance>())
{
    d->make = std::move(makeInstance);
}

InotifyFileWatcher::~InotifyFileWatcher() = default;

std::unique_ptr<FileWatch> InotifyFileWatcher::watch(const QString& path, Scheduler& scheduler, std::function<void(FileEvents)> handler)
{
    const DataFile::Stamp stamp = DataFile::stamp(path);
    if (!stamp.exists)
        return nullptr;
    if (d->open()) {
        const int wd = d->add(path, kMask);
        if (wd >= 0) {
            const std::uint64_t id = d->nextID++;
            d->watchers[wd].push_back({id, std::move(handler)});
            d->live.insert(id);
            return std::make_unique<InotifyWatch>(d, wd, id);
        }
        if (errno == ENOENT || errno == ENOTDIR || errno == EACCES || errno == ELOOP || errno == ENAMETOOLONG)
            return nullptr;
        d->tellOnce(errno, QStringLiteral("no inotify watch is left for this user (fs.inotify.max_user_watches)"));
    }
    return std::make_unique<LookingWatch>(path, stamp, scheduler, std::move(handler));
}

std::unique_ptr<FileWatch> InotifyFileWatcher::watchFolders(const QString& path, std::function<void(const FolderNews&)> handler)
{
    if (!d->open())
        return nullptr;
    auto tree = std::make_unique<FolderTree>(d, d->nextID++, QDir::cleanPath(QDir::current().absoluteFilePath(path)),
                                             std::move(handler));
    if (!tree->arm())
        return nullptr;
    return tree;
}

} // namespace lumivast

