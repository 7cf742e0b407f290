// The main window's batch import: every file of a list becomes a Lua function, a Lua script
// or a new variable, and the failures are reported together at the end.
#include "kelmenufactory.h"
#include "kelprojectbrowser.h"
#include "wsporvaneimportdialog.h"

#include "gui/kelwaitcursor.h"
#include "lua/wspfunction.h"
#include "lua/wspfunctionpool.h"
#include "workspace/wspvariable.h"
#include "workspace/wspvariablepool.h"
#include "mokrel/mokmodel.h"
#include "mokrel/mokprompt.h"
#include "mokrel/mokstyle.h"
#include "orvane/base/exception.h"
#include "orvane/base/tokenreader.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QProgressDialog>

#include <functional>

namespace {

// What the first token of a file tells about it; each part empty when absent.
struct FileProbe {
    QString mLabel;
    QString mType;
    QString mName;
};

// Throws orvane::Exception when the file cannot be opened or read.
FileProbe Probe(const QString& file)
{
    orvane::TokenReader reader(MokStyle::LfnFromQStr(file));
    orvane::Token token;
    FileProbe probe;
    if (!reader.Peek(token))
        return probe;
    if (token.IsBegin())
        probe.mLabel = MokStyle::QStrFromStr(token.StringValue());
    if (token.ExistsAttributeString("ftype"))
        probe.mType = MokStyle::QStrFromStr(token.AttributeStringValue("ftype"));
    if (token.ExistsAttributeString("name"))
        probe.mName = MokStyle::QStrFromStr(token.AttributeStringValue("name"));
    return probe;
}

// The file's own type first; the suffix (case-sensitive) only stands in for a missing one.
QString VariableType(const FileProbe& probe, const QString& suffix)
{
    if (!probe.mType.isEmpty())
        return probe.mType;
    if (suffix == QLatin1String("otx"))
        return probe.mLabel;
    if (suffix == QLatin1String("gen"))
        return QStringLiteral("System");
    if (suffix == QLatin1String("alph"))
        return QStringLiteral("Alphabet");
    return QString();
}

// A variable is named by its object, else by its file without the last suffix.
QString VariableName(const FileProbe& probe, const QFileInfo& info)
{
    return probe.mName.isEmpty() ? info.completeBaseName() : probe.mName;
}

// Lua knows a function by the part after a "Prefix::"; so does the function's model.
QString FunctionName(const QString& objectName)
{
    const int colons = objectName.lastIndexOf(QLatin1String("::"));
    return colons < 0 ? objectName : objectName.mid(colons + 2);
}

QString ErrorLine(const QString& file, const char* text)
{
    return QString::fromLatin1(text).arg(QFileInfo(file).fileName());
}

// The line of a file that could not be read, with what the reader met.
QString ReadErrorLine(const QString& file, const QString& reason)
{
    const QString line = ErrorLine(file, "%1: error importing file");
    return reason.isEmpty() ? line : line + QLatin1String(": ") + reason;
}

// The line of a name that the pool refused, with the pool's reason.
QString NameErrorLine(WspFunctionPool* pool, const QString& file, const QString& name)
{
    return QFileInfo(file).fileName() + QLatin1String(": ") + pool->NameRefusal(name);
}

// What an import did beside importing, file by file: the failures, and the names it gave
// and the items it replaced.
struct ImportReport {
    QStringList mLines;
    bool mFailed = false;
    void Error(const QString& line)
    {
        mLines.append(line);
        mFailed = true;
    }
};

void ImportFunction(WspFunctionPool* pool, const QString& file, const QString& objectName, bool over,
                    ImportReport& report)
{
    const QString name = FunctionName(objectName);
    WspFunction* function = over ? pool->At(name) : nullptr;
    int appended = -1;
    if (!function) {
        appended = pool->Size();
        pool->Insert(appended);
        function = pool->At(appended);
        if (!function)
            return report.Error(ErrorLine(file, "%1: failed to allocate function"));
    }
    QString reason;
    const int result = function->LoadDefinition(file, &reason);
    if (result == 0) {
        if (appended < 0)
            report.mLines.append(QStringLiteral("%1: replaced the function %2").arg(QFileInfo(file).fileName(), name));
        return;
    }
    if (appended >= 0)
        pool->RemoveAt(appended);
    if (result == 2 && pool->Exists(name))
        return report.Error(QStringLiteral("%1: function %2 allready exists").arg(QFileInfo(file).fileName(), name));
    if (result == 2)
        return report.Error(NameErrorLine(pool, file, name));
    report.Error(ReadErrorLine(file, reason));
}

// The file is loaded into a fresh script first, so that a file that fails to load leaves
// the existing item with its code.
bool ReplaceScript(WspFunction* existing, const QString& file, QString* reason)
{
    WspFunction fresh;
    fresh.PlainScript();
    if (!fresh.Model() || fresh.LoadDefinition(file, reason) == 1)
        return false;
    if (!existing->IsPlainScript())
        existing->PlainScript();
    if (!existing->Model())
        return false;
    existing->Model()->Assign(*fresh.Model());
    existing->Model()->OrvaneName(existing->Name());
    existing->Modified(false);
    existing->ChildSignatureChange();
    return true;
}

void ImportScript(WspFunctionPool* pool, const QString& file, bool over, ImportReport& report)
{
    const QString name = QFileInfo(file).baseName();
    QString reason;
    if (WspFunction* existing = pool->At(name)) {
        if (!over)
            return report.Error(ErrorLine(file, "%1: script alreay exists"));
        const QString kind = existing->IsPlainScript() ? QStringLiteral("script") : QStringLiteral("function");
        if (!ReplaceScript(existing, file, &reason))
            return report.Error(ReadErrorLine(file, reason));
        report.mLines.append(QStringLiteral("%1: replaced the %2 %3").arg(QFileInfo(file).fileName(), kind, name));
        return;
    }
    if (!pool->NameRefusal(name).isEmpty())
        return report.Error(NameErrorLine(pool, file, name));
    const int row = pool->Size();
    pool->Insert(row, name);
    WspFunction* script = pool->At(row);
    if (!script)
        return report.Error(ErrorLine(file, "%1: failed to allocate function"));
    script->PlainScript();
    if (script->LoadDefinition(file, &reason) == 0)
        return;
    pool->RemoveAt(row);
    report.Error(ReadErrorLine(file, reason));
}

// A file that fails to read leaves no variable behind: an empty one would be saved and
// exported as if it held the file.
void ImportVariable(WspVariablePool* pool, const QString& file, const FileProbe& probe, bool vis, bool pers,
                    ImportReport& report)
{
    const QFileInfo info(file);
    const QString type = VariableType(probe, info.suffix());
    if (type.isEmpty())
        return report.Error(ErrorLine(file, "%1: failed to figure type"));
    const int row = pool->Size();
    pool->InsertType(row, type);
    WspVariable* variable = pool->At(row);
    if (!variable)
        return report.Error(ErrorLine(file, "%1: failed to allocate variable"));
    variable->Persistent(pers);
    variable->Visual(vis);
    const QString wanted = VariableName(probe, info);
    // Why the file's name could not be taken, e.g. "a variable "G1" exists already".
    const QString refusal = pool->NameRefusal(wanted);
    const QString name = pool->Exists(wanted) ? pool->UniqueName(wanted) : wanted;
    // A refused name leaves the unique one that the insertion gave.
    pool->RenameAt(row, name);
    QString reason;
    if (variable->ImportOrvaneFile(file, &reason) != 0) {
        QString line = ErrorLine(file, "%1: error reading file");
        if (!reason.isEmpty())
            line += QLatin1String(": ") + reason;
        pool->RemoveAt(row);
        report.Error(line + QStringLiteral("; no variable is made of it"));
        return;
    }
    if (variable->Name() != wanted)
        report.mLines.append(QStringLiteral("%1: imported as %2: %3").arg(info.fileName(), variable->Name(), refusal));
}

// Takes the save key in any window while an import runs, the progress box's included: the
// project is saved once the import is done. A key pressed before the box shows waits with
// the rest of the user's input until the import has ended, so the catcher stays until that
// input has been delivered.
class SaveKeyCatcher : public QObject {
public:
    SaveKeyCatcher(const QKeySequence& key, std::function<void()> asked) : mKey(key), mAsked(std::move(asked))
    {
        qApp->installEventFilter(this);
    }

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        const QKeySequence pressed(int(key->modifiers() & ~Qt::KeypadModifier) | key->key());
        if (mKey.isEmpty() || pressed.matches(mKey) != QKeySequence::ExactMatch)
            return false;
        // The override is taken so that no shortcut of a window acts on the key.
        event->accept();
        if (event->type() == QEvent::KeyPress)
            mAsked();
        return true;
    }

private:
    QKeySequence mKey;
    std::function<void()> mAsked;
};

} // namespace

