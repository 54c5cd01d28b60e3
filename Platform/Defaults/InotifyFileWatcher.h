#pragma once

#include "Platform/FileWatcher.h"

namespace lumivast {

// inotify on the main thread's event loop.
class InotifyFileWatcher final : public FileWatcher {
public:
    std::unique_ptr<FileWatch> watch(const QString& path, std::function<void(FileEvents)> handler) override;
};

} // namespace lumivast
