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

// The folders that hold application entries, the user's first: of two entries with one desktop-file id, the one
// in the earlier folder counts and hides the other.
QStringList entryFolders();
struct EntryIndex {
    // Each entry as its desktop-file id (without ".desktop": a sub-folder "kde/" makes "kde-") and file.
    std::vector<std::pair<QString, QString>> entries;
    std::vector<QString> folders; // the sub-folders read
    // The folders and entries reached through a symbolic link, the folder read included: a watch of the folders is
    // not told when the link is pointed elsewhere further up its way, nor when what it points to is rewritten where
    // it is.
    std::vector<QString> links;
};
// The entries in `folder` and every folder beneath it, `folder` being one of the entry folders, `root`, or a
// folder beneath it (the ids are of the way from `root`); nothing when it is no folder.
EntryIndex indexEntries(const QString& root, const QString& folder);
// The desktop-file id of the entry `file` beneath the entry folder `root`.
QString entryId(const QString& root, const QString& file);

} // namespace lumivast::x11
