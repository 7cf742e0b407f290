/*
 * Runs the core tests. RunCoreTests makes a unique temporary root and appends a listener. It sends
 * the console's echo into a shared buffer, which each test's start clears and its end prints only
 * when the test failed. TestTempPath gives each test a fresh directory below that root.
 * ConsoleCapture takes the console's sink for its lifetime and clears it when destroyed.
 */
#include "coretest.h"

#include "orvane/base/consoleout.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <mutex>

namespace fs = std::filesystem;

namespace {

fs::path gRoot;
// Guards gLines between the echo callback and the listener.
std::mutex gMutex;
std::string gLines;

class FailedTestConsole : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override
    {
        std::lock_guard<std::mutex> lock(gMutex);
        gLines.clear();
    }

    void OnTestEnd(const testing::TestInfo& info) override
    {
        std::lock_guard<std::mutex> lock(gMutex);
        if (info.result()->Failed() && !gLines.empty())
            std::cout << "Console output of " << info.test_suite_name() << "." << info.name() << ":\n"
                      << gLines << std::flush;
        gLines.clear();
    }
};

} // namespace

std::string TestTempPath()
{
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info ? std::string(info->test_suite_name()) + "_" + info->name() : "test";
    // Parameterised test names hold '/', which would nest directories.
    for (char& c : name)
        if (c == '/')
            c = '_';
    const fs::path dir = gRoot / name;
    // Empties what an earlier call in the same test left.
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir.string();
}

ConsoleCapture::ConsoleCapture()
{
    orvane::ConsoleOut::G()->SetSink([this](const std::string& line) { mLines.push_back(line); });
}

ConsoleCapture::~ConsoleCapture()
{
    orvane::ConsoleOut::G()->SetSink({});
    // Also unmutes, so a test that muted the console does not silence later ones.
    orvane::ConsoleOut::G()->Mute(false);
}

int RunCoreTests(int argc, char** argv)
{
    std::string pattern = (fs::temp_directory_path() / "kelnora-test-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, hence data(); if it fails, the run ends with 1 before
    // any test.
    if (!mkdtemp(pattern.data())) {
        std::cerr << "cannot create a temporary directory\n";
        return 1;
    }
    gRoot = pattern;
    testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new FailedTestConsole);
    // The console's echo goes into the running test's buffer; sinks stay the tests' own.
    orvane::ConsoleOut::G()->EchoTo([](const std::string& line) {
        std::lock_guard<std::mutex> lock(gMutex);
        gLines += line;
    });
    const int result = RUN_ALL_TESTS();
    orvane::ConsoleOut::G()->EchoTo({});
    std::error_code ignored;
    // The error_code overload keeps a failed cleanup from throwing past the result.
    fs::remove_all(gRoot, ignored);
    return result;
}
