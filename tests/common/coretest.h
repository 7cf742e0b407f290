#pragma once

#include <string>
#include <vector>

// A fresh, empty temporary directory for the running test, below the run's own root.
std::string TestTempPath();

// The console channel writes into a buffer that is shown only when the test fails.
// Fixtures that install a sink of their own call this when they are done.
void RestoreConsoleCapture();

// Sets up the run's temporary root and the console capture, then runs every test.
int RunCoreTests(int argc, char** argv);

// Collects the console's lines for its lifetime, then hands the channel back to the run.
class ConsoleCapture {
public:
    ConsoleCapture();
    ~ConsoleCapture();
    std::vector<std::string> mLines;
};
