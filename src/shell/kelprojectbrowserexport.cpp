// The main window's batch export: chosen variables, Lua functions and scripts as plain
// files, and the simulator's configuration, all into one directory.
#include "kelprojectbrowser.h"
#include "wsporvaneexportdialog.h"

#include "gui/kelwaitcursor.h"
#include "lua/wspfunction.h"
#include "lua/wspfunctionpool.h"
#include "simulator/simwidget.h"
#include "workspace/wspitem.h"
#include "workspace/wspvariable.h"
#include "workspace/wspvariablepool.h"
#include "mokrel/mokprompt.h"
#include "orvane/base/exception.h"

#include <utility>
#include <vector>

// Shows the export dialog; it offers no return value here, so the choices it gathers reach this
// window only if the dialog itself calls the four-list overload.
void KelProjectBrowser::OrvaneExport()
{
    WspOrvaneExportDialog dialog(this);
    MokPrompt::G()->Dialog(dialog);
}

// Files that could not be written are named at the end, after the cursor came back.
void KelProjectBrowser::OrvaneExport(const QStringList& vars, const QStringList& fncts, const QStringList& sims,
                                     const QString& dstdir)
{
    // One line for each variable or function file whose writer returned non-zero, all shown in a
    // single warning.
    QString errors;
    // Each failed simulator file is kept with its exception and reported on its own by
    // WarnFileError once the wait cursor is gone.
    std::vector<std::pair<QString, orvane::Exception>> simErrors;
    {
        // The wait cursor lasts only to the end of this block, so the warnings below show with the
        // normal cursor.
        KelWaitCursor wait;
        // Any non-zero result counts as a failure; the line names the file without its directory.
        const auto written = [&errors](const QString& file, int result) {
            if (result != 0)
                errors += QStringLiteral("%1: error writing file\n").arg(file);
        };
        // A name the pool does not hold is skipped with no error line.
        for (const QString& name : vars)
            if (WspVariable* variable = mpVariablePool->At(name)) {
                const QString file = WspOrvaneExportDialog::VariableFile(variable);
                written(file, variable->ExportOrvaneFile(dstdir + QLatin1Char('/') + file));
            }
        for (const QString& name : fncts)
            if (WspFunction* function = mpFunctionPool->At(name)) {
                const QString file = WspOrvaneExportDialog::FunctionFile(function);
                written(file, function->SaveDefinition(dstdir + QLatin1Char('/') + file));
            }
        // Every entry gets the same configuration; Simulator() builds the panel if it was never
        // made, and a thrown orvane::Exception stops only this file.
        for (const QString& entry : sims) {
            const QString file = dstdir + QLatin1Char('/') + entry;
            try {
                Simulator()->WriteSimFile(file);
            } catch (const orvane::Exception& exception) {
                simErrors.emplace_back(file, exception);
            }
        }
    }
    if (!errors.isEmpty())
        MokPrompt::Warning(QStringLiteral("Kelnora"), QStringLiteral("Export Errors"), errors);
    for (const auto& failure : simErrors)
        WarnFileError(failure.first, true, failure.second);
}
