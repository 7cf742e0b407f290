#pragma once

#include "workspace/wspitem.h"
#include "workspace/wspreadnote.h"

#include "mokrel/mokelement.h"

#include <QHash>
#include <QList>
#include <QMetaType>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

class ScrProgram;
class WspFunctionPool;
class WspVariable;
class WspVariablePool;

namespace orvane {
class Exception;
class Function;
class FunctionDefinition;
class Type;
} // namespace orvane

// One step of a script program: a call of a registered function or of a Lua function or
// script of the workspace, with workspace variables bound to its parameters, a chosen
// variant, a few options and a state. The program holds it as a row and gives it the
// variable and function pools.
//
// Execution comes in five phases. ExecutePreA and ExecutePostB run in the GUI thread; the
// three middle ones may run in a worker (ScrExecute) and then touch no widget, visual model
// or pool row. The worker never works on a variable's own object when another thread may
// reach its sharing group: ExecutePreA makes private copies of everything the function may
// change or keep (non-"In" values, vector elements, a Lua function's inputs), registered
// functions read "In" values in place, and ExecutePostB deletes what is left over.
// StateChanged is emitted only in the GUI thread: ExecutePostB announces the state that
// the worker set.
class ScrOperation : public WspItem {
    Q_OBJECT

public:
    enum OperationState { Initialized = 0, Waiting = 1, Ready = 2, Running = 3, Done = 4, Error = 5 };

    explicit ScrOperation(QObject* parent = nullptr);
    ~ScrOperation() override;

    static QString StateWord(OperationState state);

    const QString& FunctionName() const { return mFunctionName; }
    int Variant() const { return mVariant; }
    int VariantsSize() const;
    QString VariantName(int i) const;
    int ParametersSize() const { return mParameterNames.size(); }
    int VectorCount(int n) const;
    QString ParameterName(int i, int j) const;
    QString ParameterVar(int i, int j) const;
    // Beside the slot ParameterVar(QString,int): a literal 0 would also make a QString.
    QString ParameterVar(int i, int j) { return std::as_const(*this).ParameterVar(i, j); }
    QString ParameterType(int i) const;
    QString VectorName(int i) const;
    QString ParameterAttribute(int i) const;
    int OptionsSize() const { return mOptionNames.size(); }
    QString OptionName(int i) const;
    QString OptionToolTip(int i) const;
    QString OptionWhatsThis(int i) const;
    bool OptionVal(int i) const;
    // What the record last read held that the operation did not take in as it stood: the
    // options beyond the known ones, each with its line and the number of known options
    // before it (written back where it stood), and a name it could not take.
    const WspReadNotes& ReadNotes() const { return mReadNotes; }
    QString StateMessage() const { return mStateMessage; }
    QString StateDetail() const { return mStateDetail; }
    // Why the operation is in error, in one line: the detail of a failed call, else the
    // message.
    QString StateReason() const;
    // The last execution ended in error because the user cancelled it.
    bool Cancelled() const { return mCancelled; }
    ScrProgram* Program() const;
    WspVariablePool* VariablePool() const;
    WspFunctionPool* FunctionPool() const;
    // The result variables that hold a generator without states.
    QStringList EmptyResults() const;
    // The display names of the elements bound to the variable.
    QStringList ParametersBinding(const QString& varname) const;
    // Every element bound to the variable becomes unbound; the operation is initialised
    // again; false when none was.
    bool Unbind(const QString& varname);
    bool TypeCheck(orvane::Type* obj, int i, int j);
    bool TypeCheck(const QString& varname, int i, int j);

    OperationState SetState(OperationState state, const QString& message = QString(),
                            const QString& detail = QString());
    // The readiness check.
    OperationState State();

    QMenu* NewContextMenu() override;

public slots:
    int FunctionDefinition(const QString& functname);
    int FunctionDefinition() { return FunctionDefinition(QString()); }
    int ReconfigureSignatures();
    int Variant(const QString& name);
    int Variant(int n);
    int VectorCount(int n, int m);
    void ParameterVar(const QString& varname, int n, int m);
    void ParameterVar(const QString& varname, int n) { ParameterVar(varname, n, 0); }
    void OptionVal(bool opt, int n);
    // A variable of the pool took a new name: every parameter that named it names it anew.
    void RenameVariable(const QString& oldName, const QString& newName);
    // The variables whose changed files the user kept for this step: their results stay in
    // memory, modified, and their next save asks before it writes the file.
    void KeepFiles(const QSet<QString>& names) { mKeptFiles = names; }
    OperationState Initialize();