void KelProjectBrowser::OrvaneImport()
{
    WspOrvaneImportDialog dialog(this);
    MokPrompt::G()->Dialog(dialog);
}

void KelProjectBrowser::OrvaneImport(const QStringList& files, bool vis, bool pers, bool over)
{
    ImportReport report;
    bool saveAsked = false;
    {
        KelWaitCursor wait;
        // A long import shows how far it got and can be cancelled between two files; what
        // was imported until then stays.
        QProgressDialog progress(QStringLiteral("Importing files ..."), QStringLiteral("Cancel"), 0, files.size(), this);
        progress.setWindowModality(Qt::ApplicationModal);
        progress.setMinimumDuration(1000);
        // A save asked meanwhile, in any window, is done at the end.
        QAction* saveAction = mpMenus->SaveAction();
        const bool saveEnabled = saveAction->isEnabled();
        saveAction->setEnabled(false);
        SaveKeyCatcher save(saveAction->shortcut(), [this, &saveAsked] {
            saveAsked = true;
            StatusBarMessage(QStringLiteral("The project is saved when the import is done."));
        });
        int done = 0;
        for (const QString& file : files) {
            progress.setValue(progress.value() + 1);
            if (progress.wasCanceled()) {
                StatusBarMessage(QStringLiteral("Import cancelled after %1 of %2 files.").arg(done).arg(files.size()));
                break;
            }
            ++done;
            // Until the box shows, the window is drawn and what the user does waits.
            if (!progress.isVisible())
                QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            FileProbe probe;
            try {
                probe = Probe(file);
            } catch (const orvane::Exception& exception) {
                report.Error(ErrorLine(file, "%1: error reading/opening file: ") +
                             MokStyle::QStrFromStr(exception.Message()));
                continue;
            }
            const QString suffix = QFileInfo(file).suffix();
            if (suffix == QLatin1String("rti"))
                ImportFunction(mpFunctionPool, file, probe.mName, over, report);
            else if (suffix == QLatin1String("lua"))
                ImportScript(mpFunctionPool, file, over, report);
            else
                ImportVariable(mpVariablePool, file, probe, vis, pers, report);
        }
        // What the user did before the box showed is delivered now, a save among it taken.
        QCoreApplication::processEvents();
        saveAction->setEnabled(saveEnabled);
    }
    if (saveAsked)
        Save();
    if (report.mLines.isEmpty())
        return;
    QString lines;
    for (const QString& line : report.mLines)
        lines += line + QLatin1Char('\n');
    MokPrompt::Warning(QStringLiteral("Kelnora"),
                       report.mFailed ? QStringLiteral("Import Errors") : QStringLiteral("Imported, with changes"),
                       lines);
}
