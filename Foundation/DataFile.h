#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QString>
#include <QStringList>

#include <chrono>
#include <expected>
#include <functional>
#include <optional>
#include <vector>

namespace lumivast::DataFile {

// What reading a data file found.
enum class ReadStatus { Missing, Read, Failed };

struct ReadResult {
    ReadStatus status = ReadStatus::Missing;
    QByteArray bytes;
};

// No data or import file is anywhere near this; a larger one is not read
// (Failed), so a huge file cannot exhaust memory at start.
inline constexpr qsizetype kMaxReadBytes = 64 * 1024 * 1024;

// No picture the program can show comes near this: Qt's image readers decode none of more than
// 256 MB of pixels (their allocation limit), and a PNG or JPEG file is smaller than its pixels.
inline constexpr qsizetype kMaxPictureBytes = 256 * 1024 * 1024;

// The whole file, up to `maxBytes`. Only a regular file is read, opened without blocking: a pipe
// or a device in its place (or a link to one) fails at once, as does a larger file, unread.
ReadResult read(const QString& path, qsizetype maxBytes = kMaxReadBytes);

// A file the program keeps in a folder of its own and reads back (a preview, an icon, a desktop
// picture), read as `read` does. One that no read can take (not a regular file, larger than
// `maxBytes`, put there by another user) is set aside (setAside) with one line in the log, so that
// no later start meets it either, and counts as missing. A folder in its place stays where it is
// (Failed), and so does a file whose read failed only this time (no descriptor or memory left, an
// input error): Failed, and the next read tries it again.
ReadResult readKept(const QString& path, qsizetype maxBytes);

// Who may read a file the program writes: its own files are the user's alone
// (0600, whatever the umask); a file the user exports to a place of their
// choosing keeps the mode the umask gives.
enum class Access { Private, Exported };

// The one way every file is written: to a new file beside `path`, every write,
// the flush and fsync checked, then renamed over it. On any failure the old
// file stays whole, nothing is left behind, and the reason is returned
// ("No space left on device"). Missing folders are created 0700.
std::expected<void, QString> writeReportingError(const QString& path, const QByteArray& bytes,
                                                 Access access = Access::Private);
// The same where the reason is only logged.
bool write(const QString& path, const QByteArray& bytes, Access access = Access::Private);

// What a file was when it was read: which file (device and inode), its size and
// when it last changed, following links; `exists` false for no file.
struct Stamp {
    bool exists = false;
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedNs = 0; // since the epoch

    bool operator==(const Stamp&) const = default;
};
Stamp stamp(const QString& path);

// Like writeReportingError, for a file that others may change too. `unchanged(file)` tells whether
// `file` is still the one the caller read: asked of `path` once the new file is whole, and where
// the file system can exchange two files in one step, of the file replaced, right after (a change
// that came in between puts the other writer's file back). True when written; false, with the
// other writer's file in place, when it was changed.
std::expected<bool, QString> writeIfUnchanged(const QString& path, const QByteArray& bytes,
                                              const std::function<bool(const QString&)>& unchanged);

// Creates `path` and any missing folders above it with mode 0700; folders that
// exist already are left as they are. False when it is not a folder afterwards.
bool makeFolder(const QString& path);

// Creates `path` like makeFolder and makes sure it is this user's alone: a folder others can
// write (left so by an older version under umask 0, or by hand) is made 0700. The reason it
// cannot be used otherwise: another user's folder, or one whose mode cannot be changed.
// A link of the user's own to a folder elsewhere is followed.
std::expected<void, QString> makePrivateFolder(const QString& path);

// The folders the program writes its files into, each added by the code that writes there (the same
// folder may be added more than once; it need not exist): the start removes what writes cut short
// left in each of them. Safe from any thread.
void addWrittenFolder(const QString& folder);
QStringList writtenFolders();

// Removes what a write cut short by a kill left in `folder`: new files of this user's, named
// as only writes name them beside the file they replace (`.spaces.json.lumivast-new-S3XHB1`), and
// older than `age` (a write in progress is younger). Returns how many went.
int removeLeftovers(const QString& folder, std::chrono::seconds age = std::chrono::seconds(60));

// Whether the file or link `path` was put there by another user: it belongs to neither this
// user nor the system, in a folder of this user's. Such a file is never read, nor written
// through; writing `path` replaces it.
bool isPlanted(const QString& path);

// Creates a new file (never following a link, never reusing an existing name)
// with mode 0600 and writes it whole; a partial file is removed again.
std::expected<void, QString> createExclusive(const QString& path, const QByteArray& bytes);

// Moves a file that exists but cannot be decoded out of the way
// (`name.unreadable-<time>`), so that a later save does not destroy what the
// user made. Returns the new path, or an empty string when nothing was moved.
QString setAside(const QString& path);

// A data file that could not be read, and where the unreadable copy went.
struct SetAsideFile {
    QString path;
    QString keptAs;
};
// Every file set aside in this process, oldest first (the diagnostics report lists them).
std::vector<SetAsideFile> setAsideFiles();
// Those not handed out by an earlier call, so the user is told of each once.
std::vector<SetAsideFile> takeUnreportedSetAsideFiles();
// Told of each file as it is set aside, on the thread that set it aside.
void setSetAsideObserver(std::function<void(const SetAsideFile&)> observer);
// A fresh process's state, for tests.
void forgetSetAsideFiles();

// Reads a JSON document; a file that exists but cannot be read or is not JSON
// is set aside and counts as missing. `accept` can reject a well-formed document of the wrong shape.
std::optional<QJsonDocument> readJson(const QString& path, bool (*accept)(const QJsonDocument&) = nullptr);

} // namespace lumivast::DataFile
