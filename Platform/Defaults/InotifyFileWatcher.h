#pragma once

#include "Foundation/Scheduler.h"
#include "Platform/FileWatcher.h"

#include <functional>
#include <memory>

namespace lumivast {

// inotify on the main thread's event loop, with one instance for every watch the program makes
// (the system allows each user only a few, 128 by default, shared by all their programs). Where no
// instance or no watch can be had, it says so once in the log, and each file is looked at every
// kLookInterval instead: a change of its stamp is a write, another file in its place a rename.
// Main thread only.
class InotifyFileWatcher final : public FileWatcher {
public:
    static constexpr Duration kLookInterval = 2s;

    // `makeInstance` stands in for inotify_init1 (tests hand in one that fails as the system does).
    explicit InotifyFileWatcher(std::function<int()> makeInstance = {});
    ~InotifyFileWatcher() override;
    InotifyFileWatcher(const InotifyFileWatcher&) = delete;
    InotifyFileWatcher& operator=(const InotifyFileWatcher&) = delete;

    std::unique_ptr<FileWatch> watch(const QString& path, Scheduler& scheduler,
                                     std::function<void(FileEvents)> handler) override;
    std::unique_ptr<FileWatch> watchFolders(const QString& path, std::function<void(const FolderNews&)> handler) override;

    struct Instance;

private:
    std::shared_ptr<Instance> d;
};

} // namespace lumivast
