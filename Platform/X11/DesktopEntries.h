#pragma once

// The desktop's installed applications. They are read in the program's own
// code (EntryFiles.h) and started through GIO as the desktops themselves start
// them: Terminal=, Path=, field codes and startup notification included. GIO
// comes with its module on the first start (EntryReader.h); without the module
// no application can be started.

#include "Foundation/Scheduler.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <expected>
#include <functional>
#include <map>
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

    // Files are looked at again this long after the last look at the soonest.
    static constexpr Duration kLookAgain = 2s;

    // The one the backend shares: the desktop's folders, the system's clock.
    static DesktopEntries& shared();
    // `now` is a monotonic clock.
    DesktopEntries(QStringList folders, std::function<Duration()> now);
    DesktopEntries(const DesktopEntries&) = delete;
    DesktopEntries& operator=(const DesktopEntries&) = delete;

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
    static Signature signatureOf(const QString& path);
    // Reads every entry unless nothing has changed since the last reading. Under the lock.
    void refresh();

    const QStringList m_folders;
    const std::function<Duration()> m_now;
    std::mutex m_mutex;
    bool m_read = false;
    Duration m_lookedAt{};
    std::vector<Stamp> m_stamps; // the folders and files of the last reading
    std::map<QString, Application> m_byClass; // folded to lower case
    std::map<QString, QString> m_files;       // id to file, applications only
};

} // namespace lumivast::x11
