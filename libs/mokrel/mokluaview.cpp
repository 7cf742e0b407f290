/*
 * Shows a Lua model as a code editor and, for a function rather than a plain script, a
 * documentation field and a signature table above it. Each editor keeps its own typing history
 * until its text is committed to the model: on focus loss, before a signature change, or when Undo
 * turns typing into a step. After a commit, or after a step of the model's undo stack, an editor
 * whose text matches the model forgets that history, so one window history runs through
 * uncommitted typing first and the model's steps after. Model notifications refill the editors,
 * the table and the error markers. Table edits and the insert and remove actions rebuild all
 * signatures and hand them to the model, which may refuse them.
 */
#include "mokluaview.h"

#include "mokluamodel.h"
#include "mokstyle.h"

#include "luaorvane/luafunctiondefinition.h"

#include <Qsci/qscilexerlua.h>
#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QFontMetrics>
#include <QEvent>
#include <QFocusEvent>
#include <QFontDatabase>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QUndoStack>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Marker numbers for the error arrow in the margin and for the tinted line behind it; MarkedLines
// searches with the mask 1 << kErrorMarker.
const int kErrorMarker = 0;
const int kErrorLineMarker = 1;

QStringList ParameterTexts(const orvane::Parameter& p)
{
    // The column order matches the table's header: name, type, direction.
    return {MokStyle::QStrFromStr(p.mName), MokStyle::QStrFromStr(p.mType),
            MokStyle::QStrFromStr(orvane::Parameter::AStr(p.mAttr))};
}

QTreeWidgetItem* NewRow(const QStringList& texts)
{
    auto* row = new QTreeWidgetItem(texts);
    // Every row made here is flagged editable; MokSignatureTable::Editable decides which of its
    // cells actually open.
    row->setFlags(row->flags() | Qt::ItemIsEditable);
    return row;
}

QTreeWidgetItem* NewParameterRow(const orvane::Parameter& p)
{
    return NewRow(ParameterTexts(p));
}

// The first of pattern's names, counted on from the number of names, that none of them is:
// a new entry's name is one the table takes.
QString FreeName(const QString& pattern, const QStringList& names)
{
    // Counting on from the size keeps the search short: with Variant_1 and Variant_2 it tries 3
    // first, and with only Variant_3 it tries 2 and takes it.
    int n = names.size() + 1;
    while (names.contains(pattern.arg(n)))
        ++n;
    return pattern.arg(n);
}

// The texts of a table's rows, a variant's name first and then its parameters' cells.
QList<QStringList> TableTexts(const QTreeWidget* table)
{
    // The table and the definition flatten to the same shape, one list per row, so a single ==
    // tells whether the table shows the model's signatures; the table's texts are compared
    // untrimmed.
    QList<QStringList> texts;
    for (int v = 0; v < table->topLevelItemCount(); ++v) {
        const QTreeWidgetItem* variant = table->topLevelItem(v);
        texts.append({variant->text(0)});
        for (int i = 0; i < variant->childCount(); ++i)
            texts.append({variant->child(i)->text(0), variant->child(i)->text(1), variant->child(i)->text(2)});
    }
    return texts;
}

QList<QStringList> DefinitionTexts(const orvane::LuaFunctionDefinition* definition)
{
    QList<QStringList> texts;
    for (int v = 0; v < definition->VariantsSize(); ++v) {
        const orvane::Signature& signature = definition->Variant(v);
        texts.append({MokStyle::QStrFromStr(signature.Name())});
        for (int i = 0; i < signature.Size(); ++i)
            texts.append(ParameterTexts(signature.At(i)));
    }
    return texts;
}

} // namespace

// One text editor of the view with its own history of typing.
class MokLuaTyping {
public:
    virtual ~MokLuaTyping() = default;
    virtual QString Text() const = 0;
    virtual bool CanUndo() const = 0;
    virtual bool CanRedo() const = 0;
    virtual void Undo() = 0;
    virtual void Redo() = 0;
    virtual void Forget() = 0;
};

namespace {

class CodeTyping : public MokLuaTyping {
public:
    explicit CodeTyping(QsciScintilla* editor) : mpEditor(editor) {}
    QString Text() const override { return mpEditor->text(); }
    bool CanUndo() const override { return mpEditor->isUndoAvailable(); }
    bool CanRedo() const override { return mpEditor->isRedoAvailable(); }
    void Undo() override { mpEditor->undo(); }
    void Redo() override { mpEditor->redo(); }
    // Empties Scintilla's undo buffer, so neither an undo nor a redo remains.
    void Forget() override { mpEditor->SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER); }

private:
    QsciScintilla* mpEditor;
};

