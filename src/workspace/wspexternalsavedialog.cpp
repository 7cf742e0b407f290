/*
 * Builds a modal list of the pool's variables that a project save would not hold by itself, and
 * writes or drops them on the user's choice. The constructor lists each variable once and keeps
 * only its name in the entry. Save, Discard and Cancel look variables up again by that name when
 * clicked and then close the dialog. Save gives the ticked unlinked variables a file of their own
 * before it saves, collects every failure, and accepts only when nothing failed.
 */
#include "workspace/wspexternalsavedialog.h"

#include "workspace/wspvariable.h"
#include "workspace/wspvariablepool.h"

#include "mokrel/mokprompt.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Entries hold the variable's name rather than a pointer, so a lookup that returns null at click
// time is skipped.
QString EntryName(const QListWidgetItem* entry)
{
    return entry->data(Qt::UserRole).toString();
}

bool Ticked(const QListWidgetItem* entry)
{
    return entry->checkState() == Qt::Checked;
}

} // namespace

WspExternalSaveDialog::WspExternalSaveDialog(WspVariablePool* pool, QWidget* parent)
    : QDialog(parent), mPool(pool)
{
    setWindowModality(Qt::ApplicationModal);
    auto* layout = new QVBoxLayout(this);
    auto* information = new QLabel("<p>Tick the below variables to save them in the proposed external files.</p>", this);
    information->setWordWrap(true);
    mMessageLabel = new QLabel(this);
    mMessageLabel->setWordWrap(true);
    mMessageLabel->hide();
    mVariableList = new QListWidget(this);
    for (int row = 0; row < mPool->Size(); ++row) {
        WspVariable* variable = mPool->At(row);
        // Skipped: null rows, persistent variables and linked variables without changes. Listed:
        // unlinked non-persistent variables and linked modified ones.
        if (!variable || variable->Persistent() || (variable->HasFile() && !variable->Modified()))
            continue;
        // An unlinked variable shows the name Save will give it: a variable "gain" is listed with
        // (file "gain.mok").
        QString target = variable->RelativeFilename(QString());
        if (target.isEmpty())
            target = QString("%1.mok").arg(variable->Name());
        auto* entry = new QListWidgetItem(variable->Name() + " \t(file \"" + target + "\")", mVariableList);
        entry->setData(Qt::UserRole, variable->Name());
        entry->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        // Only linked, modified variables start ticked, so no new file is made unless the user
        // ticks it.
        entry->setCheckState(variable->HasFile() && variable->Modified() ? Qt::Checked : Qt::Unchecked);
    }
    mButtonBox = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    layout->addWidget(mMessageLabel);
    layout->addSpacing(5);
    layout->addWidget(information);
    layout->addSpacing(5);
    layout->addWidget(mVariableList);
    layout->addSpacing(5);
    layout->addWidget(mButtonBox);
    connect(mButtonBox->button(QDialogButtonBox::Save), &QPushButton::clicked, this, &WspExternalSaveDialog::Save);
    connect(mButtonBox->button(QDialogButtonBox::Cancel), &QPushButton::clicked, this, &WspExternalSaveDialog::Cancel);
    mButtonBox->button(QDialogButtonBox::Save)->setDefault(true);
}

void WspExternalSaveDialog::DiscardButton(bool flag)
{
    if (!flag || mButtonBox->button(QDialogButtonBox::Discard))
        return;
    QPushButton* discard = mButtonBox->addButton(QDialogButtonBox::Discard);
    connect(discard, &QPushButton::clicked, this, &WspExternalSaveDialog::Discard);
    // With auto-default off on Discard and Cancel, Enter keeps triggering Save.
    discard->setAutoDefault(false);
    mButtonBox->button(QDialogButtonBox::Cancel)->setAutoDefault(false);
    mButtonBox->button(QDialogButtonBox::Save)->setDefault(true);
}

void WspExternalSaveDialog::Message(const QString& text)
{
    mMessageLabel->setText(text);
    // An empty text hides the label instead of leaving a blank line.
    mMessageLabel->setVisible(!text.isEmpty());
}

int WspExternalSaveDialog::Run()
{
    // With nothing listed the dialog is never shown and the caller goes on.
    if (mVariableList->count() == 0)
        return QDialog::Accepted;
    return MokPrompt::G()->Dialog(*this);
}

void WspExternalSaveDialog::Save()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Without a project directory yet the files go to the current directory.
    const QDir dir(mPool->FileDir().isEmpty() ? QDir::currentPath() : mPool->FileDir());
    // First pass: every ticked variable without a file gets one in dir, e.g. dir "/proj" and
    // "gain" give "/proj/gain.mok"; unlinked, Save would fail with "not linked to a file".
    for (int i = 0; i < mVariableList->count(); ++i) {
        const QListWidgetItem* entry = mVariableList->item(i);
        if (!Ticked(entry))
            continue;
        WspVariable* variable = mPool->At(EntryName(entry));
        if (variable && !variable->HasFile())
            variable->Filename(dir.filePath(variable->Name() + ".mok"));
    }
    QStringList failures;
    for (int i = 0; i < mVariableList->count(); ++i) {
        const QListWidgetItem* entry = mVariableList->item(i);
        if (!Ticked(entry))
            continue;
        WspVariable* variable = mPool->At(EntryName(entry));
        // A non-zero Save is a failure; its file and error text are escaped because the warning
        // shows them as rich text.
        if (variable && variable->Save() != 0)
            failures << QStringLiteral("<p>\"%1\" to %2: %3</p>")
                            .arg(variable->Name(), variable->Filename().toHtmlEscaped(),
                                 variable->SaveError().toHtmlEscaped());
    }
    QApplication::restoreOverrideCursor();
    if (failures.isEmpty()) {
        accept();
        return;
    }
    // One failure rejects the whole dialog, so the project writer stops even though the other
    // variables were written.
    MokPrompt::Warning(QStringLiteral("Kelnora"), QStringLiteral("Not every variable was saved."), failures.join(QString()));
    reject();
}

void WspExternalSaveDialog::Cancel()
{
    reject();
}

void WspExternalSaveDialog::Discard()
{
    // Every listed variable is reverted, ticked or not.
    for (int i = 0; i < mVariableList->count(); ++i)
        if (WspVariable* variable = mPool->At(EntryName(mVariableList->item(i))))
            variable->Revert();
    accept();
}
