#pragma once

#include <QDialog>
#include <QStringList>

class KelProjectBrowser;
class QCheckBox;
class QPushButton;
class QTextEdit;

// Asks for the files of a batch import and its three options, and has the main window
// import them.
class WspOrvaneImportDialog : public QDialog {
    Q_OBJECT

public:
    explicit WspOrvaneImportDialog(KelProjectBrowser* browser, QWidget* parent = nullptr);

    const QStringList& Files() const { return mFiles; }

    // The settings key of the file dialog's state, shared with the batch export.
    static const char* const msFileDialog;

public slots:
    void Browse();
    void Update();
    void Import();
    void Cancel();

private:
    KelProjectBrowser* mpBrowser;
    QStringList mFiles;
    QTextEdit* mpFilesView;
    QCheckBox* mpPersistentBox;
    QCheckBox* mpVisualBox;
    QPushButton* mpImportButton = nullptr;
    QCheckBox* mpOverwriteBox;
};
