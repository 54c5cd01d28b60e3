#include "Platform/Platform.h"

#include "Platform/Defaults/AutostartLoginItem.h"
#include "Platform/Defaults/LoginShell.h"
#include "Platform/Defaults/PackageManagerUpdates.h"
#include "Platform/Defaults/ProcessShortcutsTool.h"
#include "Platform/Defaults/QtChildProcesses.h"
#include "Platform/Defaults/QtKeyboard.h"
#include "Platform/Defaults/QtPasteboard.h"

// What a desktop gets for the services it does not provide itself.
namespace lumivast {

Keyboard& Platform::keyboard()
{
    static QtKeyboard keyboard;
    return keyboard;
}

Pasteboard& Platform::pasteboard()
{
    static QtPasteboard board;
    return board;
}

LoginItem& Platform::loginItem()
{
    static AutostartLoginItem item;
    return item;
}

UpdateService& Platform::updates()
{
    static PackageManagerUpdates service;
    return service;
}

UserDefaults& Platform::preferenceDomain(const QString& name)
{
    return UserDefaults::domainNamed(name);
}

DistributedNotifications& Platform::distributedNotifications()
{
    // Where the system broadcasts nothing of the kind, observing is harmless and silent.
    class Silent final : public DistributedNotifications {
    public:
        Subscription observe(const QString&, std::function<void()>) override { return {}; }
    };
    static Silent silent;
    return silent;
}

ChildProcesses& Platform::processes()
{
    static QtChildProcesses processes;
    return processes;
}

ShortcutsTool& Platform::shortcuts()
{
    static ProcessShortcutsTool tool;
    return tool;
}

QString Platform::commandShell()
{
    return currentLoginShell();
}

DesktopNames& Platform::desktopNames()
{
    class Nowhere final : public DesktopNames {
    public:
        void setStoredNames(const std::map<std::uint64_t, QString>&) override {}
    };
    static Nowhere nowhere;
    return nowhere;
}

PanelWindows& Platform::panelWindows()
{
    class AsTheToolkitMakesThem final : public PanelWindows {
    public:
        void preparePanel(QWindow*, const PanelTraits&) override {}
    };
    static AsTheToolkitMakesThem windows;
    return windows;
}

SystemParts& Platform::parts()
{
    static SystemParts parts;
    return parts;
}

} // namespace lumivast
