#include "Platform/Defaults/InotifyFileWatcher.h"

#include "Foundation/DataFile.h"
#include "Foundation/Log.h"

#include <QFile>
#include <QSocketNotifier>

#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <set>
#include <vector>

namespace lumivast {

namespace {

constexpr std::uint32_t kMask = IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_DELETE_SELF | IN_MOVE_SELF;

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

} // namespace

// The one instance and who watches what through it. A file watched twice has one watch
// descriptor, told to each of its watchers.
struct InotifyFileWatcher::Instance {
    struct Watcher {
        std::uint64_t id = 0;
        std::function<void(FileEvents)> handler;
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

    void drain()
    {
        std::map<int, FileEvents> found;
        std::vector<int> ended;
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
                else if (const FileEvents events = eventsOf(event->mask))
                    found[event->wd] |= events;
                if (event->mask & IN_IGNORED)
                    ended.push_back(event->wd);
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
        // Events were lost: any watched file may have changed.
        if (overflowed) {
            for (const auto& [wd, list] : watchers)
                found[wd] |= FileEvent::Write;
        }
        std::vector<std::pair<FileEvents, Watcher>> calls;
        for (const auto& [wd, events] : found) {
            const auto it = watchers.find(wd);
            if (it == watchers.end())
                continue;
            for (Watcher& watcher : it->second) {
                if (watcher.gone)
                    continue;
                calls.emplace_back(events, watcher);
                // The file is gone for this watch: later events would only repeat that.
                if (events & (FileEvent::Delete | FileEvent::Rename))
                    watcher.gone = true;
            }
        }
        // The system has dropped these watches: they are not removed again, and the number may come back for another file.
        for (int wd : ended)
            watchers.erase(wd);
        for (const auto& [events, watcher] : calls) {
            if (!live.contains(watcher.id))
                continue; // dropped by a handler called before
            auto handler = watcher.handler; // the handler may drop its own watch
            handler(events);
        }
    }

    void drop(int wd, std::uint64_t id)
    {
        live.erase(id);
        const auto it = watchers.find(wd);
        if (it == watchers.end())
            return; // the system ended it already
        std::erase_if(it->second, [id](const Watcher& w) { return w.id == id; });
        if (it->second.empty()) {
            watchers.erase(it);
            ::inotify_rm_watch(fd, wd);
        }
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

} // namespace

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
        const int wd = ::inotify_add_watch(d->fd, QFile::encodeName(path).constData(), kMask);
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

} // namespace lumivast
