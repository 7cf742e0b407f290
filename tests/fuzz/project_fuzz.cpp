// Project files through the pools' sections and the script: what reads, written and read
// again by a new project, writes the same text. The project's Lua code is never let run:
// every question is answered with its escape button ("Do not run").
#include "fuzzcheck.h"

#include "lua/wspfunctionpool.h"
#include "script/scrprogram.h"
#include "shell/kelprojectfile.h"
#include "workspace/wspvariablepool.h"

#include "mokrel/mokprompt.h"
#include "mokrel/mokregistry.h"
#include "mokrel/mokstyle.h"
#include "orvane/base/registry.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace {

QTemporaryDir* gDir = nullptr;

// The sections of a project with its two pools and its script, as the main window has them.
struct Project {
    WspVariablePool mVariables;
    WspFunctionPool mFunctions;
    ScrProgram mProgram{&mVariables, &mFunctions};
    KelProjectFile mFile;
    Project()
    {
        mFile.Add(PoolSection(&mVariables));
        mFile.Add(PoolSection(&mFunctions));
        mFile.Add(PoolSection(&mProgram));
    }
};

class EscapePrompt : public MokPrompt {
public:
    int Message(const MokMessage& message) override { return message.mEscape; }
    QStringList Files(const MokFileRequest&) override { return {}; }
};

QByteArray Contents(const QString& fileName)
{
    QFile file(fileName);
    FUZZ_CHECK(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    new QApplication(*argc, *argv);
    // The types and their visual models, as the program loads them at start-up.
    MokStyle::ReadFile(QStringLiteral(KEL_SOURCE_DIR "/data/mokconfig.txt"));
    orvane::LoadRegistry(KEL_SOURCE_DIR "/data/liborvane.rti");
    MokTypeRegistry::Initialise();
    MokFunctionRegistry::Initialise();
    MokPrompt::Install(new EscapePrompt);
    gDir = new QTemporaryDir;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString input = gDir->filePath("input.pro");
    const QString first = gDir->filePath("first.pro");
    const QString second = gDir->filePath("second.pro");
    {
        QFile file(input);
        FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        FUZZ_CHECK(file.write(reinterpret_cast<const char*>(data), qint64(size)) == qint64(size));
    }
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
    const QByteArray written = Contents(first);
    if (written != Contents(second)) {
        std::fprintf(stderr, "project changed on the second round:\n%s\n----\n%s\n", written.constData(),
                     Contents(second).constData());
        std::abort();
    }
    return 0;
}
