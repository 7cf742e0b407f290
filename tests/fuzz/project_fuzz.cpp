// Project files through the pools' sections, the script, the simulator and the window
// state: what reads, written and read again by a new project, writes the same text, and
// holds every item that was read and every record that was kept as read. The
// project's Lua code is never let run: every question is answered with its escape button
// ("Do not run").
#include "fuzzapplication.h"

#include "lua/wspfunctionpool.h"
#include "script/scrprogram.h"
#include "simulator/simwidget.h"
#include "shell/kelprojectfile.h"
#include "shell/kelwindowstate.h"
#include "workspace/wspvariablepool.h"

#include "orvane/base/tokenreader.h"

#include <QFile>

#include <memory>
#include <string>
#include <vector>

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
        mFile.Add(NotingSection(QStringLiteral("Simulator"), &mSimulator));
        KelProjectSection windows = NotingSection(QStringLiteral("GuiState"), &mWindows);
        windows.mNewLine = false;
        mFile.Add(windows);
    }
};

// Kept tokens come back in their own words: the texts, one a line.
std::string TokenText(const WspReadTokens& tokens)
{
    std::string text;
    for (const WspReadToken& token : tokens)
        text += token.mText + "\n";
    return text;
}

std::string FileTokens(const QString& fileName)
{
    QFile file(fileName);
    FUZZ_CHECK(file.open(QIODevice::ReadOnly));
    orvane::TokenReader reader(orvane::TokenReader::String, file.readAll().toStdString());
    std::string text;
    orvane::Token token;
    while (reader.Get(token))
        text += std::string(reader.Text()) + "\n";
    return text;
}

// What a read took in: the names of the items of each pool, and the kept records as text.
struct Taken {
    std::vector<QStringList> mNames;
    std::vector<std::string> mKept;
    explicit Taken(const Project& project)
    {
        for (const WspPool* pool : {static_cast<const WspPool*>(&project.mVariables),
                                    static_cast<const WspPool*>(&project.mFunctions),
                                    static_cast<const WspPool*>(&project.mProgram)})
            mNames.push_back(pool->Names());
        for (const WspReadNote& note : project.mFile.Notes())
            if (note.Kept())
                mKept.push_back(TokenText(note.mTokens));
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
    std::unique_ptr<Taken> taken;
    {
        Project project;
        try {
            project.mFile.Read(input);
        } catch (const orvane::Exception&) {
            return 0;
        }
        taken.reset(new Taken(project));
        project.mFile.Write(first);
    }
    const std::string written = "\n" + FileTokens(first);
    for (const std::string& kept : taken->mKept)
        FUZZ_CHECK(written.find("\n" + kept) != std::string::npos);
    Project again;
    try {
        again.mFile.Read(first);
    } catch (const orvane::Exception& exception) {
        std::fprintf(stderr, "written project does not read back: %s\n", exception.what());
        std::abort();
    }
    // Every item read is read again, in its pool and order.
    FUZZ_CHECK(Taken(again).mNames == taken->mNames);
    again.mFile.Write(second);
    CheckSameFile(first, second);
    return 0;
}
