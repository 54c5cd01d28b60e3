#include "Platform/X11/DesktopEntries.h"
#include "Platform/X11/EntryFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>

using namespace lumivast;
using namespace lumivast::x11;

namespace {

const QStringList kGerman{QStringLiteral("de_CH"), QStringLiteral("de")};
const QStringList kXfce{QStringLiteral("XFCE")};

std::optional<EntryFile> parsed(const QByteArray& text)
{
    return EntryFile::parse(text, kGerman, kXfce);
}

} // namespace

TEST(EntryFile, ReadsAnEntryAsTheDesktopsDo)
{
    const QByteArray app = "Type=Application\nExec=true\n";
    const struct {
        const char* what;
        QByteArray text;
        const char* name;
        bool application;
        bool hidden;
        bool listed;
    } cases[] = {
        {"the most particular language", "[Desktop Entry]\n" + app + "Name=Editor\nName[de]=Bearbeiter\nName[de_CH]=Editor CH\n",
         "Editor CH", true, false, true},
        {"the language without its country", "[Desktop Entry]\n" + app + "Name=Editor\nName[de]=Bearbeiter\nName[fr]=x\n",
         "Bearbeiter", true, false, true},
        {"escapes, spaces round =", "# a comment\n[Desktop Entry]\n" + app + "Name = Two\\sWords\\\\n\n", "Two Words\\n", true,
         false, true},
        {"the first of a key", "[Desktop Entry]\n" + app + "Name=First\nName=Second\n", "First", true, false, true},
        {"an action's keys are not the entry's", "[Desktop Entry]\n" + app + "Name=Main\n[Desktop Action new]\nName=New\n",
         "Main", true, false, true},
        {"a link is no application", "[Desktop Entry]\nType=Link\nName=Site\nURL=https://example.org\n", "Site", false, false, true},
        {"nothing to run", "[Desktop Entry]\nType=Application\nName=Nothing\n", "Nothing", false, false, true},
        {"bus activated", "[Desktop Entry]\nType=Application\nName=Bus\nDBusActivatable=true\n", "Bus", true, false, true},
        {"TryExec not installed", "[Desktop Entry]\n" + app + "Name=Gone\nTryExec=/nonexistent/lumivast-none\n", "Gone", false,
         false, true},
        {"TryExec found on the path", "[Desktop Entry]\n" + app + "Name=Here\nTryExec=sh\n", "Here", true, false, true},
        {"TryExec there but not executable", "[Desktop Entry]\n" + app + "Name=Text\nTryExec=/etc/passwd\n", "Text", false,
         false, true},
        {"hidden", "[Desktop Entry]\n" + app + "Name=Deleted\nHidden=true\n", "Deleted", true, true, true},
        {"NoDisplay", "[Desktop Entry]\n" + app + "Name=Helper\nNoDisplay=true\n", "Helper", true, false, false},
        {"only in another desktop", "[Desktop Entry]\n" + app + "Name=K\nOnlyShowIn=KDE;\n", "K", true, false, false},
        {"only in this one", "[Desktop Entry]\n" + app + "Name=X\nOnlyShowIn=KDE;XFCE;\n", "X", true, false, true},
        {"not in this one", "[Desktop Entry]\n" + app + "Name=N\nNotShowIn=XFCE;\n", "N", true, false, false},
    };
    for (const auto& c : cases) {
        const std::optional<EntryFile> entry = parsed(c.text);
        ASSERT_TRUE(entry) << c.what;
        EXPECT_EQ(entry->name, QString::fromUtf8(c.name)) << c.what;
        EXPECT_EQ(entry->application, c.application) << c.what;
        EXPECT_EQ(entry->hidden, c.hidden) << c.what;
        EXPECT_EQ(entry->listed, c.listed) << c.what;
    }
    // XDG_CURRENT_DESKTOP is a list: any of its names counts.
    const QByteArray desktopBefore = qgetenv("XDG_CURRENT_DESKTOP");
    qputenv("XDG_CURRENT_DESKTOP", "ubuntu:GNOME");
    const QStringList desktops = EntryFile::currentDesktops();
    EXPECT_EQ(desktops, (QStringList{"ubuntu", "GNOME"}));
    const struct {
        const char* keys;
        bool listed;
    } shown[] = {
        {"OnlyShowIn=GNOME;\n", true},   {"OnlyShowIn=ubuntu;\n", true}, {"OnlyShowIn=KDE;Unity;\n", false},
        {"NotShowIn=GNOME;\n", false},   {"NotShowIn=KDE;\n", true},     {"OnlyShowIn=ubuntu:GNOME;\n", false},
    };
    for (const auto& c : shown) {
        const auto entry = EntryFile::parse("[Desktop Entry]\n" + app + "Name=A\n" + c.keys, kGerman, desktops);
        ASSERT_TRUE(entry) << c.keys;
        EXPECT_EQ(entry->listed, c.listed) << c.keys;
    }
    desktopBefore.isNull() ? qunsetenv("XDG_CURRENT_DESKTOP") : qputenv("XDG_CURRENT_DESKTOP", desktopBefore);

    EXPECT_FALSE(parsed("[Desktop Action x]\nName=A\n[Desktop Entry]\n" + app + "Name=B\n")) << "the entry's group comes first";
    EXPECT_FALSE(parsed("Name=No group\n"));
    const std::optional<EntryFile> icons = parsed("[Desktop Entry]\n" + app + "Icon=accessories-text-editor\nStartupWMClass=Gedit\n");
    ASSERT_TRUE(icons);
    EXPECT_EQ(icons->icon, QStringLiteral("accessories-text-editor"));
    EXPECT_EQ(icons->wmClass, QStringLiteral("Gedit"));
}

