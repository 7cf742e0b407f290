#pragma once

#include <QMessageBox>
#include <QString>
#include <QStringList>

// Every modal message box and file dialog of the system goes through one prompt, so that
// tests answer them without a window manager. The default prompt shows real dialogs.
struct MokMessage {
    QMessageBox::Icon mIcon = QMessageBox::Information;
    QString mTitle;
    QString mText;
    QString mInformative;
    // Button labels with their roles, in the order they are shown.
    QStringList mButtons;
    QList<QMessageBox::ButtonRole> mRoles;
    int mDefault = -1;  // index of the default button, -1 none
    int mEscape = -1;   // index of the button that Escape and closing the box choose
};

struct MokFileRequest {
    enum Kind { OpenFile, OpenFiles, SaveFile, Directory };
    Kind mKind = OpenFile;
    QString mTitle;
    QString mDirectory;      // start directory or proposed file
    QStringList mFilters;
    QString mDefaultSuffix;
    QString mSettingsKey;    // the dialog's state is restored from and stored under it
    QString mAcceptLabel;    // the accept button's text; empty: the dialog's own
    bool mConfirmOverwrite = true;  // ask before an existing file is chosen for saving
};

class QDialog;

class MokPrompt {
public:
    virtual ~MokPrompt();

    // The index of the chosen button; the escape button when the box was closed.
    virtual int Message(const MokMessage& message) = 0;
    // The chosen file names; empty when cancelled.
    virtual QStringList Files(const MokFileRequest& request) = 0;
    // Runs a dialog of the system's own modally; its result (QDialog::Accepted or Rejected).
    virtual int Dialog(QDialog& dialog);

    // The prompt in use; tests install their own (not owned; null restores the default).
    static MokPrompt* G();
    static void Install(MokPrompt* prompt);

    // Shortcuts for the common boxes.
    static int Ask(const MokMessage& message) { return G()->Message(message); }
    static void Warning(const QString& title, const QString& text, const QString& informative = QString());
    static QString OpenFileName(const MokFileRequest& request);
    static QString SaveFileName(const MokFileRequest& request);
    // The directory a file dialog starts in: the remembered one while it can be read,
    // else the user's home.
    static QString StartDirectory(const QString& remembered);
};
