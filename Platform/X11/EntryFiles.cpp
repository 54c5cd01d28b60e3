#include "Platform/X11/EntryFiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <map>

namespace lumivast::x11 {

namespace {

// The format's escapes: \s, \n, \t, \r and \\.
QString unescaped(QByteArrayView raw)
{
    QByteArray out;
    out.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        if (c != '\\' || i + 1 == raw.size()) {
            out += c;
            continue;
        }
        switch (const char next = raw[++i]) {
        case 's': out += ' '; break;
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case '\\': out += '\\'; break;
        default: out += '\\'; out += next; break;
        }
    }
    return QString::fromUtf8(out);
}

bool isTrue(const QString& value)
{
    return value == QLatin1String("true") || value == QLatin1String("1");
}

QStringList listOf(const QString& value)
{
    return value.split(QLatin1Char(';'), Qt::SkipEmptyParts);
}

bool installed(const QString& program)
{
    if (program.isEmpty())
        return false;
    if (QFileInfo(program).isAbsolute())
        return QFileInfo(program).isExecutable();
    return !QStandardPaths::findExecutable(program).isEmpty();
}

// The variants of one locale name ("de_CH.UTF-8@euro") the format looks names up by, most particular first.
QStringList variantsOf(QString locale)
{
    if (locale.isEmpty() || locale == QLatin1String("C") || locale == QLatin1String("POSIX"))
        return {};
    QString modifier;
    if (const qsizetype at = locale.indexOf(QLatin1Char('@')); at >= 0) {
        modifier = locale.mid(at);
        locale.truncate(at);
    }
    if (const qsizetype dot = locale.indexOf(QLatin1Char('.')); dot >= 0)
        locale.truncate(dot);
    const qsizetype underscore = locale.indexOf(QLatin1Char('_'));
    const QString language = underscore >= 0 ? locale.left(underscore) : locale;
    QStringList variants;
    if (!modifier.isEmpty()) {
        if (underscore >= 0)
            variants << locale + modifier;
        variants << language + modifier;
    }
    if (underscore >= 0)
        variants << locale;
    variants << language;
    return variants;
}

} // namespace

QStringList EntryFile::userLanguages()
{
    QString locale;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        locale = qEnvironmentVariable(name);
        if (!locale.isEmpty())
            break;
    }
    QStringList languages;
    // LANGUAGE counts only where a language is chosen at all.
    if (!variantsOf(locale).isEmpty()) {
        for (const QString& each : qEnvironmentVariable("LANGUAGE").split(QLatin1Char(':'), Qt::SkipEmptyParts))
            languages << variantsOf(each);
    }
    languages << variantsOf(locale);
    languages.removeDuplicates();
    return languages;
}

QStringList EntryFile::currentDesktops()
{
    return qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(QLatin1Char(':'), Qt::SkipEmptyParts);
}

std::optional<EntryFile> EntryFile::parse(QByteArrayView text, const QStringList& languages, const QStringList& desktops)
{
    std::map<QString, QString> keys; // of the [Desktop Entry] group, raw key to value
    bool inEntry = false;
    bool seenGroup = false;
    qsizetype start = 0;
    while (start <= text.size()) {
        qsizetype end = text.indexOf('\n', start);
        if (end < 0)
            end = text.size();
        QByteArrayView line = text.sliced(start, end - start).trimmed();
        start = end + 1;
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        if (line.startsWith('[')) {
            // The first group is the entry's; the ones after it (actions) are not read.
            if (seenGroup)
                break;
            seenGroup = true;
            inEntry = line == QByteArrayView("[Desktop Entry]");
            if (!inEntry)
                return std::nullopt;
            continue;
        }
        if (!inEntry)
            continue;
        const qsizetype equals = line.indexOf('=');
        if (equals <= 0)
            continue;
        const QString key = QString::fromUtf8(line.first(equals).trimmed());
        // The first of a key counts, as GLib's key files have it.
        keys.try_emplace(key, unescaped(line.sliced(equals + 1).trimmed()));
    }
    if (!inEntry)
        return std::nullopt;
    const auto value = [&](const char* key) {
        const auto it = keys.find(QLatin1String(key));
        return it == keys.end() ? QString() : it->second;
    };
    EntryFile entry;
    entry.name = value("Name");
    for (const QString& language : languages) {
        if (const auto it = keys.find(QStringLiteral("Name[%1]").arg(language)); it != keys.end()) {
            entry.name = it->second;
            break;
        }
    }
    entry.icon = value("Icon");
    entry.wmClass = value("StartupWMClass");
    entry.hidden = isTrue(value("Hidden"));
    const QString tryExec = value("TryExec");
    entry.application = value("Type") == QLatin1String("Application")
                        && (!value("Exec").isEmpty() || isTrue(value("DBusActivatable")))
                        && (tryExec.isEmpty() || installed(tryExec));
    const QStringList only = listOf(value("OnlyShowIn"));
    const QStringList excluded = listOf(value("NotShowIn"));
    const auto here = [&](const QStringList& list) {
        return std::any_of(desktops.begin(), desktops.end(), [&](const QString& d) { return list.contains(d); });
    };
    entry.listed = !isTrue(value("NoDisplay")) && (only.isEmpty() || here(only)) && !here(excluded);
    return entry;
}

std::optional<EntryFile> EntryFile::read(const QString& path)
{
    QFile file(path);
    // Entries are small; one far larger is no entry.
    constexpr qint64 kLargest = 1 << 20;
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray text = file.read(kLargest);
    static const QStringList languages = userLanguages();
    static const QStringList desktops = currentDesktops();
    return parse(text, languages, desktops);
}

QStringList entryFolders()
{
    return QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation);
}

QString entryId(const QString& root, const QString& file)
{
    QString id = QDir(root).relativeFilePath(file);
    id.chop(8);
    id.replace(QLatin1Char('/'), QLatin1Char('-'));
    return id;
}

EntryIndex indexEntries(const QString& root, const QString& folder)
{
    EntryIndex index;
    const QDir start(folder);
    const QFileInfo info(folder);
    if (!info.isDir())
        return index;
    if (info.canonicalFilePath() != QDir::cleanPath(start.absolutePath()))
        index.links.push_back(folder);
    const QDir from(root);
    QDirIterator it(start.absolutePath(), QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories | QDirIterator::FollowSymlinks);
    while (it.hasNext()) {
        const QFileInfo found = it.nextFileInfo();
        if (found.isDir()) {
            index.folders.push_back(found.absoluteFilePath());
            if (found.isSymLink())
                index.links.push_back(found.absoluteFilePath());
            continue;
        }
        if (found.suffix() != QLatin1String("desktop"))
            continue;
        if (found.isSymLink())
            index.links.push_back(found.absoluteFilePath());
        QString id = from.relativeFilePath(found.absoluteFilePath());
        id.chop(8);
        id.replace(QLatin1Char('/'), QLatin1Char('-'));
        index.entries.emplace_back(std::move(id), found.absoluteFilePath());
    }
    return index;
}

} // namespace lumivast::x11