TEST(EntryFile, TheUsersLanguagesFromTheirLocale)
{
    const struct {
        const char* language;
        const char* lang;
        QStringList expected;
        const char* lcAll = "";
        const char* lcMessages = "";
    } cases[] = {
        {"", "de_CH.UTF-8@euro", {"de_CH@euro", "de@euro", "de_CH", "de"}},
        {"fr:de_AT", "en_US.UTF-8", {"fr", "de_AT", "de", "en_US", "en"}},
        {"fr", "C", {}}, // LANGUAGE counts only where a language is chosen
        {"", "en_US.UTF-8", {"pt_BR", "pt"}, "pt_BR.UTF-8", "de_DE.UTF-8"}, // LC_ALL over everything
        {"", "en_US.UTF-8", {"de_DE", "de"}, "", "de_DE.UTF-8"},            // LC_MESSAGES over LANG
        {"fr", "en_US.UTF-8", {}, "C", "de_DE.UTF-8"},                      // LC_ALL=C: no language at all
        {"", "C", {"sv"}, "", "sv"},
    };
    for (const auto& c : cases) {
        qputenv("LANGUAGE", c.language);
        qputenv("LANG", c.lang);
        qputenv("LC_ALL", c.lcAll);
        qputenv("LC_MESSAGES", c.lcMessages);
        EXPECT_EQ(EntryFile::userLanguages(), c.expected) << c.lang << " " << c.lcAll << " " << c.lcMessages;
    }
    for (const char* name : {"LANGUAGE", "LANG", "LC_ALL", "LC_MESSAGES"})
        qunsetenv(name);
}

