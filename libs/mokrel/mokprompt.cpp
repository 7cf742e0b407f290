/*
 * Routes every modal message box and file dialog through one replaceable prompt object. G()
 * returns the prompt set by Install when there is one, else a function-local DialogPrompt that
 * turns each request into a real QMessageBox or QFileDialog. The static shortcuts (Warning,
 * OpenFileName, SaveFileName) fill in a request and go through G(), so they follow whichever
 * prompt was installed last. A file dialog's state is read from QSettings under the request's key
 * before it is shown, and written back after it closes, whether it was accepted or cancelled.
 */
#include "mokprompt.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPushButton>
#include <QSettings>

namespace {

class DialogPrompt : public MokPrompt {
public:
    int Message(const MokMessage& message) override
    {
        QMessageBox box(message.mIcon, message.mTitle, message.mText);
        box.setInformativeText(message.mInformative);
        QList<QAbstractButton*> buttons;
        for (int i = 0; i < message.mButtons.size(); ++i) {
            // When there are fewer roles than labels, the remaining buttons take AcceptRole. For
            // example, three labels with one role give buttons 1 and 2 the accept role.
            QMessageBox::ButtonRole role = i < message.mRoles.size() ? message.mRoles.at(i)
                                                                     : QMessageBox::AcceptRole;
            buttons.append(box.addButton(message.mButtons.at(i), role));
        }
        // A default or escape index outside the added buttons is ignored, so -1 leaves Qt's own
        // choice in place.
        if (message.mDefault >= 0 && message.mDefault < buttons.size())
            box.setDefaultButton(qobject_cast<QPushButton*>(buttons.at(message.mDefault)));
        if (message.mEscape >= 0 && message.mEscape < buttons.size())
            box.setEscapeButton(buttons.at(message.mEscape));
        box.exec();
        // If clickedButton() is not one of the added buttons, indexOf gives -1 and the escape
        // index is returned instead, which is itself -1 when none was set.
        int chosen = buttons.indexOf(box.clickedButton());
        return chosen >= 0 ? chosen : message.mEscape;
    }

    QStringList Files(const MokFileRequest& request) override
    {
        QFileDialog dialog(nullptr, request.mTitle);
        QSettings settings;
        if (!request.mSettingsKey.isEmpty())
            dialog.restoreState(settings.value(request.mSettingsKey).toByteArray());
        // The saved state is restored first so that StartDirectory checks the directory it
        // remembered; if that directory can no longer be read, the dialog opens in the user's
        // home.
        dialog.setDirectory(StartDirectory(dialog.directory().absolutePath()));
        dialog.setNameFilters(request.mFilters);
        dialog.setDefaultSuffix(request.mDefaultSuffix);
        if (!request.mAcceptLabel.isEmpty())
            dialog.setLabelText(QFileDialog::Accept, request.mAcceptLabel);
        dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.mConfirmOverwrite);
        switch (request.mKind) {
        case MokFileRequest::OpenFile: dialog.setFileMode(QFileDialog::ExistingFile); break;
        case MokFileRequest::OpenFiles: dialog.setFileMode(QFileDialog::ExistingFiles); break;
        case MokFileRequest::SaveFile:
            dialog.setFileMode(QFileDialog::AnyFile);
            dialog.setAcceptMode(QFileDialog::AcceptSave);
            break;
        case MokFileRequest::Directory: dialog.setFileMode(QFileDialog::Directory); break;
        }
        // The request's own path overrides the remembered directory. A path that is not an
        // existing directory, such as "/tmp/out.csv", opens its parent and proposes the file name.
        if (!request.mDirectory.isEmpty()) {
            QFileInfo info(request.mDirectory);
            if (info.isDir()) {
                dialog.setDirectory(request.mDirectory);
            } else {
                dialog.setDirectory(info.absolutePath());
                dialog.selectFile(info.fileName());
            }
        }
        QStringList result;
        if (dialog.exec() == QDialog::Accepted)
            result = dialog.selectedFiles();
        // The state is stored even when the dialog is cancelled, so the directory last visited is
        // remembered either way.
        if (!request.mSettingsKey.isEmpty())
            settings.setValue(request.mSettingsKey, dialog.saveState());
        return result;
    }
};

// The installed prompt is not owned here; setting it to null falls back to the dialog prompt.
MokPrompt* gInstalled = nullptr;

} // namespace

MokPrompt::~MokPrompt() = default;

int MokPrompt::Dialog(QDialog& dialog)
{
    // Not virtually: a dialog whose own exec() asks the prompt would come back here.
    return dialog.QDialog::exec();
}

QString MokPrompt::StartDirectory(const QString& remembered)
{
    const QFileInfo info(remembered);
    return info.isDir() && info.isReadable() ? remembered : QDir::homePath();
}

MokPrompt* MokPrompt::G()
{
    // Built on the first call and kept for the rest of the program.
    static DialogPrompt dialogs;
    return gInstalled ? gInstalled : &dialogs;
}

void MokPrompt::Install(MokPrompt* prompt)
{
    gInstalled = prompt;
}

void MokPrompt::Warning(const QString& title, const QString& text, const QString& informative)
{
    MokMessage message;
    message.mIcon = QMessageBox::Warning;
    message.mTitle = title;
    message.mText = text;
    message.mInformative = informative;
    message.mButtons = QStringList{QStringLiteral("Ok")};
    message.mRoles = QList<QMessageBox::ButtonRole>{QMessageBox::AcceptRole};
    message.mDefault = 0;
    message.mEscape = 0;
    G()->Message(message);
}

QString MokPrompt::OpenFileName(const MokFileRequest& request)
{
    MokFileRequest r = request;
    r.mKind = MokFileRequest::OpenFile;
    // value(0) gives an empty string when the dialog was cancelled and the list is empty.
    return G()->Files(r).value(0);
}

QString MokPrompt::SaveFileName(const MokFileRequest& request)
{
    MokFileRequest r = request;
    r.mKind = MokFileRequest::SaveFile;
    return G()->Files(r).value(0);
}
