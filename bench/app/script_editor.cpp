// The script editor: a change of the program rebuilds every operation widget and
// initialises every operation again, so its cost grows with the length of the program;
// and a run, whose every step saves the pools, shows its busy dialog and refreshes the
// editor, on operations that do nothing.
//
// The editor discards its old widgets with deleteLater(), which the program's event loop
// serves once the rebuild has returned; outside an event loop, processEvents() keeps them,
// so the benchmark deletes them itself, and pays for it as the program does.
#include "script/scrprogwidget.h"
#include "script/scrprogram.h"
#include "lua/wspfunction.h"
#include "lua/wspfunctionpool.h"
#include "workspace/wspvariablepool.h"

#include "mokrel/mokluamodel.h"
#include "mokrel/mokmodels.h"
#include "mokrel/mokregistry.h"
#include "mokrel/mokstyle.h"
#include "orvane/base/consoleout.h"
#include "orvane/base/registry.h"

#include "widgetbench.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QSignalBlocker>

namespace {

void DeleteDiscarded()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A program of n operations, each calling the project's Lua script "Nothing".
struct Editor {
    explicit Editor(int n) : mEditor(&mVariables, &mFunctions)
    {
        mFunctions.Append();
        WspFunction* nothing = mFunctions.At(0);
        nothing->PlainScript();
        nothing->Name(QStringLiteral("Nothing"));
        qobject_cast<MokLuaModel*>(nothing->Model())->Code(QStringLiteral("local x = 1\n"));
        // One rebuild for the whole program, as reading a project does.
        {
            const QSignalBlocker blocker(mEditor.Program());
            for (int i = 0; i < n; ++i)
                mEditor.Program()->Insert(i, QStringLiteral("Nothing"));
        }
        mEditor.Update();
        DeleteDiscarded();
        // On screen, as the user edits it: visible widgets are polished and laid out.
        mEditor.resize(600, 800);
        mEditor.show();
        QCoreApplication::processEvents();
    }

    WspVariablePool mVariables;
    WspFunctionPool mFunctions;
    ScrProgWidget mEditor;
};

void BM_Update(benchmark::State& state)
{
    Editor editor(int(state.range(0)));
    for (auto _ : state) {
        editor.mEditor.Update();
        QCoreApplication::processEvents();
        DeleteDiscarded();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Update)->Arg(10)->Arg(100)->Arg(300)->Unit(benchmark::kMillisecond);

void BM_RunPerStep(benchmark::State& state)
{
    Editor editor(int(state.range(0)));
    for (auto _ : state)
        editor.mEditor.Run();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RunPerStep)->Arg(20)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    orvane::ConsoleOut::G()->Mute(true);
    // The registry as the build put it beside the program.
    orvane::LoadRegistry(MokStyle::LfnFromQStr(QCoreApplication::applicationDirPath() + "/../bin/liborvane.rti"));
    return RunWidgetBenchmarks(argc, argv);
}
