#include "Platform/X11/EntryReader.h"

#include <QFile>

// GLib's headers name a member "signals", which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#pragma pop_macro("signals")

#include <memory>

namespace lumivast::x11 {

namespace {

struct GObjectUnref {
    void operator()(gpointer object) const
    {
        if (object)
            g_object_unref(object);
    }
};
template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

QString fromUtf8(const char* text)
{
    return text ? QString::fromUtf8(text) : QString();
}

} // namespace

// GIO's start of an entry, for DesktopEntries (Platform/X11/DesktopEntries.h) in the program.
class GioEntries final : public EntryReader {
public:
    std::expected<std::int32_t, QString> launch(const QString& path, const QStringList& arguments) override;
};

std::expected<std::int32_t, QString> GioEntries::launch(const QString& path, const QStringList& arguments)
{
    // The entry as written, but for the arguments, which go after its command as the words they are.
    GKeyFile* keys = g_key_file_new();
    GError* error = nullptr;
    if (!g_key_file_load_from_file(keys, QFile::encodeName(path).constData(), G_KEY_FILE_KEEP_TRANSLATIONS, &error)) {
        const QString why = fromUtf8(error ? error->message : nullptr);
        g_clear_error(&error);
        g_key_file_free(keys);
        return std::unexpected(QStringLiteral("%1 cannot be read: %2").arg(path, why));
    }
    if (!arguments.isEmpty()) {
        gchar* exec = g_key_file_get_string(keys, G_KEY_FILE_DESKTOP_GROUP, G_KEY_FILE_DESKTOP_KEY_EXEC, nullptr);
        QByteArray command = exec ? QByteArray(exec) : QByteArray();
        g_free(exec);
        for (const QString& argument : arguments) {
            // Quoted as the entry format asks; a % in an argument is not a field code.
            gchar* quoted = g_shell_quote(argument.toUtf8().replace('%', "%%").constData());
            command += ' ';
            command += quoted;
            g_free(quoted);
        }
        g_key_file_set_string(keys, G_KEY_FILE_DESKTOP_GROUP, G_KEY_FILE_DESKTOP_KEY_EXEC, command.constData());
    }
    GObjectPtr<GDesktopAppInfo> entry(g_desktop_app_info_new_from_keyfile(keys));
    g_key_file_free(keys);
    if (!entry)
        return std::unexpected(QStringLiteral("%1 is not an application").arg(path));
    GObjectPtr<GAppLaunchContext> context(g_app_launch_context_new());
    GPid started = 0;
    const auto notePid = [](GDesktopAppInfo*, GPid pid, gpointer slot) { *static_cast<GPid*>(slot) = pid; };
    const gboolean ok = g_desktop_app_info_launch_uris_as_manager(
        entry.get(), nullptr, context.get(), G_SPAWN_SEARCH_PATH, nullptr, nullptr, +notePid, &started, &error);
    if (!ok) {
        g_clear_error(&error);
        return std::unexpected(QStringLiteral("The application could not be started."));
    }
    return std::int32_t(started);
}

} // namespace lumivast::x11

namespace {

lumivast::x11::EntryReader* entryReader()
{
    // One for the process: GIO's monitor and caches are the process's too.
    static lumivast::x11::GioEntries reader;
    return &reader;
}

} // namespace

LUMIVAST_MODULE(lumivast::x11::EntriesModule::kInterface, entryReader);
