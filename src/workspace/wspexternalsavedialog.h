#pragma once

#include <QDialog>

class QDialogButtonBox;
class QLabel;
class QListWidget;
class WspVariablePool;

// Lists the variables whose value a project file will not hold (not persistent, except the
// linked ones without changes), each with the file its value goes to, and saves the ticked
// ones there (Save), drops the changes of all listed ones, the linked ones taking their
// files' content again (Discard, when offered), or gives up (Cancel). A variable left
// unticked is not written and keeps its changes. The result tells the project writer whether to go on: 1 go on, 0 stop.
class WspExternalSaveDialog : public QDialog {
    Q_OBJECT

public:
    WspExternalSaveDialog(WspVariablePool* pool, QWidget* parent = nullptr);

    void DiscardButton(bool flag);
    void Message(const QString& text);
    QListWidget* VariableList() const { return mVariableList; }
    QDialogButtonBox* ButtonBox() const { return mButtonBox; }

    // 1 at once when nothing is listed; otherwise the modal result, through the prompt so
    // that runs without a user can give it.
    int Run();

public slots:
    void Save();
    void Cancel();
    void Discard();

private:
    WspVariablePool* mPool;
    QListWidget* mVariableList;
    QDialogButtonBox* mButtonBox;
    QLabel* mMessageLabel;
};
