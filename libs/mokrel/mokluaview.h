#pragma once

#include "mokluasignatures.h"
#include "mokview.h"

#include <memory>

class MokLuaModel;
class MokLuaTyping;
class QPlainTextEdit;
class QsciScintilla;
class QTreeWidget;
class QTreeWidgetItem;

// The editor of a Lua function or script: the code in a Lua editor with line numbers and a
// marker on every highlighted line, for a function also its documentation and a table of
// its signatures (a row a variant, below it a row a parameter: name, type, In/Out/InOut).
// Code and documentation are committed when their editor loses the focus (not to a menu)
// and on every flush, each as one edit; a change in the table is committed at once.
// Ctrl+Tab and Ctrl+Shift+Tab leave the code for the next and the previous field.
class MokLuaView : public MokView {
    Q_OBJECT
public:
    explicit MokLuaView(QWidget* parent = nullptr);
    ~MokLuaView() override;

    QsciScintilla* Editor() const { return mpEditor; }
    QPlainTextEdit* DocumentationEdit() const { return mpDocumentation; }
    QTreeWidget* SignatureTable() const { return mpSignatures; }
    // The lines (from 1) that carry the error marker.
    QList<int> MarkedLines() const;
    // Wide enough for the signature table's headers and a line of code, high enough for
    // the documentation, the table and a screen of code.
    QSize sizeHint() const override;
    // Documentation with a line longer than this shows unwrapped.
    static const int msLongLine = 10000;

public slots:
    void InsertVariant();
    void InsertParameter();
    void RemoveSignatureEntry();

protected:
    void DoModel() override;
    void DoFlush() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool UndoTyping() override;
    bool RedoTyping() override;
    bool TypingUndoable() const override;
    bool TypingRedoable() const override;

private:
    MokLuaModel* LuaModel() const;
    // The editors that take typing: the code, and a function's documentation.
    QList<MokLuaTyping*> Typings() const;
    // What the model holds of the editor's text.
    QString Committed(const MokLuaTyping* typing) const;
    // The editor holds what the model does not.
    bool Typed(const MokLuaTyping* typing) const;
    // Takes the text as the model's; what the editors show is the model's after it.
    void Commit(MokLuaTyping* typing, const QString& text);
    // An editor's own history holds only the typing not committed: what was typed before
    // is a step of the function's now, or gone with an undone one.
    void ForgetTyping(MokLuaTyping* typing);
    // Typing in one editor is the newest step: what the other has to redo is gone.
    void TypedIn(MokLuaTyping* typing);
    void UpdateFromModel();
    void UpdateMarkers();
    void UpdateSignatures();
    void CommitSignatures();

    QsciScintilla* mpEditor;
    QWidget* mpFunctionPane;
    QPlainTextEdit* mpDocumentation;
    // The model's documentation as the editor shows it (a lone CR as a line break): only a
    // text the user changed from it goes back into the model.
    QString mShownDocumentation;
    MokSignatureTable* mpSignatures;
    std::unique_ptr<MokLuaTyping> mpCodeTyping;
    std::unique_ptr<MokLuaTyping> mpDocumentationTyping;
    bool mFillingTable = false;
};

// How the widget library makes the view: it loads this library on first use.
extern "C" Q_DECL_EXPORT MokView* MokNewLuaView(QWidget* parent);
