#pragma once

#include "Platform/Defaults/OwnModule.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <expected>

namespace lumivast::x11 {

// Installed applications started as GIO starts them. GIO, with the GObject,
// mount and SELinux libraries it brings, lives in a module of its own beside
// the executable (lumivast-desktop-entries.so), loaded on the first start of
// an application: a session that starts none maps none of them. Any thread.
class EntryReader {
public:
    virtual ~EntryReader() = default;
    virtual std::expected<std::int32_t, QString> launch(const QString& path, const QStringList& arguments) = 0;
};

namespace EntriesModule {

// Its entry: `EntryReader* entry()`, a reader that lives as long as the process.
inline constexpr ModuleInterface kInterface{"lumivast-desktop-entries.so", "org.lumivast.EntryReader", 2};

// The module's reader, loaded on the first call; nothing when it cannot be loaded, which is logged once.
EntryReader* reader();
OwnModule& module();

} // namespace EntriesModule

} // namespace lumivast::x11
