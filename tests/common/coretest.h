#pragma once

#include <string>
#include <vector>

// A fresh, empty temporary directory for the running test, below the run's own root.
std::string TestTempPath();

// Sets up the run's temporary root, then runs every test; the console's echo is held for
// each test and shown only when it fails.
int RunCoreTests(int argc, char** argv);

// Collects the console's lines for its lifetime, then hands the channel back to the run.
class ConsoleCapture {
public:
    ConsoleCapture();
    ~ConsoleCapture();
    std::vector<std::string> mLines;
};
