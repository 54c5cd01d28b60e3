#pragma once

// The desktop's installed applications. They are read in the program's own
// code (EntryFiles.h) and started through GIO as the desktops themselves start
// them: Terminal=, Path=, field codes and startup notification included. GIO
// comes with its module on the first start (EntryReader.h); without the module
// no application can be started.

#include "Foundation/Scheduler.h"
#include "Platform/FileWatcher.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace lumivast::x11 {

class DesktopEntries final {
public:
    struct Application {
        QString id;   // the desktop-file id without ".desktop"
        QString name; // the entry's name in the user's language
        bool operator==(const Application&) const = default;
    };

    // The entries are read again this long after the last look at the soonest. Unwatched, each look stats
    // every entry and folder; watched, only those reached through a link are looked at, and a reading is made
    // once the system told of a change, so that a flood of changes (an installation writing hundreds of
    // entries) is one reading, not hundreds.
    static constexpr Duration kLookAgain = 2s;

    // What the entries cost so far: the files and folders stat'ed to see whether anything changed, and the
    // readings of every entry.
    struct Costs {
        std::uint64_t stats = 0;
        std::uint64_t readings = 0;
    };

    // The one the backend shares: the desktop's folders, the system's clock.
    static DesktopEntries& shared();
    // `now` is a monotonic clock.
    DesktopEntries(QStringList folders, std::function<Duration()> now);
    DesktopEntries(const DesktopEntries&) = delete;
    DesktopEntries& operator=(const DesktopEntries&) = delete;

    // Watches the folders through `watcher` while the watch returned lives: a change told there has the entries
    // read again at the next lookup, and nothing is looked at meanwhile. Null where the system cannot watch
    // them all; where it stops being able to, the files are looked at again as without a watch. Main thread.
    [[nodiscard]] std::unique_ptr<FileWatch> watchWith(FileWatcher& watcher);
    Costs costs();

    // The entry that names this window class (its StartupWMClass, else its id), none when
    // none does. Answers, misses included, come from one reading of every entry, read again
    // once a file or folder of them has changed. Any thread.
    std::optional<Application> forClass(const QString& windowClass);
    // The entry file of a desktop-file id (without ".desktop"); none when it is no application.
    std::optional<QString> fileOf(const QString& id);
    // The Icon= of an entry, by id or by file: a theme name or a path; empty when it has none.
    QString iconOf(const QString& id);
    static QString iconOfFile(const QString& path);
    // The name of the application entry in `path`, in the user's language; none when the
    // file is no application entry.
    static std::optional<QString> nameOfFile(const QString& path);
    // Its name when the desktop lists it in its menus (not NoDisplay, Hidden or shown only
    // in other desktops); none otherwise.
    static std::optional<QString> titleOfFile(const QString& path);
    // Starts the entry in `path` as the desktop starts it, with `arguments` after its command;
    // the pid of the started program.
    static std::expected<std::int32_t, QString> launch(const QString& path, const QStringList& arguments);

private:
    // What stat tells of a file or folder: a change of any part means it changed. The size and the
    // change time catch a rewrite that kept the modification time (a copy that keeps times).
    struct Signature {
        std::int64_t modified = -1; // ns; -1 when it is not there
        std::int64_t changed = -1;  // ns
        std::int64_t size = -1;
        std::uint64_t inode = 0;
        bool operator==(const Signature&) const = default;
    };
    struct Stamp {
        QString path;
        Signature signature;
    };
    class Watch;

    Signature signatureOf(const QString& path);
    // Reads every entry unless nothing has changed since the last reading. Under the lock.
    void refresh();
    // Reads every entry, stamping each folder and file, or where `watched` only those reached through a link.
    // Under the lock.
    void read(bool watched);

    const QStringList m_folders;
    const std::function<Duration()> m_now;
    std::mutex m_mutex;
    bool m_read = false;
    Duration m_lookedAt{};
    std::vector<Stamp> m_stamps; // the folders and files of the last reading; watched, those links reach
    Costs m_costs;
    // Set off the lock, from the main thread: the lookups, on other threads, never wait for a reading to learn them.
    std::atomic<int> m_watches{0};     // watches that see every change of the folders
    std::atomic<bool> m_stale{false};  // a change seen since the last reading began
    std::map<QString, Application> m_byClass; // folded to lower case
    std::map<QString, QString> m_files;       // id to file, applications only
};

} // namespace lumivast::x11
