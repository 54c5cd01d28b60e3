#pragma once

#include <QFlags>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace lumivast {

class Scheduler;

enum class FileEvent { Write = 1, Delete = 2, Rename = 4 };
Q_DECLARE_FLAGS(FileEvents, FileEvent)
Q_DECLARE_OPERATORS_FOR_FLAGS(FileEvents)

// What a watch on folders tells: something in them changed, or the system can tell no more of them
// (no watch left for a folder made later), after which it tells nothing.
enum class FolderChange { Changed, Unwatched };

// One telling of a watch on folders. Changed: the paths of the entries that came, went, were renamed, written
// or given other attributes (a watched folder's own path where the change was to the folder itself); or, where
// the system lost count (its queue of news ran over, the root came or moved), `anything` beneath the root.
struct FolderNews {
    FolderChange change = FolderChange::Changed;
    std::vector<QString> paths;
    bool anything = false;
};

// A watch on one file or folder; dropping it stops watching.
class FileWatch {
public:
    virtual ~FileWatch() = default;
};

// Watches the file that stands at a path now (the file, not the path: after a
// delete or rename the watch must be made again). Handlers run on the main thread.
class FileWatcher {
public:
    virtual ~FileWatcher() = default;
    // Null when the file cannot be opened. Where the system cannot tell of changes, the file is
    // looked at on `scheduler` now and then instead.
    [[nodiscard]] virtual std::unique_ptr<FileWatch> watch(const QString& path, Scheduler& scheduler,
                                                           std::function<void(FileEvents)> handler) = 0;
    // Watches the folder at `path` and every folder beneath it, those made later too, for entries that come,
    // go, are renamed, written or given other attributes; a folder not there yet is watched for from the
    // nearest one above it that is. The handler runs on the main thread, once for all the changes one reading
    // of the system's news brought, with the paths they were to. Null when the system cannot watch them (no
    // inotify, no watch left): the owner looks at them itself then.
    [[nodiscard]] virtual std::unique_ptr<FileWatch> watchFolders(const QString& path,
                                                                  std::function<void(const FolderNews&)> handler) = 0;
};

} // namespace lumivast
