/*
 * Builds a modal dialog that lists the project's variables, Lua functions and current simulation
 * configuration as checkable entries, each showing the file it would be written to, and passes the
 * checked entries with a destination directory to the project browser. Each entry keeps its key in
 * Qt::UserRole: the variable or function name, or the simulation file name. CheckedKeys reads
 * those keys back. PathEdited keeps mTargetPath and the Export button in step with the typed path,
 * so Export is reachable only with an existing directory.
 */
#include "wsporvaneexportdialog.h"
#include "kelprojectbrowser.h"
#include "wsporvaneimportdialog.h"

#include "lua/wspfunction.h"
#include "lua/wspfunctionpool.h"
#include "simulator/simwidget.h"
#include "workspace/wspvariable.h"
#include "workspace/wspvariablepool.h"
#include "mokrel/mokprompt.h"
#include "orvane/gen/vgenerator.h"
#include "orvane/sets/nameset.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

WspOrvaneExportDialog::WspOrvaneExportDialog(KelProjectBrowser* browser, QWidget* parent)
    : QDialog(parent), mpBrowser(browser)
{
    // ApplicationModal blocks input to every other window while the dialog is open.
    setWindowModality(Qt::ApplicationModal);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(
        new QLabel(QStringLiteral("<p>Browse for destination path, check items to export, and click <i>Export</i>.</p>")));

    auto* destination = new QHBoxLayout;
    destination->setSpacing(10);
    destination->setContentsMargins(0, 0, 0, 0);
    // Typed or chosen with Browse; Export waits for a directory that exists.
    mpPathEdit = new QLineEdit;
    mpPathEdit->setPlaceholderText(QStringLiteral("no path selected"));
    // Wide enough for about forty 'x' characters in the edit's own font.
    mpPathEdit->setMinimumWidth(mpPathEdit->fontMetrics().horizontalAdvance(QLatin1Char('x')) * 40);
    connect(mpPathEdit, &QLineEdit::textChanged, this, &WspOrvaneExportDialog::PathEdited);
    auto* browse = new QPushButton(QStringLiteral("Browse"));
    connect(browse, &QPushButton::clicked, this, &WspOrvaneExportDialog::Browse);
    destination->addWidget(new QLabel(QStringLiteral("Destination Path")), 0, Qt::AlignTop);
    destination->addWidget(mpPathEdit, 0, Qt::AlignTop);
    destination->addWidget(browse, 0, Qt::AlignTop);
    layout->addLayout(destination);
    mpPathHint = new QLabel;
    layout->addWidget(mpPathHint);

    // NewList appends its title and list to the dialog's layout, so the lists appear in the order
    // they are created here.
    mpVariablesList = NewList(QStringLiteral("Variables"));
    WspVariablePool* variables = browser->VariablePool();
    for (int row = 0; row < variables->Size(); ++row) {
        WspVariable* variable = variables->At(row);
        AddEntry(mpVariablesList, variable->Name(), VariableFile(variable), variable->Name());
    }

    // Built in any case, shown only with something to list.
    WspFunctionPool* functions = browser->FunctionPool();
    if (functions->Size() > 0) {
        mpFunctionsList = NewList(QStringLiteral("Lua Scripts/Functions"));
    } else {
        // The hidden list gets no title and, with an empty pool, no entries, so Export passes an
        // empty function list.
        mpFunctionsList = new QListWidget(this);
        mpFunctionsList->hide();
    }
    for (int row = 0; row < functions->Size(); ++row) {
        WspFunction* function = functions->At(row);
        AddEntry(mpFunctionsList, function->Name(), FunctionFile(function), function->Name());
    }

    mpSimulationList = NewList(QStringLiteral("Simulation Configuration"));
    // The two animation actions choose the simulation file offered: with base name "demo",
    // supervisor on and plant off, this gives "demo_supervisor.sim".
    const bool supervisor = browser->Simulator()->AnimateSupervisorAction()->isChecked();
    const bool plant = browser->Simulator()->AnimatePlantAction()->isChecked();
    const QString simFile = SimulationFile(browser->ProjectBaseName(), supervisor, plant);
    AddEntry(mpSimulationList, SimulationLabel(supervisor, plant), simFile, simFile);
    // 30 pixels high, more where its one entry needs it, and as wide as that entry: it shows
    // it whole, no scroll bar over it.
    mpSimulationList->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    mpSimulationList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    mpSimulationList->setFixedHeight(
        std::max(30, mpSimulationList->sizeHintForRow(0) + 2 * mpSimulationList->frameWidth()));
    mpSimulationList->setMinimumWidth(mpSimulationList->sizeHintForColumn(0) + 2 * mpSimulationList->frameWidth());

    layout->addWidget(new QLabel(QStringLiteral("<p>Note: existing files will be overwritten</p>")));
    layout->addSpacing(5);
    auto* buttons = new QDialogButtonBox;
    connect(buttons->addButton(QDialogButtonBox::Cancel), &QPushButton::clicked, this, &WspOrvaneExportDialog::Cancel);
    mpExportButton = buttons->addButton(QStringLiteral("Export"), QDialogButtonBox::AcceptRole);
    mpExportButton->setEnabled(false);
    connect(mpExportButton, &QPushButton::clicked, this, &WspOrvaneExportDialog::Export);
    layout->addWidget(buttons);
    // Runs the check on an empty text, so the hint starts with the instructions and Export stays
    // disabled. It needs mpExportButton and mpPathHint created above.
    PathEdited(QString());
}

