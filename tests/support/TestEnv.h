#pragma once

#include "Foundation/UserDefaults.h"

#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace lumivast::test {

// Points HOME and the XDG folders at a fresh temporary folder and installs a
// fresh, file-backed standard defaults store, so no test sees another's files.
class TempHome {
public:
    TempHome();
    ~TempHome();

    QString path(const QString& relative = {}) const;
    UserDefaults& defaults() { return *m_defaults; }
    // A new store on the same file, as the next launch would see it.
    std::unique_ptr<UserDefaults> reopenDefaults() const;

private:
    // What the variables this home sets held before: put back when it goes, so that nothing started
    // later (a program a test runs) writes into a folder already removed.
    std::vector<std::pair<const char*, std::optional<QByteArray>>> m_before;
    QTemporaryDir m_dir;
    std::unique_ptr<UserDefaults> m_defaults;
};

class TempHomeTest : public ::testing::Test {
protected:
    TempHome home;
};

// No inotify instance to be had, or only `n` watches: the current test runs again in a child process in a
// user namespace of its own whose limit `limit` (max_inotify_instances, max_inotify_watches) is `value`.
//   child: the test body runs here, where inotify_init or inotify_add_watch fails as on a desktop that used up
//          the limit
//   parent: the child ran; its outcome is this test's
//   unavailable: no such namespace can be made here; `why` says why
enum class NoInotify { child, parent, unavailable };
NoInotify withInotifyLimit(const char* limit, int value, QString* why);

#define LUMIVAST_WITH_INOTIFY_LIMIT(limit, value)                                           \
    do {                                                                                    \
        QString noInotifyWhy;                                                               \
        const auto noInotify = ::lumivast::test::withInotifyLimit(limit, value, &noInotifyWhy); \
        if (noInotify == ::lumivast::test::NoInotify::unavailable)                          \
            GTEST_SKIP() << "no user namespace with that inotify limit: " << noInotifyWhy.toStdString(); \
        if (noInotify == ::lumivast::test::NoInotify::parent)                               \
            return;                                                                         \
    } while (false)
// No inotify instance left for the user.
#define LUMIVAST_WITHOUT_INOTIFY() LUMIVAST_WITH_INOTIFY_LIMIT("max_inotify_instances", 0)
// Only `n` inotify watches left for the user.
#define LUMIVAST_WITH_INOTIFY_WATCHES(n) LUMIVAST_WITH_INOTIFY_LIMIT("max_inotify_watches", n)

QString fixture(const QString& name);

// Runs `body` while the process has no file descriptor left, as a busy program may run out of them: its limit
// lowered to just above the descriptors open now and every free one below it taken; both put back after.
void withNoDescriptorLeft(const std::function<void()>& body);

// A child given an environment of its own still gets the sanitizers' options, their suppressions among
// them, so a sanitized program that a test starts reports as the test itself does.
void passSanitizerOptions(QProcessEnvironment& environment);

// A real full disk: the current test runs again in a child process whose
// temporary folder (and so its TempHome) is a small tmpfs, mounted in a
// private mount namespace that nothing outside sees. Needs root, as CI has.
//   child: the test body runs here, on the small disk
//   parent: the child ran; its outcome is this test's (a failure is reported here)
//   unavailable: no such disk can be made here; `why` says why
enum class SmallDisk { child, parent, unavailable };
SmallDisk onSmallDisk(QString* why);
// Fills the disk that holds `folder` until not one more byte fits.
void fillDisk(const QString& folder);

// In a test: runs the rest of the body on a small disk, or ends the test.
#define LUMIVAST_ON_SMALL_DISK()                                                        \
    do {                                                                                \
        QString smallDiskWhy;                                                           \
        const auto smallDisk = ::lumivast::test::onSmallDisk(&smallDiskWhy);            \
        if (smallDisk == ::lumivast::test::SmallDisk::unavailable)                      \
            GTEST_SKIP() << "no small disk can be mounted: " << smallDiskWhy.toStdString(); \
        if (smallDisk == ::lumivast::test::SmallDisk::parent)                           \
            return;                                                                     \
    } while (false)

} // namespace lumivast::test
