/*
 * Builds a modal dialog that collects the files for a batch import and three options, all ticked
 * at first, and hands them to the project browser. Browse asks the shared prompt for files and
 * replaces the list. Update shows the bare file names in the read-only view. Import passes the
 * list and the states of the boxes to OrvaneImport and then closes with accept; Cancel closes with
 * reject.
 */
#include "wsporvaneimportdialog.h"
#include "kelprojectbrowser.h"

#include "mokrel/mokprompt.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

const char* const WspOrvaneImportDialog::msFileDialog = "importFileDialog";

WspOrvaneImportDialog::WspOrvaneImportDialog(KelProjectBrowser* browser, QWidget* parent)
    : QDialog(parent), mpBrowser(browser)
{
    // Blocks input to every other window of the application while the dialog is open.
    setWindowModality(Qt::ApplicationModal);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("<p>Browse for libORVANE files, set options, and click <i>Import</i>.</p>")));

    auto* source = new QHBoxLayout;
    source->setSpacing(10);
    source->setContentsMargins(0, 0, 0, 0);
    mpFilesView = new QTextEdit;
    mpFilesView->setReadOnly(true);
    // This placeholder stays until Browse delivers a first non-empty choice, which Update writes
    // over.
    mpFilesView->setHtml(QStringLiteral("<i>no files selected</i><br/>"));
    auto* browse = new QPushButton(QStringLiteral("Browse"));
    // Return presses Import, also once Browse has the focus after choosing the files.
    browse->setAutoDefault(false);
    connect(browse, &QPushButton::clicked, this, &WspOrvaneImportDialog::Browse);
    source->addWidget(new QLabel(QStringLiteral("Source Files")), 0, Qt::AlignTop);
    source->addWidget(mpFilesView, 0, Qt::AlignTop);
    source->addWidget(browse, 0, Qt::AlignTop);
    layout->addLayout(source);

    auto* options = new QGroupBox(QStringLiteral("Options"));
    auto* optionsLayout = new QVBoxLayout(options);
    optionsLayout->setSpacing(2);
    optionsLayout->setContentsMargins(2, 2, 2, 2);
    // Every option box starts ticked, so a dialog that is left untouched imports with all three
    // options on.
    const auto addOption = [optionsLayout](const QString& text) {
        auto* box = new QCheckBox(text);
        box->setChecked(true);
        optionsLayout->addWidget(box);
        return box;
    };
    mpPersistentBox = addOption(QStringLiteral("create persistent variables"));
    mpVisualBox = addOption(QStringLiteral("create visual representations"));
    mpOverwriteBox = addOption(QStringLiteral("overwrite existing functions"));
    layout->addWidget(options);
    layout->addSpacing(5);

    auto* buttons = new QDialogButtonBox;
    connect(buttons->addButton(QDialogButtonBox::Cancel), &QPushButton::clicked, this, &WspOrvaneImportDialog::Cancel);
    mpImportButton = buttons->addButton(QStringLiteral("Import"), QDialogButtonBox::AcceptRole);
    mpImportButton->setDefault(true);
    connect(mpImportButton, &QPushButton::clicked, this, &WspOrvaneImportDialog::Import);
    layout->addWidget(buttons);
    // The keyboard starts on Import, which Return presses.
    mpImportButton->setFocus();
}

void WspOrvaneImportDialog::Browse()
{
    MokFileRequest request;
    request.mKind = MokFileRequest::OpenFiles;
    request.mTitle = QStringLiteral("Select File(s) to Import");
    request.mFilters = QStringList{QStringLiteral("Any File (*.*)"), QStringLiteral("ORVANE XML format (*.otx)"),
                                   QStringLiteral("ORVANE Generators (*.gen)"),
                                   QStringLiteral("ORVANE Alphabets (*.alph)"),
                                   QStringLiteral("ORVANE Lua Scripts (*.lua)"),
                                   QStringLiteral("ORVANE Lua Functions (*.rti)")};
    // The key is kept as a plain char constant, so it is converted from Latin-1 here.
    request.mSettingsKey = QString::fromLatin1(msFileDialog);
    // Gives the chosen paths, or an empty list when the user cancels the file dialog.
    const QStringList files = MokPrompt::G()->Files(request);
    // A cancelled dialog keeps the earlier choice.
    if (files.isEmpty())
        return;
    // A new choice replaces the earlier list rather than adding to it.
    mFiles = files;
    Update();
    // Return goes on to the import, not to Browse or Cancel.
    mpImportButton->setFocus();
}

void WspOrvaneImportDialog::Update()
{
    QString html;
    for (const QString& file : mFiles)
        html += QFileInfo(file).fileName().toHtmlEscaped() + QStringLiteral("<br/>");
    mpFilesView->setHtml(html);
}

// The dialog closes after the import, whatever its errors; the import reports them.
void WspOrvaneImportDialog::Import()
{
    // The arguments come in a different order from the boxes in the dialog: visual comes first,
    // then persistent, then overwrite.
    mpBrowser->OrvaneImport(mFiles, mpVisualBox->isChecked(), mpPersistentBox->isChecked(),
                            mpOverwriteBox->isChecked());
    accept();
}

void WspOrvaneImportDialog::Cancel()
{
    reject();
}