class DocumentationTyping : public MokLuaTyping {
public:
    explicit DocumentationTyping(QPlainTextEdit* editor) : mpEditor(editor) {}
    QString Text() const override { return mpEditor->toPlainText(); }
    bool CanUndo() const override { return mpEditor->document()->isUndoAvailable(); }
    bool CanRedo() const override { return mpEditor->document()->isRedoAvailable(); }
    void Undo() override { mpEditor->undo(); }
    void Redo() override { mpEditor->redo(); }
    void Forget() override { mpEditor->document()->clearUndoRedoStacks(); }

private:
    QPlainTextEdit* mpEditor;
};

} // namespace

MokView* MokNewLuaView(QWidget* parent)
{
    return new MokLuaView(parent);
}

MokLuaView::MokLuaView(QWidget* parent)
    : MokView(parent), mpEditor(new QsciScintilla), mpFunctionPane(new QWidget),
      mpDocumentation(new QPlainTextEdit),
      mpSignatures(new MokSignatureTable([this](const QString& reason) { ReportError(reason); })),
      mpCodeTyping(new CodeTyping(mpEditor)), mpDocumentationTyping(new DocumentationTyping(mpDocumentation))
{
    // One fixed-width system font serves the lexer, the line-number margin and the documentation's
    // height.
    const QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    auto* lexer = new QsciLexerLua(mpEditor);
    lexer->setDefaultFont(font);
    lexer->setFont(font);
    mpEditor->setLexer(lexer);
    mpEditor->setUtf8(true);
    mpEditor->setMarginType(0, QsciScintilla::NumberMargin);
    mpEditor->setMarginLineNumbers(0, true);
    mpEditor->setMarginsFont(font);
    // Margin 0 is as wide as five digits; margin 1, 14 pixels wide and not clickable, carries the
    // error arrow.
    mpEditor->setMarginWidth(0, QStringLiteral("00000"));
    mpEditor->setMarginWidth(1, 14);
    mpEditor->setMarginSensitivity(1, false);
    mpEditor->markerDefine(QsciScintilla::RightTriangle, kErrorMarker);
    mpEditor->setMarkerBackgroundColor(MokStyle::Color(5), kErrorMarker);
    // The second marker paints the whole line's background in a tint made from white and the error
    // colour.
    mpEditor->markerDefine(QsciScintilla::Background, kErrorLineMarker);
    mpEditor->setMarkerBackgroundColor(MokStyle::ColorTaint(Qt::white, MokStyle::Color(5), 0.3), kErrorLineMarker);
    mpEditor->setAutoIndent(true);
    mpEditor->setIndentationsUseTabs(false);
    mpEditor->setIndentationWidth(2);
    // The view filters the editor's keys and focus changes; see eventFilter.
    mpEditor->installEventFilter(this);
    connect(mpEditor, &QsciScintilla::textChanged, this, [this] { TypedIn(mpCodeTyping.get()); });

    // At most three lines high, plus 12 pixels.
    mpDocumentation->setMaximumHeight(QFontMetrics(font).lineSpacing() * 3 + 12);
    mpDocumentation->setPlaceholderText(tr("What the function does"));
    mpDocumentation->installEventFilter(this);
    // Tab moves on from the documentation; eventFilter makes Ctrl+Tab type a tab.
    mpDocumentation->setTabChangesFocus(true);
    connect(mpDocumentation, &QPlainTextEdit::textChanged, this, [this] { TypedIn(mpDocumentationTyping.get()); });
    connect(mpSignatures, &QTreeWidget::itemChanged, this, [this] {
        // Refilling the table from the model changes items too; the flag keeps those changes from
        // being committed back.
        if (!mFillingTable)
            CommitSignatures();
    });

    auto* functionLayout = new QVBoxLayout(mpFunctionPane);
    functionLayout->setContentsMargins(0, 0, 0, 0);
    functionLayout->addWidget(new QLabel(tr("Documentation:")));
    functionLayout->addWidget(mpDocumentation);
    functionLayout->addWidget(new QLabel(tr("Signatures:")));
    functionLayout->addWidget(mpSignatures);
    auto* splitter = new QSplitter(Qt::Vertical);
    splitter->addWidget(mpFunctionPane);
    splitter->addWidget(mpEditor);
    // Extra height goes to the code editor rather than to the function pane.
    splitter->setStretchFactor(1, 3);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter);

    auto* variant = new QAction(tr("Insert &Variant"), this);
    auto* parameter = new QAction(tr("&Insert Parameter"), this);
    auto* remove = new QAction(tr("Re&move Variant/Parameter"), this);
    connect(variant, &QAction::triggered, this, &MokLuaView::InsertVariant);
    connect(parameter, &QAction::triggered, this, &MokLuaView::InsertParameter);
    connect(remove, &QAction::triggered, this, &MokLuaView::RemoveSignatureEntry);
    // DoModel, run last once every widget exists, shows these actions only for a function.
    mEditActions << variant << parameter << remove;
    DoModel();
}

