#pragma once

// What can stand in the place of a file the program reads and is no file it could read: a pipe, whose
// open waits for a writer; a link to /dev/zero, which never ends; a sparse file of 64 GB, more than
// memory, which costs no disk.

#include <QFile>
#include <QString>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumivast::test {

enum class NoFile { pipe, zero, huge };
inline constexpr NoFile kNoFiles[] = {NoFile::pipe, NoFile::zero, NoFile::huge};

inline const char* name(NoFile kind)
{
    return kind == NoFile::pipe ? "pipe" : kind == NoFile::zero ? "zero" : "huge";
}

// Puts `kind` at `path`, where nothing may be; false when it could not be made.
inline bool putNoFile(NoFile kind, const QString& path)
{
    const QByteArray file = QFile::encodeName(path);
    switch (kind) {
    case NoFile::pipe:
        return ::mkfifo(file.constData(), 0600) == 0;
    case NoFile::zero:
        return ::symlink("/dev/zero", file.constData()) == 0;
    case NoFile::huge:
        break;
    }
    const int fd = ::open(file.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    const bool made = fd >= 0 && ::ftruncate(fd, off_t(64) << 30) == 0;
    if (fd >= 0)
        ::close(fd);
    return made;
}

} // namespace lumivast::test
