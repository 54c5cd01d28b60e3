#include "Foundation/DataFile.h"

#include "Foundation/Log.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <mutex>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumivast::DataFile {

namespace {

struct SetAsideLog {
    std::mutex mutex;
    std::vector<SetAsideFile> files;
    std::size_t reported = 0;
    std::function<void(const SetAsideFile&)> observer;
};

SetAsideLog& setAsideLog()
{
    static SetAsideLog log;
    return log;
}

} // namespace

namespace {
bool plantedOnTheWay(const QString& path);
} // namespace

namespace {

QString errorText(int code);

QString sizeText(qsizetype bytes)
{
    constexpr qsizetype kMB = 1024 * 1024;
    return bytes >= kMB ? QStringLiteral("%1 MB").arg(bytes / kMB) : QStringLiteral("%1 KB").arg((bytes + 1023) / 1024);
}

// Why a file that is there was not read, and whether it is the file itself that no read takes (not a regular
// file, too large, not the user's) or only this read that failed (no descriptor or memory left, an input error).
struct Refusal {
    QString why;
    bool lasting = false;
};

// What reading `path` found; `refusal` says why a file that is there was not read.
ReadResult readFile(const QString& path, qsizetype maxBytes, Refusal* refusal)
{
    const auto refused = [refusal](QString why, bool lasting) {
        *refusal = {std::move(why), lasting};
        return ReadResult{ReadStatus::Failed, {}};
    };
    if (plantedOnTheWay(path))
        return refused(QStringLiteral("another user put it there"), true);
    const QByteArray name = QFile::encodeName(path);
    // Without blocking: a pipe or a device in the file's place would otherwise hold the open (and the
    // program) until someone writes into it.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return {};
        // A socket, or links that lead round in a circle, stand where a file should.
        if (errno == ENXIO || errno == ELOOP)
            return refused(QStringLiteral("it is not a regular file"), true);
        return refused(errorText(errno), false);
    }
    struct stat status {};
    const bool known = ::fstat(fd, &status) == 0;
    const int statError = errno;
    if (!known || !S_ISREG(status.st_mode) || status.st_size > maxBytes) {
        ::close(fd);
        if (!known)
            return refused(errorText(statError), false);
        if (S_ISDIR(status.st_mode))
            return refused(QStringLiteral("it is a folder"), true);
        if (!S_ISREG(status.st_mode))
            return refused(QStringLiteral("it is not a regular file"), true);
        return refused(QStringLiteral("it is larger than %1").arg(sizeText(maxBytes)), true);
    }
    // Room for the size the file claims and one byte more, to see that it
    // ended there; a file that grows meanwhile (or claims no size at all) is
    // read on in chunks, never past the cap. Asking for the cap at once would
    // map that much memory at every read.
    constexpr qsizetype kChunk = 64 * 1024;
    QByteArray bytes(qsizetype(status.st_size) + 1, Qt::Uninitialized);
    qsizetype total = 0;
    for (;;) {
        if (total == bytes.size()) {
            if (total > maxBytes)
                break;
            bytes.resize(std::min(total + std::max(kChunk, total), maxBytes + 1));
        }
        const ssize_t got = ::read(fd, bytes.data() + total, std::size_t(bytes.size() - total));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            const int readError = errno;
            ::close(fd);
            return refused(errorText(readError), false);
        }
        if (got == 0)
            break;
        total += got;
    }
    ::close(fd);
    if (total > maxBytes)
        return refused(QStringLiteral("it is larger than %1").arg(sizeText(maxBytes)), true);
    bytes.truncate(total);
    return {ReadStatus::Read, std::move(bytes)};
}

QString setAsideBecause(const QString& path, const QString& why);

} // namespace

ReadResult read(const QString& path, qsizetype maxBytes)
{
    Refusal refusal;
    ReadResult result = readFile(path, maxBytes, &refusal);
    if (result.status == ReadStatus::Failed)
        qCWarning(lcFiles).noquote() << "not reading" << path << "-" << refusal.why;
    return result;
}