MokLuaView::~MokLuaView() = default;

MokLuaModel* MokLuaView::LuaModel() const
{
    // Null when there is no model, or when it is not a MokLuaModel.
    return qobject_cast<MokLuaModel*>(Model());
}

QSize MokLuaView::sizeHint() const
{
    // The table's columns share its width equally.
    int column = 0;
    for (int c = 0; c < mpSignatures->columnCount(); ++c)
        column = std::max(column, mpSignatures->header()->sectionSizeHint(c));
    // Each column is given the widest header hint. With three columns and a widest hint of 150,
    // the table wants 450 plus both frames plus 24. The code wants 72 widths of 'x', and the
    // height is at least 600.
    const int table = mpSignatures->columnCount() * column + 2 * mpSignatures->frameWidth() + 24;
    const int code = 72 * QFontMetrics(mpEditor->font()).horizontalAdvance(QLatin1Char('x'));
    return MokView::sizeHint().expandedTo(QSize(std::max(table, code), 600));
}

QList<int> MokLuaView::MarkedLines() const
{
    QList<int> lines;
    // Scintilla counts lines from 0, and markerFindNext returns -1 past the last mark; the list
    // holds lines counted from 1.
    for (int line = mpEditor->markerFindNext(0, 1 << kErrorMarker); line >= 0;
         line = mpEditor->markerFindNext(line + 1, 1 << kErrorMarker))
        lines << line + 1;
    return lines;
}

void MokLuaView::DoModel()
{
    MokLuaModel* model = LuaModel();
    // Without a model the view is disabled and shows neither the function pane nor the signature
    // actions.
    setEnabled(model);
    const bool function = model && !model->IsPlainScript();
    mpFunctionPane->setVisible(function);
    for (QAction* action : qAsConst(mEditActions))
        action->setVisible(function);
    if (!model)
        return;
    connect(model, &MokModel::NotifyObjectChanged, this, &MokLuaView::UpdateFromModel);
    connect(model, &MokModel::NotifyHighliteChanged, this, &MokLuaView::UpdateMarkers);
    // A new step, an undo or a redo of the function's: typing undone before it is gone.
    connect(model->UndoStack(), &QUndoStack::indexChanged, this, [this] {
        for (MokLuaTyping* typing : Typings())
            if (!Typed(typing))
                ForgetTyping(typing);
    });
    UpdateFromModel();
}

// Every commit refreshes the editors from the model: what they hold goes in first.
void MokLuaView::DoFlush()
{
    // Every text is read before any commit, since a commit refreshes both editors from the model:
    // committing the code first would otherwise reset typed documentation to the model's text
    // before it was read.
    QList<QPair<MokLuaTyping*, QString>> typed;
    for (MokLuaTyping* typing : Typings())
        if (Typed(typing))
            typed.append({typing, typing->Text()});
    for (const auto& typing : qAsConst(typed))
        Commit(typing.first, typing.second);
}

QList<MokLuaTyping*> MokLuaView::Typings() const
{
    // Code comes first, so Undo and Redo try it before the documentation; a plain script has no
    // documentation editor.
    QList<MokLuaTyping*> typings{mpCodeTyping.get()};
    if (LuaModel() && !LuaModel()->IsPlainScript())
        typings << mpDocumentationTyping.get();
    return typings;
}

