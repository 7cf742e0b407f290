#pragma once

#include "mokoutputlines.h"

#include <QStringList>
#include <QWidget>

class QColor;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class MokLuaRunner;

// The Lua console: a transcript above an input box, on the global interpreter. Return runs
// the input as one chunk; a chunk that Lua finds unfinished ("for i=1,3 do") stays in the
// box for the next line, and Shift+Return always starts a new line. An expression shows its
// values, as if prefixed by "return". Up and Down on the box's first and last line walk the
// history. The lines of the core library's console channel, and what print() writes in any
// thread, come through MokOrvaneLogger, which holds for the transcript no more than it
// keeps: at most BufferSize() lines, each cut as MokOutputLines cuts it. Values and errors
// show whole in the same way, a NUL as "␀".
//
// A chunk is compiled in the GUI thread and run by a MokLuaRunner: a chunk that runs
// longer than a second shows a box whose "Cancel" stops it, as Stop() does; going away
// stops a running chunk too.
class MokConsoleWidget : public QWidget {
    Q_OBJECT

public:
    explicit MokConsoleWidget(QWidget* parent = nullptr);
    ~MokConsoleWidget() override;

    void BufferSize(int lines);
    int BufferSize() const;
    // The transcript's length in lines until BufferSize sets another.
    static constexpr int msDefaultBufferSize = 1000;
    static constexpr int msShownLineLength = MokOutputLines::msShownLineLength;
    // What the transcript shows of text: its last lines lines (the first saying how many
    // more there were), each cut to msShownLineLength characters and "… N more characters".
    static QString ShownText(const QString& text, int lines);

    // Runs the chunk as if it had been entered. False, with nothing run, when the chunk is
    // not finished yet.
    bool Execute(const QString& chunk);
    // Resets the interpreter and says so in the transcript; a failure is shown there too.
    void Reset();
    // The runner of the chunk that runs now, or null.
    MokLuaRunner* Runner() const { return mpRunner; }

    QString Transcript() const;
    const QStringList& History() const { return mHistory; }
    QPlainTextEdit* InputEdit() const { return mpInput; }
    QPlainTextEdit* TranscriptEdit() const { return mpTranscript; }
    QLineEdit* FindEdit() const { return mpFindEdit; }
    // Shows the lines and empties them.
    void Output(MokOutputLines& lines);
    QSize sizeHint() const override;

public slots:
    void Copy();
    void Cut();
    void Paste();
    void Clear();
    // Shows the find bar below the transcript; Return in it finds the next match.
    void FindDialog();
    // Finds the last searched text again, after the transcript's cursor, wrapping around.
    // False when the transcript does not contain it.
    bool FindAgain();
    void Output(const QString& text);
    // Stops the running chunk: it ends with its error line.
    void Stop();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Submit();
    // Shows the lines printed so far, then what ShownText keeps of text.
    void Append(const QString& text, const QColor& color);
    // Text as it stands, in a block of its own at the end.
    void Insert(const QString& text, const QColor& color);
    void Recall(int step);
    void HideFind();

    QPlainTextEdit* mpTranscript;
    QPlainTextEdit* mpInput;
    QWidget* mpFindBar;
    QLineEdit* mpFindEdit;
    QLabel* mpFindStatus;
    QStringList mHistory;
    int mHistoryIndex = 0;
    QString mDraft;
    MokLuaRunner* mpRunner = nullptr;
};
