#pragma once

// The desktop's installed applications. They are read in the program's own
// code (EntryFiles.h) and started through GIO as the desktops themselves start
// them: Terminal=, Path=, field codes and startup notification included. GIO
// comes with its module on the first start (EntryReader.h); without the module
// no application can be started.

#include "Foundation/Scheduler.h"
#include "Platform/FileWatcher.h"
#include "Platform/X11/EntryFiles.h"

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
#include <set>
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
    // every entry and folder, and any change has every entry read again; watched, only those reached through a
    // link are looked at, and what the system told of is read once the time is over: an entry that changed,
    // came or went alone (a file that is no entry, as an installation rewrites beside them, not at all), a
    // folder that came with what it holds, so that a flood of changes (an installation writing hundreds of
    // entries) is one look, not hundreds. Where the system lost count of its news, or a link's way changed,
    // every entry is read again.
    static constexpr Duration kLookAgain = 2s;

    // What the entries cost so far: the files and folders stat'ed to see whether anything changed, the
    // readings of every entry, and the entry files read, by those readings or alone.
    struct Costs {
        std::uint64_t stats = 0;
        std::uint64_t readings = 0;
        std::uint64_t files = 0;
    };

    // The one the backend shares: the desktop's folders, the system's clock.
    static DesktopEntries& shared();
    // `now` is a monotonic clock.
    DesktopEntries(QStringList folders, std::function<Duration()> now);
    DesktopEntries(const DesktopEntries&) = delete;
    DesktopEntries& operator=(const DesktopEntries&) = delete;

    // Watches the folders through `watcher` while the watch returned lives: what a change told there touched is
    // read again at the next lookup, and nothing is looked at meanwhile. Null where the system cannot watch
    // them all; where it stops being able to, the files are looked at again as without a watch. Main thread.
    [[nodiscard]] std::unique_ptr<FileWatch> watchWith(FileWatcher& watcher);
    Costs costs();

    // The entry that names this window class (its StartupWMClass, else its id), none when
    // none does. Answers, misses included, come from the entries as last read, each read again
    // once it or a folder of them has changed. Any thread.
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
    // An entry file found in a folder, read once it is the one its id names.
    struct Known {
        QString id;
        bool read = false;
        bool application = false; // read as an application entry, not hidden
        QString name;
        QString wmClass;
    };
    // The entry files beneath one of the folders, by path.
    struct Folder {
        QString root; // absolute, clean
        std::map<QString, Known> files;
        // A folder beneath it is reached through a link: one folder may have two ways, so any change in it
        // has it read again whole.
        bool aliased = false;
    };
    // What the watches told since the last look.
    struct News {
        bool everything = false;
        std::set<std::pair<std::size_t, QString>> paths; // folder, path
    };
    class Watch;

    Signature signatureOf(const QString& path);
    // Reads every entry unless nothing has changed since the last reading, or watched, what changed. Under the lock.
    void refresh();
    // Reads every entry, stamping each folder and file, or where `watched` only those reached through a link.
    // Under the lock.
    void read(bool watched);
    // Learns again what is at `path` in folder `folder` now: an entry, or a folder with what it holds, dropping what
    // was known there before, and sets `changed` where that changed what is known; the folder so learnt whole, if
    // any. Watched, under the lock.
    QString readAgain(std::size_t folder, const QString& path, bool& changed);
    // Learns the entries of `index` in folder `folder`, stamping what links reach where `stampLinks`.
    void learn(std::size_t folder, const EntryIndex& index, bool stampLinks);
    // The answers from what is known, reading the entries that count and were not read yet, stamping each before
    // it is read where `stampFiles`. Under the lock.
    void answer(bool stampFiles);

    const QStringList m_folders;
    const std::function<Duration()> m_now;
    std::mutex m_mutex;
    bool m_read = false;
    Duration m_lookedAt{};
    std::vector<Stamp> m_stamps; // the folders and files of the last reading; watched, those links reach
    Costs m_costs;
    std::vector<Folder> m_known; // one for each of m_folders
    // Set off the lock, from the main thread: the lookups, on other threads, never wait for a reading to learn them.
    std::atomic<int> m_watches{0};     // watches that see every change of the folders
    std::atomic<bool> m_stale{false};  // a change seen since the last look began
    std::mutex m_newsMutex;            // held only to hand news over, never during a reading
    News m_news;
    std::map<QString, Application> m_byClass; // folded to lower case
    std::map<QString, QString> m_files;       // id to file, applications only
};

} // namespace lumivast::x11
