// Saving a project whose function record the open kept as read, with sections nested 10,
// 1000 and 100000 deep inside it, through the main window as File > Save does. A kept
// record is written back at the size it was read: time and saved bytes grow with the
// record's tokens, not with the square of its nesting. The counters give the bytes read
// and saved.
#include "shell/kelprojectbrowser.h"

#include "mokrel/mokprompt.h"

#include "appbench.h"
#include "widgetbench.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <memory>

namespace {

QTemporaryDir gDir;

// Answers the box at the end of the open, which names the kept record.
class EscapePrompt : public MokPrompt {
public:
    int Message(const MokMessage& message) override { return message.mEscape; }
    QStringList Files(const MokFileRequest&) override { return {}; }
};

// A project whose one function record holds sections nested depth deep: its reader
// cannot take it in, so the open keeps it.
QString Project(int depth)
{
    const QString file = gDir.filePath(QString("nested%1.pro").arg(depth));
    QFile out(file);
    out.open(QIODevice::WriteOnly);
    out.write("<Project application=\"Kelnora\" version=\"0.76\">\n<VariablePool>\n</VariablePool>\n"
              "<Functions>\n<WspLuaFunction> Deep\n");
    for (int i = 0; i < depth; ++i)
        out.write("<Level> 1\n");
    for (int i = 0; i < depth; ++i)
        out.write("</Level>\n");
    out.write("</WspLuaFunction>\n</Functions>\n</Project>\n");
    return file;
}

void BM_SaveKeptNestedRecord(benchmark::State& state)
{
    const int depth = int(state.range(0));
    const QString file = Project(depth);
    const QString saved = gDir.filePath(QString("saved%1.pro").arg(depth));
    std::unique_ptr<KelProjectBrowser> browser(new KelProjectBrowser);
    browser->setAttribute(Qt::WA_DeleteOnClose, false);
    browser->LoadProject(file);
    for (auto _ : state) {
        if (browser->SaveProject(saved) != 1)
            state.SkipWithError("the project was not saved");
    }
    state.counters["read_bytes"] = double(QFileInfo(file).size());
    state.counters["saved_bytes"] = double(QFileInfo(saved).size());
    state.counters["saved_per_read"] = double(QFileInfo(saved).size()) / double(QFileInfo(file).size());
    state.SetBytesProcessed(state.iterations() * QFileInfo(file).size());
}

} // namespace

BENCHMARK(BM_SaveKeptNestedRecord)->Arg(10)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    AppBenchSettings(gDir);
    MokPrompt::Install(new EscapePrompt);
    return RunWidgetBenchmarks(argc, argv);
}
