#pragma once

#include "mokrel/mokprompt.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// A prompt that answers every message box and file dialog from queues and records what
// was asked. Install it with MokPrompt::Install for the length of a test.
class ScriptedPrompt : public MokPrompt {
public:
    ScriptedPrompt() { MokPrompt::Install(this); }
    ~ScriptedPrompt() override { MokPrompt::Install(nullptr); }

    // Answers by button label; an empty queue answers the escape button.
    QStringList mAnswers;
    // File dialog results; an empty queue cancels.
    QList<QStringList> mFiles;

    // Dialogs of the system's own, answered by acting on them (ticking, clicking) and
    // returning the result; an empty queue rejects, as Escape does.
    QList<std::function<int(QDialog&)>> mDialogs;

    QList<MokMessage> mMessages;
    QList<MokFileRequest> mRequests;
    int mDialogsRun = 0;

    int Message(const MokMessage& message) override
    {
        mMessages.append(message);
        if (mAnswers.isEmpty())
            return message.mEscape;
        int index = message.mButtons.indexOf(mAnswers.takeFirst());
        return index >= 0 ? index : message.mEscape;
    }

    QStringList Files(const MokFileRequest& request) override
    {
        mRequests.append(request);
        return mFiles.isEmpty() ? QStringList() : mFiles.takeFirst();
    }

    int Dialog(QDialog& dialog) override
    {
        ++mDialogsRun;
        return mDialogs.isEmpty() ? int(QDialog::Rejected) : mDialogs.takeFirst()(dialog);
    }
};