QString MokLuaView::Committed(const MokLuaTyping* typing) const
{
    // The documentation is compared with what the editor held right after the model's text was
    // last set into it, not with the model's text itself.
    return typing == mpCodeTyping.get() ? LuaModel()->Code() : mShownDocumentation;
}

bool MokLuaView::Typed(const MokLuaTyping* typing) const
{
    // Without a model, nothing counts as typed.
    return LuaModel() && typing->Text() != Committed(typing);
}

void MokLuaView::Commit(MokLuaTyping* typing, const QString& text)
{
    MokLuaModel* model = LuaModel();
    if (typing == mpCodeTyping.get())
        model->Code(text);
    else
        model->Documentation(text);
    // If the model took the text, the editor now matches it and its undo history goes, since that
    // typing is a step of the model's now. A text the model changes or refuses stays typed,
    // history and all.
    if (!Typed(typing))
        ForgetTyping(typing);
}

void MokLuaView::ForgetTyping(MokLuaTyping* typing)
{
    typing->Forget();
    UpdateUndoActions();
}

void MokLuaView::TypedIn(MokLuaTyping* typing)
{
    // Typing in one editor drops the redo history of any other editor that holds no typing, as new
    // typing drops a redo; otherwise UndoTyping would later replay that older typing.
    for (MokLuaTyping* other : Typings())
        if (other != typing && !Typed(other))
            other->Forget();
    UpdateUndoActions();
}

bool MokLuaView::TypingUndoable() const
{
    const QList<MokLuaTyping*> typings = Typings();
    return std::any_of(typings.begin(), typings.end(),
                       [this](const MokLuaTyping* typing) { return Typed(typing) && typing->CanUndo(); });
}

bool MokLuaView::TypingRedoable() const
{
    const QList<MokLuaTyping*> typings = Typings();
    return LuaModel() &&
           std::any_of(typings.begin(), typings.end(), [](const MokLuaTyping* typing) { return typing->CanRedo(); });
}

bool MokLuaView::UndoTyping()
{
    // At most one editor step is taken per call, the code editor's before the documentation's;
    // true means an editor's own Undo ran.
    for (MokLuaTyping* typing : Typings()) {
        if (Typed(typing) && typing->CanUndo()) {
            typing->Undo();
            return true;
        }
    }
    // Typing undone back to what the model holds is redone after the steps before it: it
    // becomes a step of its own, which the model's Undo takes back at once.
    for (MokLuaTyping* typing : Typings()) {
        if (!typing->CanRedo())
            continue;
        while (typing->CanRedo())
            typing->Redo();
        if (Typed(typing)) {
            QUndoStack* stack = Model()->UndoStack();
            const int before = stack->index();
            Commit(typing, typing->Text());
            // Commit adds no step when the model keeps its text as it was; nothing is undone then,
            // so no earlier step is taken back.
            if (stack->index() != before)
                stack->undo();
        }
        // Only the first editor that holds a redo is handled; false means no editor undid a step
        // of its own.
        ForgetTyping(typing);
        break;
    }
    return false;
}

bool MokLuaView::RedoTyping()
{
    if (!LuaModel())
        return false;
    // The first editor with a redo takes it, code first.
    for (MokLuaTyping* typing : Typings()) {
        if (typing->CanRedo()) {
            typing->Redo();
            return true;
        }
    }
    return false;
}

