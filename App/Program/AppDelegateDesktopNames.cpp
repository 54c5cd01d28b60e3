// The delegate's side of desktop names: the system's own pager and switcher
// show the names the user gave, as the program's labels do.

#include "App/Program/AppDelegate.h"

#include "Platform/Platform.h"

#include <QPointer>

namespace lumivast {

void AppDelegate::wireDesktopNames()
{
    auto publish = [this] {
        DesktopNames& names = Platform::current().desktopNames();
        names.setDefaultNames(m_store.defaultDesktopNamesByManagedNumber(m_watcher.snapshot()));
        names.setStoredNames(m_store.desktopNamesByManagedNumber(m_watcher.snapshot()));
    };
    // Desktops the system now knows by names of their own keep what the user gave them by place.
    Platform::current().desktopNames().onKnownByName =
        [self = QPointer<AppDelegate>(this)](const std::map<std::uint64_t, QString>& ids) -> std::optional<std::set<std::uint64_t>> {
        if (!self)
            return std::nullopt;
        return self->m_store.carry(ids);
    };
    connect(&m_store, &SpaceStore::changed, this, publish);
    connect(&m_watcher, &SpaceWatcher::changed, this, publish);
}

} // namespace lumivast