QListWidget* WspOrvaneExportDialog::NewList(const QString& title)
{
    auto* list = new QListWidget;
    layout()->addWidget(new QLabel(title));
    layout()->addWidget(list);
    return list;
}

void WspOrvaneExportDialog::AddEntry(QListWidget* list, const QString& label, const QString& file, const QString& key)
{
    // The label and file are tab-separated, e.g. a generator "g" shows as g \t(file "g.gen"). The
    // flags make entries checkable but not selectable.
    auto* entry = new QListWidgetItem(QStringLiteral("%1 \t(file \"%2\")").arg(label, file), list);
    entry->setData(Qt::UserRole, key);
    entry->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
    entry->setCheckState(Qt::Checked);
}

QStringList WspOrvaneExportDialog::CheckedKeys(const QListWidget* list)
{
    QStringList keys;
    for (int row = 0; row < list->count(); ++row)
        if (list->item(row)->checkState() == Qt::Checked)
            keys.append(list->item(row)->data(Qt::UserRole).toString());
    return keys;
}

QString WspOrvaneExportDialog::VariableFile(WspVariable* variable)
{
    const orvane::Type* object = variable->OrvaneObject();
    // Generators are tested first, then name sets. Any other object falls back to .otx.
    if (dynamic_cast<const orvane::vGenerator*>(object))
        return variable->Name() + QStringLiteral(".gen");
    if (dynamic_cast<const orvane::NameSet*>(object))
        return variable->Name() + QStringLiteral(".alph");
    return variable->Name() + QStringLiteral(".otx");
}

QString WspOrvaneExportDialog::FunctionFile(const WspFunction* function)
{
    // Plain scripts are written as .lua, every other function as .rti.
    return function->Name() + (function->IsPlainScript() ? QStringLiteral(".lua") : QStringLiteral(".rti"));
}

QString WspOrvaneExportDialog::SimulationFile(const QString& baseName, bool supervisor, bool plant)
{
    // Both flags give "closedloop", supervisor only "supervisor", plant only "plant", neither
    // "all".
    const QString mode = supervisor ? (plant ? QStringLiteral("closedloop") : QStringLiteral("supervisor"))
                                    : (plant ? QStringLiteral("plant") : QStringLiteral("all"));
    // An empty base name drops the underscore, e.g. "closedloop.sim".
    return (baseName.isEmpty() ? QString() : baseName + QLatin1Char('_')) + mode + QStringLiteral(".sim");
}

QString WspOrvaneExportDialog::SimulationLabel(bool supervisor, bool plant)
{
    if (supervisor)
        return plant ? QStringLiteral("Closed-Loop Simulation") : QStringLiteral("Supervisor Simulation");
    return plant ? QStringLiteral("Plant Simution") : QStringLiteral("Simulation, all generators");
}

void WspOrvaneExportDialog::Browse()
{
    MokFileRequest request;
    request.mKind = MokFileRequest::Directory;
    request.mTitle = QStringLiteral("Select Destination Directory");
    request.mSettingsKey = QString::fromLatin1(WspOrvaneImportDialog::msFileDialog);
    const QStringList chosen = MokPrompt::G()->Files(request);
    // Anything but exactly one chosen path leaves the edit as it is.
    if (chosen.size() != 1)
        return;
    // setText emits textChanged, so PathEdited checks a browsed directory the same way as a typed
    // one.
    mpPathEdit->setText(QDir::toNativeSeparators(chosen.first()));
}

void WspOrvaneExportDialog::PathEdited(const QString& text)
{
    // Surrounding spaces are ignored and native separators become '/' before the check.
    const QString path = QDir::fromNativeSeparators(text.trimmed());
    const bool directory = !path.isEmpty() && QFileInfo(path).isDir();
    // cleanPath removes a trailing '/' and "." parts, e.g. "/tmp/out/" becomes "/tmp/out". The
    // path is empty whenever it is no directory.
    mTargetPath = directory ? QDir::cleanPath(path) : QString();
    mpExportButton->setEnabled(directory);
    if (directory)
        mpPathHint->clear();
    else if (path.isEmpty())
        mpPathHint->setText(QStringLiteral("Type the destination directory or choose it with Browse."));
    else
        mpPathHint->setText(QStringLiteral("\"%1\" is no directory: type an existing one or choose it with Browse.")
                                .arg(QDir::toNativeSeparators(path)));
}

void WspOrvaneExportDialog::Export()
{
    // Each list contributes only its checked keys. An unchecked simulation entry passes an empty
    // list.
    mpBrowser->OrvaneExport(CheckedKeys(mpVariablesList), CheckedKeys(mpFunctionsList),
                            CheckedKeys(mpSimulationList), mTargetPath);
    accept();
}

void WspOrvaneExportDialog::Cancel()
{
    reject();
}