TEST(DesktopEntries, ClassesFindTheirEntriesAndAChangeIsSeenAtTheNextLook)
{
    QTemporaryDir home;
    const QString own = home.filePath(QStringLiteral("own")), system = home.filePath(QStringLiteral("system"));
    ASSERT_TRUE(QDir().mkpath(system + QStringLiteral("/kde")));
    const auto write = [](const QString& path, const QByteArray& keys) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Desktop Entry]\nType=Application\nExec=true\n" + keys);
    };
    write(system + QStringLiteral("/org.example.Mail.desktop"), "Name=Mail\nStartupWMClass=Thunderbird\n");
    write(system + QStringLiteral("/thunderbird.desktop"), "Name=Old Thunderbird\n");
    write(system + QStringLiteral("/kde/konsole.desktop"), "Name=Konsole\n");
    write(system + QStringLiteral("/gone.desktop"), "Name=Gone\n");
    Duration now{0};
    DesktopEntries entries({own, system}, [&] { return now; });

    using App = DesktopEntries::Application;
    EXPECT_EQ(entries.forClass(QStringLiteral("thunderbird")), (App{"org.example.Mail", "Mail"})) << "StartupWMClass first";
    EXPECT_EQ(entries.forClass(QStringLiteral("Kde-Konsole")), (App{"kde-konsole", "Konsole"})) << "a sub-folder's id";
    EXPECT_EQ(entries.fileOf(QStringLiteral("kde-konsole")), system + QStringLiteral("/kde/konsole.desktop"));
    EXPECT_EQ(entries.forClass(QStringLiteral("gone"))->name, QStringLiteral("Gone"));
    EXPECT_EQ(entries.forClass(QStringLiteral("xterm")), std::nullopt);

    // The user's folder comes into being with their own copies: one renames, one hides, one is new.
    ASSERT_TRUE(QDir().mkpath(own));
    write(own + QStringLiteral("/kde-konsole.desktop"), "Name=My Konsole\n");
    write(own + QStringLiteral("/gone.desktop"), "Name=Gone\nHidden=true\n");
    write(own + QStringLiteral("/xterm.desktop"), "Name=XTerm\nIcon=xterm-color\n");
    now += DesktopEntries::kLookAgain - 1ms;
    EXPECT_EQ(entries.forClass(QStringLiteral("xterm")), std::nullopt) << "not looked at again so soon";
    now += 1ms;
    EXPECT_EQ(entries.forClass(QStringLiteral("xterm")), (App{"xterm", "XTerm"}));
    EXPECT_EQ(entries.iconOf(QStringLiteral("xterm")), QStringLiteral("xterm-color"));
    EXPECT_EQ(entries.forClass(QStringLiteral("kde-konsole"))->name, QStringLiteral("My Konsole"));
    EXPECT_EQ(entries.forClass(QStringLiteral("gone")), std::nullopt) << "hidden by the user's copy";
    EXPECT_EQ(entries.fileOf(QStringLiteral("gone")), std::nullopt);

    // An entry removed, another written where it stands.
    ASSERT_TRUE(QFile::remove(own + QStringLiteral("/xterm.desktop")));
    write(system + QStringLiteral("/kde/konsole.desktop"), "Name=Konsole 2\n");
    ASSERT_TRUE(QFile::remove(own + QStringLiteral("/kde-konsole.desktop")));
    now += DesktopEntries::kLookAgain;
    EXPECT_EQ(entries.forClass(QStringLiteral("xterm")), std::nullopt);
    EXPECT_EQ(entries.forClass(QStringLiteral("kde-konsole"))->name, QStringLiteral("Konsole 2"));

    // One change alone at each look. Times set well back first, so that no change falls in the tick of the last look.
    const QString kde = system + QStringLiteral("/kde"), konsole = kde + QStringLiteral("/konsole.desktop");
    const auto setBack = [](const QString& path) {
        const timespec times[2] = {{1'600'000'000, 0}, {1'600'000'000, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
    };
    setBack(kde);
    setBack(konsole);
    now += DesktopEntries::kLookAgain;
    ASSERT_EQ(entries.forClass(QStringLiteral("kde-konsole"))->name, QStringLiteral("Konsole 2"));
    write(kde + QStringLiteral("/yakuake.desktop"), "Name=Yakuake\n"); // a new entry in a sub-folder
    now += DesktopEntries::kLookAgain;
    EXPECT_EQ(entries.forClass(QStringLiteral("kde-yakuake")), (App{"kde-yakuake", "Yakuake"}));
    // Rewritten where it stands, its time kept (as a copy that keeps times makes it).
    write(konsole, "Name=Konsole the Third\n");
    setBack(konsole);
    now += DesktopEntries::kLookAgain;
    EXPECT_EQ(entries.forClass(QStringLiteral("kde-konsole"))->name, QStringLiteral("Konsole the Third"));
}
