#include "App/Doors/Loopback.h"
#include "Platform/PlatformFallback.h"
#include "Platform/X11/EntryReader.h"
#include "Platform/Sim/SimPlatform.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Skipped cases, less those whose platform does not offer what they test ("not offered here: "), each
// as "Suite.case: why".
std::vector<std::string> skippedForWantOfSomething()
{
    const ::testing::UnitTest& run = *::testing::UnitTest::GetInstance();
    std::vector<std::string> skipped;
    for (int s = 0; s < run.total_test_suite_count(); ++s) {
        const ::testing::TestSuite& suite = *run.GetTestSuite(s);
        for (int t = 0; t < suite.total_test_count(); ++t) {
            const ::testing::TestInfo& info = *suite.GetTestInfo(t);
            const ::testing::TestResult& result = *info.result();
            if (!result.Skipped())
                continue;
            bool unoffered = false;
            std::string why;
            for (int p = 0; p < result.total_part_count(); ++p) {
                const ::testing::TestPartResult& part = result.GetTestPartResult(p);
                if (!part.skipped())
                    continue;
                unoffered = unoffered || std::strstr(part.message(), "not offered here: ") == part.message();
                why = part.message();
            }
            if (!unoffered)
                skipped.push_back(std::string(suite.name()) + '.' + info.name() + ": " + why);
        }
    }
    return skipped;
}

} // namespace

int main(int argc, char** argv)
{
    // A runtime folder of the run's own, gone with it: without one, Qt, the sound server's client and the
    // program's own folder for the running instance each make one in the temporary folder that outlives
    // the run, and a desktop session's own would collect the run's files.
    QTemporaryDir runtime;
    if (runtime.isValid())
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Lumivast"));
    // A case that installs nothing runs on the built-in simulated world.
    lumivast::setFallbackPlatform([] { return lumivast::SimPlatform::create(lumivast::SimWorld::defaultWorld()); });
    lumivast::LoopbackModule::module().setPath(QStringLiteral(LUMIVAST_LOOPBACK_MODULE));
    lumivast::x11::EntriesModule::module().setPath(QStringLiteral(LUMIVAST_ENTRIES_MODULE));
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    // A filter that matches no case runs nothing and passes: where every case is required, a run of none
    // is no pass (a renamed suite would otherwise go untested without a word).
    const bool required = qEnvironmentVariableIntValue("LUMIVAST_TEST_NO_SKIPS") != 0;
    if (result == 0 && required && ::testing::UnitTest::GetInstance()->test_to_run_count() == 0
        && !::testing::GTEST_FLAG(list_tests)) {
        std::printf("tests: no case ran, and this run requires every case it names (LUMIVAST_TEST_NO_SKIPS)\n");
        return 1;
    }
    // gtest counts a skipped case as passed; this exit status lets CTest show the run as skipped instead.
    // A run with a failure never ends with it, so a skip cannot hide the failure. A case a platform
    // does not offer at all is no missing test: it does not count.
    const std::vector<std::string> skipped = skippedForWantOfSomething();
    if (result != 0 || skipped.empty())
        return result;
    // ./test installs everything every case needs: there, a case that could not run is a failure, and
    // the run says what was missing instead of passing without it.
    if (required) {
        std::printf("tests: %zu cases could not run, and this run requires every case (LUMIVAST_TEST_NO_SKIPS):\n",
                    skipped.size());
        for (const std::string& line : skipped)
            std::printf("  %s\n", line.c_str());
        return 1;
    }
    std::printf("tests: %zu skipped, none failed\n", skipped.size());
    return LUMIVAST_SKIPPED_STATUS;
}
