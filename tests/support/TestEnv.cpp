#include "tests/support/TestEnv.h"
#include "tests/support/EndsWithTests.h"

#include "Foundation/DataFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace lumivast::test {

TempHome::TempHome()
{
    const QString root = m_dir.path();
    // A runtime folder of its own: the user's is shared with every other run on the machine, which
    // would remove files (the status item's icon) that this one still uses.
    const QString runtime = root + QStringLiteral("/runtime");
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const std::pair<const char*, QString> folders[] = {
        {"HOME", root},
        {"XDG_DATA_HOME", root + QStringLiteral("/data")},
        {"XDG_CONFIG_HOME", root + QStringLiteral("/config")},
        {"XDG_CACHE_HOME", root + QStringLiteral("/cache")},
        {"XDG_RUNTIME_DIR", runtime},
    };
    for (const auto& [name, folder] : folders) {
        m_before.emplace_back(name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
        qputenv(name, folder.toUtf8());
    }
    QStandardPaths::setTestModeEnabled(false);
    UserDefaults::resetDomains();
    DataFile::forgetSetAsideFiles();
    m_defaults = std::make_unique<UserDefaults>(QStringLiteral("Lumivast"),
                                                UserDefaults::configFolder() + QStringLiteral("/defaults.json"));
    UserDefaults::setStandard(m_defaults.get());
}

TempHome::~TempHome()
{
    UserDefaults::setStandard(nullptr);
    UserDefaults::resetDomains();
    for (const auto& [name, value] : m_before) {
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    }
}

QString TempHome::path(const QString& relative) const
{
    return relative.isEmpty() ? m_dir.path() : m_dir.path() + QLatin1Char('/') + relative;
}

std::unique_ptr<UserDefaults> TempHome::reopenDefaults() const
{
    return std::make_unique<UserDefaults>(m_defaults->domain(), m_defaults->filePath());
}

namespace {

constexpr const char* kSmallDiskVariable = "LUMIVAST_TEST_SMALL_DISK";
constexpr const char* kNoInotifyVariable = "LUMIVAST_TEST_NO_INOTIFY";

// Runs `command` under unshare with `options`, once the shell line `setUp` has run there.
std::unique_ptr<QProcess> unshared(const QStringList& options, const QString& setUp, const QStringList& command,
                                   const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
{
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(environment);
    process->setProcessChannelMode(QProcess::MergedChannels);
    const QStringList shell{QStringLiteral("sh"), QStringLiteral("-c"), setUp + QStringLiteral(" && exec \"$0\" \"$@\"")};
    test::endsWithTests(*process);
    process->start(QStringLiteral("unshare"), options + shell + command);
    return process;
}

// Runs `command` in a private mount namespace with a tmpfs of `size` mounted at `folder`.
std::unique_ptr<QProcess> mountedRun(const QString& folder, const QString& size, const QStringList& command,
                                     const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
{
    QString quoted = folder;
    quoted.replace(QLatin1Char('\''), QLatin1String("'\\''"));
    const QString setUp = QStringLiteral("mount -t tmpfs -o size=%1,mode=0700 lumivast-test '%2'").arg(size, quoted);
    return unshared({QStringLiteral("--mount"), QStringLiteral("--propagation"), QStringLiteral("private")}, setUp, command,
                    environment);
}

// Runs `command` in a user namespace of its own whose limit `limit` of inotify (max_inotify_instances or
// max_inotify_watches) is `value`.
std::unique_ptr<QProcess> runWithInotifyLimit(const QString& limit, int value, const QStringList& command,
                                              const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
{
    return unshared({QStringLiteral("--user"), QStringLiteral("--map-root-user")},
                    QStringLiteral("echo %1 >/proc/sys/user/%2").arg(value).arg(limit), command, environment);
}

// Whether `probe`, a trial run of `true`, went through; `why` says why not.
bool ranThrough(QProcess& probe, QString* why)
{
    if (probe.waitForFinished(10000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0)
        return true;
    *why = (QString::fromLocal8Bit(probe.readAll()).trimmed() + QLatin1Char(' ') + probe.errorString()
            + QStringLiteral(" (exit %1)").arg(probe.exitCode()))
               .trimmed();
    return false;
}

// Runs the current test again through `run` with `variable` set in `environment`; its outcome is this test's.
void rerunCurrentTest(const std::function<std::unique_ptr<QProcess>(const QStringList&, const QProcessEnvironment&)>& run,
                      const char* variable, QProcessEnvironment environment, const char* where)
{
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    environment.insert(QString::fromLatin1(variable), QStringLiteral("1"));
    const QString filter = QStringLiteral("--gtest_filter=%1.%2").arg(QString::fromLatin1(test->test_suite_name()),
                                                                        QString::fromLatin1(test->name()));
    const auto child = run({QCoreApplication::applicationFilePath(), filter}, environment);
    const bool finished = child->waitForFinished(120000);
    const QString output = QString::fromLocal8Bit(child->readAll());
    EXPECT_TRUE(finished && child->exitStatus() == QProcess::NormalExit && child->exitCode() == 0
                && output.contains(QLatin1String("[  PASSED  ] 1 test")))
        << where << ":\n" << output.toStdString();
}

} // namespace

SmallDisk onSmallDisk(QString* why)
{
    if (qEnvironmentVariableIsSet(kSmallDiskVariable))
        return SmallDisk::child;
    if (::geteuid() != 0) {
        *why = QStringLiteral("mounting needs root");
        return SmallDisk::unavailable;
    }
    QTemporaryDir folder;
    if (!ranThrough(*mountedRun(folder.path(), QStringLiteral("64k"), {QStringLiteral("true")}), why))
        return SmallDisk::unavailable;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TMPDIR"), folder.path());
    const QString path = folder.path();
    rerunCurrentTest([&](const QStringList& command, const QProcessEnvironment& env) {
        return mountedRun(path, QStringLiteral("1m"), command, env);
    }, kSmallDiskVariable, environment, "on the small disk");
    return SmallDisk::parent;
}

NoInotify withInotifyLimit(const char* limit, int value, QString* why)
{
    if (qEnvironmentVariableIsSet(kNoInotifyVariable))
        return NoInotify::child;
    const QString name = QString::fromLatin1(limit);
    if (!ranThrough(*runWithInotifyLimit(name, value, {QStringLiteral("true")}), why))
        return NoInotify::unavailable;
    rerunCurrentTest([&](const QStringList& command, const QProcessEnvironment& env) {
        return runWithInotifyLimit(name, value, command, env);
    }, kNoInotifyVariable, QProcessEnvironment::systemEnvironment(), "with few inotify watches or none");
    return NoInotify::parent;
}

void fillDisk(const QString& folder)
{
    QFile filler(folder + QStringLiteral("/filler"));
    ASSERT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    const QByteArray chunk(4096, 'f');
    while (filler.write(chunk) == chunk.size()) {
    }
    while (filler.write("f", 1) == 1) {
    }
}

void withNoDescriptorLeft(const std::function<void()>& body)
{
    rlimit before {};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &before), 0);
    const int spare = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(spare, 0);
    int highest = spare;
    if (DIR* open = ::opendir("/proc/self/fd")) {
        while (const dirent* entry = ::readdir(open))
            highest = std::max(highest, std::atoi(entry->d_name));
        ::closedir(open);
    }
    rlimit lowered = before;
    lowered.rlim_cur = std::min<rlim_t>(before.rlim_cur, rlim_t(highest) + 8);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
    std::vector<int> taken;
    for (int fd; (fd = ::fcntl(spare, F_DUPFD_CLOEXEC, 0)) >= 0;)
        taken.push_back(fd);
    const int full = errno;
    if (full == EMFILE)
        body();
    for (int fd : taken)
        ::close(fd);
    ::close(spare);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &before), 0);
    ASSERT_EQ(full, EMFILE) << std::strerror(full);
}

QString fixture(const QString& name)
{
    return QStringLiteral(LUMIVAST_FIXTURES) + QLatin1Char('/') + name;
}

void passSanitizerOptions(QProcessEnvironment& environment)
{
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "TSAN_OPTIONS"}) {
        if (qEnvironmentVariableIsSet(name) && !environment.contains(QLatin1String(name)))
            environment.insert(QLatin1String(name), qEnvironmentVariable(name));
    }
}

} // namespace lumivast::test