ReadResult readKept(const QString& path, qsizetype maxBytes)
{
    Refusal refusal;
    ReadResult result = readFile(path, maxBytes, &refusal);
    if (result.status != ReadStatus::Failed)
        return result;
    // A read that failed this time says nothing of the file: the next one may well read it. A folder under the
    // name holds nothing up, and what it holds is not the program's to move.
    if (!refusal.lasting) {
        qCWarning(lcFiles).noquote() << "not reading" << path << "this time -" << refusal.why;
        return result;
    }
    if (QFileInfo(path).isDir()) {
        qCWarning(lcFiles).noquote() << "not reading" << path << "-" << refusal.why;
        return result;
    }
    setAsideBecause(path, refusal.why);
    return {};
}

namespace {

QString errorText(int code)
{
    return QString::fromLocal8Bit(::strerror(code));
}

// The process's umask, read without changing it (changing it, even for a
// moment, would affect files other threads create meanwhile).
mode_t currentUmask()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("Umask:")) {
                bool ok = false;
                const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    return mode_t(mask);
            }
        }
    }
    return 077; // unknown: the narrowest
}

bool writeAll(int fd, const QByteArray& bytes)
{
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + done, std::size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        done += n;
    }
    return true;
}

} // namespace

bool makeFolder(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    // Walk up to the first folder that exists, then create downwards, each 0700.
    QStringList missing;
    QString current = absolute;
    while (!QFileInfo(current).exists() && !QFileInfo(current).isSymLink()) {
        missing.prepend(current);
        const QString parent = QFileInfo(current).absolutePath();
        if (parent == current)
            break;
        current = parent;
    }
    for (const QString& folder : missing) {
        if (::mkdir(QFile::encodeName(folder).constData(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    return QFileInfo(absolute).isDir();
}

std::expected<void, QString> makePrivateFolder(const QString& path)
{
    makeFolder(path);
    const QByteArray name = QFile::encodeName(path);
    if (QFileInfo(path).isSymLink() && isPlanted(path))
        return std::unexpected(QStringLiteral("%1 is a link another user made").arg(path));
    struct stat info {};
    if (::stat(name.constData(), &info) != 0)
        return std::unexpected(QStringLiteral("%1 cannot be made (%2)").arg(path, errorText(errno)));
    if (!S_ISDIR(info.st_mode))
        return std::unexpected(QStringLiteral("%1 is not a folder").arg(path));
    if (info.st_uid != ::geteuid())
        return std::unexpected(QStringLiteral("%1 belongs to user id %2, not to this user").arg(path).arg(info.st_uid));
    if ((info.st_mode & 022) != 0) {
        if (::chmod(name.constData(), 0700) != 0)
            return std::unexpected(QStringLiteral("other users can change %1, and it cannot be made private (%2)")
                                       .arg(path, errorText(errno)));
        qCWarning(lcFiles) << "made" << path << "private: other users could change it";
    }
    return {};
}

namespace {

// A write's new file is named `.<name>.lumivast-new-XXXXXX` beside the file it replaces: a shape no
// one else gives a file, so a copy the user keeps beside it (`spaces.json.backup`, `spaces.json.041225`)
// is never taken for one.
const QByteArray kNewFileMark = ".lumivast-new-";

QByteArray newFileTemplate(const QByteArray& target)
{
    const qsizetype slash = target.lastIndexOf('/');
    return target.left(slash + 1) + '.' + target.mid(slash + 1) + kNewFileMark + "XXXXXX";
}

} // namespace

namespace {

struct WrittenFolders {
    std::mutex mutex;
    QStringList folders;
};

WrittenFolders& writtenFolderList()
{
    static WrittenFolders list;
    return list;
}

} // namespace

void addWrittenFolder(const QString& folder)
{
    if (folder.isEmpty())
        return;
    const QString clean = QDir::cleanPath(folder);
    WrittenFolders& list = writtenFolderList();
    std::lock_guard lock(list.mutex);
    if (!list.folders.contains(clean))
        list.folders.append(clean);
}

QStringList writtenFolders()
{
    WrittenFolders& list = writtenFolderList();
    std::lock_guard lock(list.mutex);
    return list.folders;
}

int removeLeftovers(const QString& folder, std::chrono::seconds age)
{
    // ".<name>.lumivast-new-XXXXXX", the shape newFileTemplate gives, and mkstemp's six letters or digits.
    // Matched by hand: this runs at every launch, and a regular expression would bring its library into memory.
    const auto isLeftover = [](const QString& name) {
        constexpr qsizetype kLetters = 6;
        const qsizetype mark = name.size() - kLetters - qsizetype(kNewFileMark.size());
        if (mark < 2 || !name.startsWith(QLatin1Char('.')) || !QStringView(name).sliced(mark).startsWith(QLatin1String(kNewFileMark)))
            return false;
        return std::all_of(name.end() - kLetters, name.end(), [](QChar c) {
            return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
        });
    };
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    int removed = 0;
    for (const QFileInfo& entry : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks)) {
        if (!isLeftover(entry.fileName()))
            continue;
        struct stat info {};
        const QByteArray name = QFile::encodeName(entry.absoluteFilePath());
        if (::lstat(name.constData(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()
            || (info.st_mode & 07777) != 0600 || now - info.st_mtim.tv_sec < age.count())
            continue;
        if (::unlink(name.constData()) == 0) {
            qCInfo(lcFiles) << "removed" << entry.absoluteFilePath() << "- left by a write that was cut short";
            ++removed;
        }
    }
    return removed;
}

namespace {

// `entry` being what lstat says of `path`.
bool isPlanted(const QString& path, const struct stat& entry)
{
    if (entry.st_uid == ::geteuid() || entry.st_uid == 0)
        return false;
    // Another user's file in another user's folder (a file the user chose to open) is theirs to have.
    struct stat folder {};
    return ::stat(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), &folder) == 0 && folder.st_uid == ::geteuid();
}

} // namespace

bool isPlanted(const QString& path)
{
    struct stat entry {};
    return ::lstat(QFile::encodeName(path).constData(), &entry) == 0 && isPlanted(path, entry);
}

namespace {

// Where a file reached through links lies; the path itself when it is no link. A link another
// user planted is not followed.
QString linkedFile(const QString& path)
{
    QString current = path;
    for (int hops = 0; hops < 40; ++hops) {
        const QFileInfo info(current);
        if (!info.isSymLink() || DataFile::isPlanted(current))
            return current;
        current = info.symLinkTarget();
        if (current.isEmpty())
            break;
    }
    return path;
}

// Whether `path`, or a link on the way to the file it names, was planted by another user.
bool plantedOnTheWay(const QString& path)
{
    QString current = path;
    for (int hops = 0; hops < 40 && !current.isEmpty(); ++hops) {
        struct stat entry {};
        if (::lstat(QFile::encodeName(current).constData(), &entry) != 0)
            return false;
        if (isPlanted(current, entry))
            return true;
        if (!S_ISLNK(entry.st_mode))
            return false;
        current = QFileInfo(current).symLinkTarget();
    }
    return false;
}

// Whether anyone holds `file` open for writing: an editor that opened it before it was swapped out
// writes into it yet, and what it writes would go with it. Told by a read lease, which the system
// refuses while the file is open for writing; where there are no leases, nobody is taken to hold it.
bool openForWriting(const QByteArray& file)
{
    const int fd = ::open(file.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool held = ::fcntl(fd, F_SETLEASE, F_RDLCK) != 0 && errno == EAGAIN;
    if (!held)
        ::fcntl(fd, F_SETLEASE, F_UNLCK);
    ::close(fd);
    return held;
}

// Puts the whole new file `temp` in the place of `target` only while `unchanged(target)` holds. The
// two change places in one step, so the file replaced is in hand afterwards: if anyone changed it
// after the last look, or still has it open for writing, the two change back. The new file is gone
// unless it took the place.
std::expected<bool, int> swapIn(const QByteArray& temp, const QByteArray& target, ino_t newFile,
                                const std::function<bool(const QString&)>& unchanged)
{
    if (::renameat2(AT_FDCWD, temp.constData(), AT_FDCWD, target.constData(), RENAME_EXCHANGE) != 0) {
        int failure = errno;
        if (failure == ENOENT) {
            // No file to exchange with: only take the place while nobody else has.
            if (::renameat2(AT_FDCWD, temp.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
                return true;
            failure = errno;
            ::unlink(temp.constData());
            if (failure == EEXIST)
                return false;
            return std::unexpected(failure);
        }
        if (failure != EINVAL && failure != ENOSYS && failure != ENOTSUP) {
            ::unlink(temp.constData());
            return std::unexpected(failure);
        }
        // A file system that cannot exchange: the last look has to do.
        if (::rename(temp.constData(), target.constData()) == 0)
            return true;
        failure = errno;
        ::unlink(temp.constData());
        return std::unexpected(failure);
    }
    if (unchanged(QFile::decodeName(temp)) && !openForWriting(temp)) {
        ::unlink(temp.constData());
        return true;
    }
    // Changed in the moment between the look and the exchange: the other writer's file goes back,
    // unless yet another file took the place meanwhile.
    struct stat placed {};
    if (::lstat(target.constData(), &placed) == 0 && placed.st_ino == newFile)
        ::renameat2(AT_FDCWD, temp.constData(), AT_FDCWD, target.constData(), RENAME_EXCHANGE);
    ::unlink(temp.constData());
    return false;
}

// Replaces `path` whole through a new file beside it. `created` tells whether the new file could be made at all.
// False, with nothing written, when `unchanged` (if given) says no right before the replacement.
std::expected<bool, QString> replaceWhole(const QString& path, const QByteArray& bytes, Access access, bool* created,
                                          const std::function<bool(const QString&)>* unchanged)
{
    makeFolder(QFileInfo(path).absolutePath());
    const QByteArray target = QFile::encodeName(path);
    QByteArray temp = newFileTemplate(target);
    // mkostemp makes the file 0600 whatever the umask, so nothing is readable by others even for a moment.
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    *created = fd >= 0;
    if (fd < 0) {
        const QString reason = errorText(errno);
        qCWarning(lcFiles) << "cannot write" << path << reason;
        return std::unexpected(reason);
    }
    int failure = 0;
    struct stat madeFile {};
    ::fstat(fd, &madeFile);
    if (access == Access::Exported && ::fchmod(fd, 0666 & ~currentUmask()) != 0)
        failure = errno;
    // A full disk may only show at the flush or the sync; either leaves the old file in place.
    if (!failure && !writeAll(fd, bytes))
        failure = errno;
    if (!failure && ::fsync(fd) != 0)
        failure = errno;
    if (::close(fd) != 0 && !failure)
        failure = errno;
    if (!failure && unchanged) {
        if (!(*unchanged)(path)) {
            ::unlink(temp.constData());
            return false;
        }
        const auto swapped = swapIn(temp, target, madeFile.st_ino, *unchanged);
        if (!swapped)
            failure = swapped.error();
        else if (!*swapped)
            return false;
    } else if (!failure && ::rename(temp.constData(), target.constData()) != 0) {
        failure = errno;
    }
    if (failure) {
        ::unlink(temp.constData());
        const QString reason = errorText(failure);
        qCWarning(lcFiles) << "cannot write" << path << reason;
        return std::unexpected(reason);
    }
    // The rename itself lasts only once the folder is synced too.
    const int folder = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return true;
}

std::expected<bool, QString> writeThrough(const QString& path, const QByteArray& bytes, Access access,
                                          const std::function<bool(const QString&)>* unchanged)
{
    // A file the user keeps elsewhere through a link (a folder of dotfiles) is
    // written where the link points, so the link stays; where nothing can be
    // made there (a read-only store), the link is replaced as any file is. So is a link to anything but
    // a file (a device, a pipe): a write must never put a file in the place of /dev/zero.
    const QString target = linkedFile(path);
    bool created = false;
    struct stat linked {};
    const bool toFile = ::lstat(QFile::encodeName(target).constData(), &linked) == 0 ? S_ISREG(linked.st_mode) : errno == ENOENT;
    if (target != path && toFile) {
        auto written = replaceWhole(target, bytes, access, &created, unchanged);
        if (written || created)
            return written;
    }
    return replaceWhole(path, bytes, access, &created, unchanged);
}

} // namespace

std::expected<void, QString> writeReportingError(const QString& path, const QByteArray& bytes, Access access)
{
    auto written = writeThrough(path, bytes, access, nullptr);
    if (!written)
        return std::unexpected(written.error());
    return {};
}

bool write(const QString& path, const QByteArray& bytes, Access access)
{
    return writeReportingError(path, bytes, access).has_value();
}

Stamp stamp(const QString& path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    return {true, quint64(info.st_dev), quint64(info.st_ino), qint64(info.st_size),
            qint64(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec};
}

std::expected<bool, QString> writeIfUnchanged(const QString& path, const QByteArray& bytes,
                                              const std::function<bool(const QString&)>& unchanged)
{
    return writeThrough(path, bytes, Access::Private, &unchanged);
}

std::expected<void, QString> createExclusive(const QString& path, const QByteArray& bytes)
{
    makeFolder(QFileInfo(path).absolutePath());
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return std::unexpected(errorText(errno));
    int failure = 0;
    if (!writeAll(fd, bytes))
        failure = errno;
    if (!failure && ::fsync(fd) != 0)
        failure = errno;
    if (::close(fd) != 0 && !failure)
        failure = errno;
    if (failure) {
        ::unlink(name.constData());
        qCWarning(lcFiles) << "cannot write" << path << errorText(failure);
        return std::unexpected(errorText(failure));
    }
    return {};
}

namespace {

// Moves `path` aside, saying in one line of the log where it went and, when known, why.
QString setAsideBecause(const QString& path, const QString& why)
{
    // A link is moved itself, wherever it leads (a dangling one too).
    if (!QFile::exists(path) && !QFileInfo(path).isSymLink())
        return {};
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmsszzz"));
    QString target = path + QStringLiteral(".unreadable-") + stamp;
    for (int n = 2; QFile::exists(target); ++n)
        target = path + QStringLiteral(".unreadable-") + stamp + QLatin1Char('-') + QString::number(n);
    if (::rename(QFile::encodeName(path).constData(), QFile::encodeName(target).constData()) != 0) {
        qCWarning(lcFiles).noquote() << "cannot set aside unreadable" << path << (why.isEmpty() ? QString() : QStringLiteral("(%1)").arg(why));
        return {};
    }
    if (why.isEmpty())
        qCWarning(lcFiles).noquote() << "unreadable file kept as" << target;
    else
        qCWarning(lcFiles).noquote() << "not reading" << path << "-" << why << "- set aside as" << target;
    std::function<void(const SetAsideFile&)> observer;
    {
        SetAsideLog& log = setAsideLog();
        std::lock_guard lock(log.mutex);
        log.files.push_back({path, target});
        observer = log.observer;
    }
    if (observer)
        observer({path, target});
    return target;
}

} // namespace

QString setAside(const QString& path)
{
    return setAsideBecause(path, {});
}

std::vector<SetAsideFile> setAsideFiles()
{
    SetAsideLog& log = setAsideLog();
    std::lock_guard lock(log.mutex);
    return log.files;
}

std::vector<SetAsideFile> takeUnreportedSetAsideFiles()
{
    SetAsideLog& log = setAsideLog();
    std::lock_guard lock(log.mutex);
    std::vector<SetAsideFile> fresh(log.files.begin() + std::ptrdiff_t(log.reported), log.files.end());
    log.reported = log.files.size();
    return fresh;
}

void setSetAsideObserver(std::function<void(const SetAsideFile&)> observer)
{
    SetAsideLog& log = setAsideLog();
    std::lock_guard lock(log.mutex);
    log.observer = std::move(observer);
}

void forgetSetAsideFiles()
{
    SetAsideLog& log = setAsideLog();
    std::lock_guard lock(log.mutex);
    log.files.clear();
    log.reported = 0;
}

std::optional<QJsonDocument> readJson(const QString& path, bool (*accept)(const QJsonDocument&))
{
    const ReadResult result = read(path);
    if (result.status == ReadStatus::Missing)
        return std::nullopt;
    if (result.status == ReadStatus::Failed) {
        // Callers treat this as missing and save over it later.
        setAside(path);
        return std::nullopt;
    }
    QJsonParseError error{};
    QJsonDocument doc = QJsonDocument::fromJson(result.bytes, &error);
    if (error.error != QJsonParseError::NoError || doc.isNull() || (accept && !accept(doc))) {
        setAside(path);
        return std::nullopt;
    }
    return doc;
}

} // namespace lumivast::DataFile
