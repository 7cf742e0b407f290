#pragma once

#include "script/scrprogwidget.h"

#include <QWidget>

class QGroupBox;
class WspFunctionPool;
class WspVariablePool;

namespace orvane {
class TokenReader;
class TokenWriter;
}

// The page of the "Script" tab: the program editor in "List of Operations" above the
// "Controls" that initialise, step and run the program. It reads and writes the project's
// "Script" section and passes the editor's status texts and changes on.
class ScrProgBrowser : public QWidget {
    Q_OBJECT

public:
    ScrProgBrowser(WspVariablePool* variables, WspFunctionPool* functions, QWidget* parent = nullptr);

    ScrProgWidget* ProgWidget() const { return mProgWidget; }
    virtual void Modified(bool modified);
    bool Modified() const { return mModified; }

public slots:
    void Clear();
    void Read(orvane::TokenReader& rTr);
    void Write(orvane::TokenWriter& rTw);
    void ChildModified(bool modified);
    ScrProgWidget::ProgramState Initialize();
    ScrProgWidget::ProgramState Step();
    ScrProgWidget::ProgramState Run();

signals:
    void TextMessage(const QString& message, int time);
    void NotifyModified(bool modified);

private:
    ScrProgWidget* mProgWidget;
    QGroupBox* mControls;
    bool mModified = false;
};
