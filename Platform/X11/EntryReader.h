#pragma once

#include "Platform/Defaults/OwnModule.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <vector>

namespace lumivast::x11 {

// The installed applications as GIO reads and starts them. GIO, with the
// GObject, mount and SELinux libraries it brings, lives in a module of its own
// beside the executable (lumivast-desktop-entries.so), loaded on the first
// question about an application: a launch that asks none maps none of them.
// Any thread, unless said otherwise.
class EntryReader {
public:
    struct Entry {
        QString id;      // the desktop-file id without ".desktop"
        QString name;    // in the user's language
        QString wmClass; // its StartupWMClass; empty when it names none
    };

    virtual ~EntryReader() = default;
    virtual std::vector<Entry> all() = 0;
    virtual std::optional<QString> fileOf(const QString& id) = 0;
    virtual QString iconOf(const QString& id) = 0;
    virtual QString iconOfFile(const QString& path) = 0;
    virtual std::optional<QString> nameOfFile(const QString& path) = 0;
    virtual std::optional<QString> titleOfFile(const QString& path) = 0;
    virtual std::expected<std::int32_t, QString> launch(const QString& path, const QStringList& arguments) = 0;
    // `changed` runs on the main context (which the Qt event loop runs) whenever the applications folders
    // change, from the first call on. Called once.
    virtual void watch(std::function<void()> changed) = 0;
};

namespace EntriesModule {

// Its entry: `EntryReader* entry()`, a reader that lives as long as the process.
inline constexpr ModuleInterface kInterface{"lumivast-desktop-entries.so", "org.lumivast.EntryReader", 1};

// The module's reader, loaded on the first call; nothing when it cannot be loaded, which is logged once.
EntryReader* reader();
OwnModule& module();

} // namespace EntriesModule

} // namespace lumivast::x11