// Undo and Redo in the code editor and the documentation walk the window's one history, as
// its Edit menu does: the typing first, then the function's steps, a rename among them. The
// editors' own keys would walk their typing alone. Tab leaves the documentation, and
// Ctrl+Tab types a tab there; Tab indents the code, and Ctrl+Tab leaves it.
bool MokLuaView::eventFilter(QObject* watched, QEvent* event)
{
    const bool typing = watched == mpEditor || watched == mpDocumentation;
    // Opening a menu (the Edit menu to read what Undo takes back) commits nothing.
    if (typing && event->type() == QEvent::FocusOut) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::PopupFocusReason && reason != Qt::MenuBarFocusReason)
            DoFlush();
    }
    // Only key events of the two editors are examined here; everything else goes to the base
    // filter, and so does any key other than Undo, Redo and the Ctrl+Tab combinations handled
    // below.
    const bool key = event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress;
    if (!typing || !key)
        return MokView::eventFilter(watched, event);
    auto* press = static_cast<QKeyEvent*>(event);
    const bool undo = IsUndoKey(press);
    // Control without Alt. With Shift, Ctrl+Tab arrives either as Backtab or as Tab with Shift,
    // and both count as previous.
    const bool control = (press->modifiers() & Qt::ControlModifier) && !(press->modifiers() & Qt::AltModifier);
    const bool next = control && press->key() == Qt::Key_Tab && !(press->modifiers() & Qt::ShiftModifier);
    const bool previous = control && (press->key() == Qt::Key_Backtab ||
                                      (press->key() == Qt::Key_Tab && (press->modifiers() & Qt::ShiftModifier)));
    // The documentation handles only the forward Ctrl+Tab; Ctrl+Shift+Tab there passes on.
    if (!undo && !IsRedoKey(press) && !(watched == mpEditor && (next || previous)) &&
        !(watched == mpDocumentation && next))
        return MokView::eventFilter(watched, event);
    // Accepting the shortcut override keeps a window shortcut from taking the key. The key press
    // that follows is handled below and swallowed, so the editor's own binding never runs.
    if (event->type() == QEvent::ShortcutOverride)
        press->accept();
    else if (undo)
        Undo();
    else if (IsRedoKey(press))
        Redo();
    else if (watched == mpDocumentation)
        mpDocumentation->insertPlainText(QStringLiteral("\t"));
    else
        focusNextPrevChild(next);
    return true;
}

