// Project files through the pools' sections, the script, the simulator and the window
// state: what reads, written and read again by a new project, writes the same text. The
// project's Lua code is never let run: every question is answered with its escape button
// ("Do not run").
#include "fuzzapplication.h"

#include "lua/wspfunctionpool.h"
#include "script/scrprogram.h"
#include "simulator/simwidget.h"
#include "shell/kelprojectfile.h"
#include "shell/kelwindowstate.h"
#include "workspace/wspvariablepool.h"

#include <memory>

namespace {

// The sections of a project with its two pools, its script, its simulator and its window
// state, as the main window has them. The simulator only names its device file: reading
// opens no device.
struct Project {
    WspVariablePool mVariables;
    WspFunctionPool mFunctions;
    ScrProgram mProgram{&mVariables, &mFunctions};
    SimWidget mSimulator;
    KelWindowState mWindows;
    KelProjectFile mFile;
    Project()
    {
        mSimulator.VariablePool(&mVariables);
        mFile.Add(PoolSection(&mVariables));
        mFile.Add(PoolSection(&mFunctions));
        mFile.Add(PoolSection(&mProgram));
        mFile.Add(OwnerSection(QStringLiteral("Simulator"), &mSimulator));
        KelProjectSection windows = OwnerSection(QStringLiteral("GuiState"), &mWindows);
        windows.mNewLine = false;
        mFile.Add(windows);
    }
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    FuzzStartApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString input = FuzzPath("input.pro");
    const QString first = FuzzPath("first.pro");
    const QString second = FuzzPath("second.pro");
    FuzzWriteFile(input, data, size);
    {
        Project project;
        try {
            project.mFile.Read(input);
        } catch (const orvane::Exception&) {
            return 0;
        }
        project.mFile.Write(first);
    }
    Project again;
    try {
        again.mFile.Read(first);
    } catch (const orvane::Exception& exception) {
        std::fprintf(stderr, "written project does not read back: %s\n", exception.what());
        std::abort();
    }
    again.mFile.Write(second);
    CheckSameFile(first, second);
    return 0;
}