    virtual OperationState ExecutePreA();
    virtual OperationState ExecutePreB();
    virtual OperationState ExecuteOrvane();
    virtual OperationState ExecutePostA();
    virtual OperationState ExecutePostB();
    virtual OperationState Execute();

signals:
    void StateChanged(ScrOperation::OperationState state);
    void VariantChanged();
    void VectorChanged(int n);
    void NotifySignatureChange();
    void HighliteRequest(const QString& name, const MokElement& elem, bool show);
    void HighliteRequest(const QString& name, const MokElement& elem);
    void StatusMessageRequest(const QString& name, const QString& text);
    // A text for the status bar: what an edit of the function did to the bindings.
    void TextMessage(const QString& text, int time);

protected:
    void DoWrite(orvane::TokenWriter& writer, const QString& label) override;
    void DoRead(orvane::TokenReader& reader, const QString& label) override;
    void ReadParameters(orvane::TokenReader& reader);
    void ReadOptions(orvane::TokenReader& reader);
    static void SkipToken(orvane::TokenReader& reader);
    void PoolHook(QObject* pool) override;

    // The error report of the function call (worker thread): asks the GUI thread to show
    // the Lua function and to highlight its error line, and sets the state Error.
    OperationState ReportException(const orvane::Exception& exception);

private slots:
    // The GUI thread's part of the report: the window, the marked line and the status text.
    void TakeErrorReport();

private:
    void AddOptionClearArguments();
    void AddOptionMinimalRealisation();
    void AddOptionClearStateNames();
    void AddOption(const QString& name, const QString& tip);
    bool IsIn(int i) const { return mParameterAttributes.value(i) == QLatin1String("In"); }
    bool IsOut(int i) const { return mParameterAttributes.value(i) == QLatin1String("Out"); }
    bool IsVector(int i) const { return !mVectorNames.value(i).isEmpty(); }
    bool ValidParameter(int i) const { return i >= 0 && i < ParametersSize(); }
    WspVariable* Var(const QString& name) const;
    // Cuts the connections from the function item of the current name.
    void DisconnectFunctionItem();
    // The lent definition's item is gone: nothing of it may be used any more.
    void DropDefinition();
    // Whether the variable is bound to a parameter that is not "In".
    bool BoundAsResult(const QString& name) const;
    // Whether the step writes the variable's result to its linked file.
    bool WritesFile(const WspVariable* variable) const;
    OperationState KeptVariableError(const QString& name);
    bool InOwnThread() const;
    // A binding by the name of its parameter.
    struct KeptBinding {
        QString mType;
        bool mVector = false;
        QStringList mVars;
    };
    QString ParameterKey(int i) const;
    QStringList ParameterKeys() const;
    static QString BindingText(const QString& key, const KeptBinding& binding);
    bool Bound(int i) const;
    QHash<QString, KeptBinding> Bindings() const;
    // After the function's signature changed: a parameter that starts unbound takes the
    // binding of its name from before the change (it moved) or from an earlier change (an
    // Undo brought it back), or of the name that stood in its place and is gone (it was
    // renamed); a binding that finds no parameter is kept for that, and the operation says so.
    void KeepBindings(const QHash<QString, KeptBinding>& before, const QStringList& keysBefore);
    void ClearPending();

    QString mFunctionName;
    std::unique_ptr<orvane::Function> mpFunction;
    int mVariant = -1;
    // The name of the variant last chosen: an edit of the signatures may move it.
    QString mVariantName;
    QList<QStringList> mParameterNames;
    QList<QStringList> mParameterVars;
    QStringList mParameterTypes;
    QStringList mVectorNames;
    std::vector<std::unique_ptr<orvane::Type>> mVectorObjects;
    QStringList mParameterAttributes;
    QList<bool> mOptionValues;
    QStringList mOptionNames;
    QStringList mOptionToolTips;
    QStringList mOptionWhatsThis;
    WspReadNotes mReadNotes;
    bool mMinimalRealisation = false;
    bool mClearArguments = false;
    bool mClearStateNames = false;
    OperationState mState = Error;
    QString mStateMessage;
    QString mStateDetail;
    const orvane::FunctionDefinition* mpDefinition = nullptr;
    // The function item whose definition is lent; its destruction drops the definition.
    QPointer<QObject> mpFunctionItem;
    // Bindings that the function's signature has no parameter for at present.
    QHash<QString, KeptBinding> mKeptBindings;

    // Private copies made in the GUI thread for the worker: per parameter, per element;
    // null where the function reads the variable's own value.
    std::vector<std::vector<std::unique_ptr<orvane::Type>>> mPending;
    // Results released from the function, per parameter and element, until handed over.
    std::vector<std::vector<std::unique_ptr<orvane::Type>>> mResults;
    // Set when the state changed out of the GUI thread; ExecutePostB announces it.
    bool mStateUnannounced = false;
    QSet<QString> mKeptFiles;
    bool mCancelled = false;
    // The last failed call's report, from the thread that ran it until the GUI thread takes
    // it: one at most, as the state shows only the last error.
    struct ErrorReport {
        QString mFunction;
        QString mMessage;
    };
    std::mutex mReportMutex;
    std::optional<ErrorReport> mErrorReport;
};

Q_DECLARE_METATYPE(ScrOperation::OperationState)
