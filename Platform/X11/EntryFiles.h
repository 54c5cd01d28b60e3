#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

namespace lumivast::x11 {

// An application entry (a .desktop file) read as the desktops read it, in
// the program's own code: the launch reads every installed entry to name the
// windows' applications, and GIO, which starts them, would bring its own
// libraries and threads into memory for that alone.
struct EntryFile {
    QString name;    // Name=, in the user's language
    QString icon;    // Icon=: a theme name or a path; empty when it names none
    QString wmClass; // StartupWMClass=; empty when it names none
    // Type=Application, with an Exec= or bus activation, and its TryExec= installed.
    bool application = false;
    bool hidden = false; // Hidden=true: deleted, as the entry format has it
    // Listed in this desktop's menus: not NoDisplay=, and shown here by OnlyShowIn=/NotShowIn=.
    bool listed = true;

    // The entry in a file; none when it cannot be read or has no [Desktop Entry] group first.
    static std::optional<EntryFile> read(const QString& path);
    // `languages` in the order names are looked for ("de_CH", "de"); `desktops`, the
    // desktop's names (XDG_CURRENT_DESKTOP).
    static std::optional<EntryFile> parse(QByteArrayView text, const QStringList& languages, const QStringList& desktops);
    // The user's languages as the entry format looks them up, each locale's variants from the
    // most particular on: LANGUAGE, then LC_ALL, LC_MESSAGES or LANG.
    static QStringList userLanguages();
    // The desktop's names, XDG_CURRENT_DESKTOP being a list ("ubuntu:GNOME").
    static QStringList currentDesktops();
};

// The folders that hold application entries, the user's first; and the entries in them,
// each as its desktop-file id (without ".desktop": a sub-folder "kde/" makes "kde-") and
// file, the first of an id found winning, as an earlier folder's entry hides a later one.
QStringList entryFolders();
struct EntryIndex {
    std::vector<std::pair<QString, QString>> entries; // id, file
    std::vector<QString> folders;                     // the sub-folders read beneath them
    // The folders and entries reached through a symbolic link, roots included: a watch of the folders is not told
    // when the link is pointed elsewhere further up its way, nor when what it points to is rewritten where it is.
    std::vector<QString> links;
};
EntryIndex indexEntries(const QStringList& folders);

} // namespace lumivast::x11
