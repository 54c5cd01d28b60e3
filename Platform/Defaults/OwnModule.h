#pragma once

#include "Platform/Defaults/ModuleFile.h"

#include <QLoggingCategory>
#include <QString>
#include <QtGlobal>

#include <atomic>
#include <mutex>

namespace lumivast {

// A library of the program's own beside the executable, loaded on the first
// use of what only it brings (sounds and speech, the local API's sockets, the
// start of installed applications), so that a launch that uses none of that maps none
// of the libraries behind it. Loaded once, whichever thread asks first, and
// never unloaded: what it made lives as long as its owners.
class OwnModule final {
public:
    // Without it `whatIsOff`, which is logged once in `category` with the loader's reason.
    OwnModule(const ModuleInterface& interface, const QLoggingCategory& (*category)(), const char* whatIsOff);
    OwnModule(const OwnModule&) = delete;
    OwnModule& operator=(const OwnModule&) = delete;

    // Where it is looked for: beside the executable (never the current folder: a launcher's folder is
    // anyone's) unless set before the first use (tests).
    void setPath(const QString& path) { m_path = path; }
    // Its exported function, loading it on the first call; nothing when it cannot be loaded.
    template <typename Function>
    Function entry()
    {
        return reinterpret_cast<Function>(const_cast<void*>(resolve()));
    }
    bool isLoaded() const { return m_entry.load() != nullptr; }

private:
    const void* resolve();

    const ModuleInterface& m_interface;
    const QLoggingCategory& (*m_category)();
    const char* m_whatIsOff;
    QString m_path;
    std::once_flag m_once;
    std::atomic<const void*> m_entry = nullptr;
};

// The one `Object` that `module`'s entry (`Object* entry()`) makes, made on
// the first call, whichever thread asks, and kept for the process: what it
// makes lives as long as its owners. Nothing when the module cannot be loaded.
template <typename Object>
Object* madeOnce(OwnModule& module)
{
    static Object* const made = [&module] {
        const auto entry = module.entry<Object* (*)()>();
        return entry ? entry() : nullptr;
    }();
    return made;
}

} // namespace lumivast
