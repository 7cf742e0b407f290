#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

class KelProjectBrowser;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class WspFunction;
class WspVariable;

// Lists what the workspace can write as plain files, each entry ticked with the file it
// gets, takes the directory typed or chosen with Browse and has the main window export the ticked entries. The
// file-name rules are shared with the export itself.
class WspOrvaneExportDialog : public QDialog {
    Q_OBJECT

public:
    explicit WspOrvaneExportDialog(KelProjectBrowser* browser, QWidget* parent = nullptr);

    const QString& TargetPath() const { return mTargetPath; }

    // The file names (without directory) the entries are written to.
    static QString VariableFile(WspVariable* variable);
    static QString FunctionFile(const WspFunction* function);
    // The simulator configuration's file, after the project's base name (empty when
    // untitled) and the Animate choice, and the label of its entry.
    static QString SimulationFile(const QString& baseName, bool supervisor, bool plant);
    static QString SimulationLabel(bool supervisor, bool plant);

public slots:
    void Browse();
    void Export();
    void Cancel();

private slots:
    void PathEdited(const QString& text);

private:
    // A new list under its label with one ticked entry a file.
    QListWidget* NewList(const QString& title);
    static void AddEntry(QListWidget* list, const QString& label, const QString& file, const QString& key);
    static QStringList CheckedKeys(const QListWidget* list);

    KelProjectBrowser* mpBrowser;
    QString mTargetPath;
    QLineEdit* mpPathEdit;
    QLabel* mpPathHint;
    QListWidget* mpVariablesList = nullptr;
    QListWidget* mpFunctionsList = nullptr;
    QListWidget* mpSimulationList = nullptr;
    QPushButton* mpExportButton;
};