void MokLuaView::UpdateFromModel()
{
    MokLuaModel* model = LuaModel();
    if (!model)
        return;
    const QString code = model->Code();
    if (mpEditor->text() != code) {
        // The cursor line is clamped to the new last line, so a shorter text still puts the cursor
        // on a line it holds.
        int line = 0;
        int index = 0;
        mpEditor->getCursorPosition(&line, &index);
        mpEditor->setText(code);
        mpEditor->setCursorPosition(qMin(line, mpEditor->lines() - 1), index);
        // Setting the text filled the editor's undo history, and the model's text is no typing, so
        // that history is forgotten.
        ForgetTyping(mpCodeTyping.get());
    }
    const QString documentation = model->Documentation();
    if (mpDocumentation->toPlainText() != documentation) {
        // Wrapping a very long line costs minutes (each wrapped line measures the rest of
        // it again): such a text shows unwrapped, with a scroll bar.
        const QVector<QStringRef> lines = documentation.splitRef('\n');
        const bool longLine =
            std::any_of(lines.begin(), lines.end(), [](const QStringRef& line) { return line.size() > msLongLine; });
        mpDocumentation->setLineWrapMode(longLine ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
        mpDocumentation->setPlainText(documentation);
    }
    // Read back from the editor, which may hold the text differently from the model; Committed
    // compares the documentation with this.
    mShownDocumentation = mpDocumentation->toPlainText();
    UpdateSignatures();
    UpdateMarkers();
}

void MokLuaView::UpdateMarkers()
{
    mpEditor->markerDeleteAll(kErrorMarker);
    mpEditor->markerDeleteAll(kErrorLineMarker);
    if (!Model())
        return;
    for (const MokElement& elem : Model()->Highlites()) {
        if (elem.Type() != MokElement::ELine || elem.Line() < 1 || elem.Line() > mpEditor->lines())
            continue;
        mpEditor->markerAdd(elem.Line() - 1, kErrorMarker);
        mpEditor->markerAdd(elem.Line() - 1, kErrorLineMarker);
    }
}

// Only a table that shows something else is filled again, so that an open cell's Tab goes
// on in the row; the keyboard stays on the cell it was on, as far as the table still has it.
void MokLuaView::UpdateSignatures()
{
    MokLuaModel* model = LuaModel();
    if (!model || model->IsPlainScript())
        return;
    const orvane::LuaFunctionDefinition* definition = model->Definition();
    if (TableTexts(mpSignatures) == DefinitionTexts(definition))
        return;
    // The current cell is kept as a variant row, a parameter row under it and a column, since the
    // refill destroys every item.
    const QModelIndex current = mpSignatures->currentIndex();
    const bool parameter = current.parent().isValid();
    const int variantRow = parameter ? current.parent().row() : current.row();
    mFillingTable = true;
    mpSignatures->clear();
    for (int v = 0; v < definition->VariantsSize(); ++v) {
        const orvane::Signature& signature = definition->Variant(v);
        QTreeWidgetItem* variant = NewRow({MokStyle::QStrFromStr(signature.Name())});
        for (int i = 0; i < signature.Size(); ++i)
            variant->addChild(NewParameterRow(signature.At(i)));
        mpSignatures->addTopLevelItem(variant);
        variant->setExpanded(true);
    }
    mFillingTable = false;
    if (!current.isValid() || mpSignatures->topLevelItemCount() == 0)
        return;
    // Rows are clamped to what the new table has. If the cursor was on parameter 2 of variant 3
    // and the table now has two variants, the second with one parameter, it lands on that
    // parameter; a variant without parameters takes it on its name. Only a parameter row keeps the
    // column.
    QTreeWidgetItem* item = mpSignatures->topLevelItem(qMin(variantRow, mpSignatures->topLevelItemCount() - 1));
    if (parameter && item->childCount() > 0)
        item = item->child(qMin(current.row(), item->childCount() - 1));
    mpSignatures->setCurrentItem(item, item->parent() ? current.column() : 0);
}

void MokLuaView::CommitSignatures()
{
    MokLuaModel* model = LuaModel();
    // Nothing is written when the table already shows the model's signatures, as it does right
    // after a refill.
    if (!model || TableTexts(mpSignatures) == DefinitionTexts(model->Definition()))
        return;
    std::vector<orvane::Signature> variants;
    for (int v = 0; v < mpSignatures->topLevelItemCount(); ++v) {
        QTreeWidgetItem* variant = mpSignatures->topLevelItem(v);
        // Texts are trimmed, as the delegate stores them.
        orvane::Signature signature(MokStyle::StrFromQStr(variant->text(0).trimmed()));
        for (int i = 0; i < variant->childCount(); ++i) {
            QTreeWidgetItem* row = variant->child(i);
            signature.Append(MokStyle::StrFromQStr(row->text(0).trimmed()), MokStyle::StrFromQStr(row->text(1).trimmed()),
                             orvane::Parameter::AttrFromStr(MokStyle::StrFromQStr(row->text(2).trimmed())));
        }
        variants.push_back(signature);
    }
    // Typed code and documentation are committed before the signatures, because the model's change
    // refreshes the editors and would drop what they hold.
    DoFlush();
    // A refused table goes back to what the model holds.
    if (!model->Signatures(variants))
        UpdateSignatures();
}

void MokLuaView::InsertVariant()
{
    QStringList names;
    for (int v = 0; v < mpSignatures->topLevelItemCount(); ++v)
        names << mpSignatures->topLevelItem(v)->text(0).trimmed();
    // The new variant is committed at once; if the model refuses it, the table is refilled without
    // it.
    QTreeWidgetItem* variant = NewRow({FreeName(tr("Variant_%1"), names)});
    mpSignatures->addTopLevelItem(variant);
    mpSignatures->setCurrentItem(variant, 0);
    CommitSignatures();
}

void MokLuaView::InsertParameter()
{
    QTreeWidgetItem* current = mpSignatures->currentItem();
    // The target is the current parameter's variant, or the current variant, or else the last
    // variant; an empty table first gets a variant Variant_1, which cannot clash.
    QTreeWidgetItem* variant = current && current->parent() ? current->parent() : current;
    if (!variant && mpSignatures->topLevelItemCount() > 0)
        variant = mpSignatures->topLevelItem(mpSignatures->topLevelItemCount() - 1);
    if (!variant) {
        variant = NewRow({tr("Variant_1")});
        mpSignatures->addTopLevelItem(variant);
    }
    QStringList names;
    for (int i = 0; i < variant->childCount(); ++i)
        names << variant->child(i)->text(0).trimmed();
    orvane::Parameter p;
    // A new parameter is In, of type Generator, and named Arg1, Arg2 and so on by FreeName.
    p.mName = MokStyle::StrFromQStr(FreeName(QStringLiteral("Arg%1"), names));
    p.mType = "Generator";
    p.mAttr = orvane::Parameter::In;
    QTreeWidgetItem* row = NewParameterRow(p);
    variant->addChild(row);
    variant->setExpanded(true);
    mpSignatures->setCurrentItem(row, 0);
    CommitSignatures();
}

void MokLuaView::RemoveSignatureEntry()
{
    QTreeWidgetItem* current = mpSignatures->currentItem();
    if (!current)
        return;
    // Deleting an item takes it out of the tree, a variant with all its parameters; the commit
    // then rebuilds the signatures without it.
    delete current;
    CommitSignatures();
}
