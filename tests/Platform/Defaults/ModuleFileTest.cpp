#include "Platform/Defaults/ModuleFile.h"
#include "tests/support/TestModule.h"

#include <gtest/gtest.h>

#include <string>

using namespace lumivast;

namespace {

bool mentions(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// A module is called only when it serves the interface asked for, in the version asked for.
TEST(ModuleFile, OnlyAModuleOfTheInterfaceAndVersionAskedForIsCalled)
{
    const std::string path = LUMIVAST_TEST_MODULE;
    const LoadedModule matching = loadModule(test::kTestModule, path);
    ASSERT_NE(matching.entry, nullptr) << matching.problem;
    EXPECT_EQ(moduleEntry<int (*)()>(matching)(), 42);

    const ModuleInterface newer{test::kTestModule.file, test::kTestModule.id, test::kTestModule.version + 1};
    const LoadedModule older = loadModule(newer, path);
    EXPECT_EQ(older.entry, nullptr);
    EXPECT_TRUE(mentions(older.problem, "is version 3 of org.lumivast.Test, not 4: it belongs to another build"))
        << older.problem;
    // One of a newer build is refused as well: it is no more the one asked for than an older one.
    const ModuleInterface olderInterface{test::kTestModule.file, test::kTestModule.id, test::kTestModule.version - 1};
    const LoadedModule newerModule = loadModule(olderInterface, path);
    EXPECT_EQ(newerModule.entry, nullptr);
    EXPECT_TRUE(mentions(newerModule.problem, "is version 3 of org.lumivast.Test, not 2: it belongs to another build"))
        << newerModule.problem;

    const ModuleInterface other{"lumivast-program.so", "org.lumivast.Program", 3};
    const LoadedModule wrong = loadModule(other, path);
    EXPECT_EQ(wrong.entry, nullptr);
    EXPECT_TRUE(mentions(wrong.problem, "is not the module org.lumivast.Program")) << wrong.problem;

    // A library that is no module of the program at all, and one that is not there.
    const LoadedModule foreign = loadModule(other, "libz.so.1");
    EXPECT_EQ(foreign.entry, nullptr);
    EXPECT_TRUE(mentions(foreign.problem, "is not the module")) << foreign.problem;
    const LoadedModule missing = loadModule(other, "/nonexistent/lumivast-program.so");
    EXPECT_EQ(missing.entry, nullptr);
    EXPECT_TRUE(mentions(missing.problem, "cannot load /nonexistent/lumivast-program.so")) << missing.problem;
}

} // namespace
