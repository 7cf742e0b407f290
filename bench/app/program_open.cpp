// Opening a project whose script program has many operations, through the main window as
// File > Open does, beside a raw token pass over the same file: the rebuild of the
// operation list, its Tab order and its layout must grow with the operations, not with
// their square. Once with the Script tab hidden (the list is put in order when it shows)
// and once with it shown.
#include "browserbench.h"

#include "script/scroperation.h"
#include "script/scrprogram.h"
#include "workspace/wspvariablepool.h"

#include "mokrel/mokstyle.h"
#include "orvane/base/registry.h"
#include "orvane/base/tokenreader.h"

#include "appbench.h"
#include "widgetbench.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTemporaryDir>

#include <memory>

namespace {

QTemporaryDir gDir;

// Three systems and n operations of Parallel on them, each with a result of its own, as
// the program saves them.
QString Project(int n)
{
    const QString file = gDir.filePath(QString("program%1.pro").arg(n));
    if (QFile::exists(file))
        return file;
    std::unique_ptr<KelProjectBrowser> browser = NewBrowser();
    WspVariablePool* variables = browser->VariablePool();
    for (const char* name : {"A", "B", "C"}) {
        variables->Append(QString::fromLatin1(name));
        variables->OrvaneType(QString::fromLatin1(name), QStringLiteral("System"));
    }
    ScrProgram* program = browser->ScriptProgram();
    // The editor is not rebuilt for each operation made here.
    const QSignalBlocker blocker(program);
    for (int row = 0; row < n; ++row) {
        ScrOperation* operation = program->At(program->Insert(row, QStringLiteral("Parallel")));
        const QStringList names{"A", "B", QStringLiteral("R%1").arg(row)};
        for (int i = 0; i < names.size(); ++i)
            operation->ParameterVar(names.at(i), i);
    }
    if (browser->SaveProject(file) != 1)
        qFatal("the project was not saved");
    return file;
}

// Seconds of a pass that reads every token of the file, best of a few.
double TokenPass(const QString& file)
{
    double best = 1e9;
    for (int run = 0; run < 5; ++run) {
        QElapsedTimer clock;
        clock.start();
        orvane::TokenReader reader(file.toStdString());
        long long tokens = 0;
        for (const orvane::Token* token = &reader.Get(); !token->IsNone(); token = &reader.Get())
            ++tokens;
        benchmark::DoNotOptimize(tokens);
        best = std::min(best, clock.nsecsElapsed() * 1e-9);
    }
    return best;
}

void BM_OpenProgram(benchmark::State& state)
{
    const int n = int(state.range(0));
    const bool shown = state.range(1) != 0;
    const QString file = Project(n);
    std::unique_ptr<KelProjectBrowser> browser = NewBrowser();
    browser->show();
    if (shown) {
        auto* tabs = browser->findChild<QTabWidget*>();
        for (int page = 0; page < tabs->count(); ++page)
            if (tabs->tabText(page).remove('&') == QStringLiteral("Script"))
                tabs->setCurrentIndex(page);
    }
    QCoreApplication::processEvents();
    double seconds = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        browser->LoadProject(file);
        // Until the window has shown what it read, and has deleted the widgets it
        // discarded, as its event loop does.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        seconds += clock.nsecsElapsed() * 1e-9;
        if (browser->ScriptProgram()->Size() != n)
            state.SkipWithError(qPrintable(QString("the project did not load: %1 operations").arg(browser->ScriptProgram()->Size())));
    }
    state.counters["per_token_pass"] = seconds / state.iterations() / TokenPass(file);
    state.SetItemsProcessed(state.iterations() * n);
}

} // namespace

BENCHMARK(BM_OpenProgram)
    ->ArgsProduct({{30, 100, 300}, {0, 1}})
    ->ArgNames({"operations", "shown"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    AppBenchSettings(gDir);
    // The registry as the build put it beside the program.
    orvane::LoadRegistry(MokStyle::LfnFromQStr(QCoreApplication::applicationDirPath() + "/../bin/liborvane.rti"));
    return RunWidgetBenchmarks(argc, argv);
}
