#include "mokluaview.h"

#include "mokluamodel.h"
#include "mokstyle.h"

#include "luaorvane/luafunctiondefinition.h"

#include <Qsci/qscilexerlua.h>
#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QFontMetrics>
#include <QEvent>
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

const int kErrorMarker = 0;
const int kErrorLineMarker = 1;

QTreeWidgetItem* NewRow(const QStringList& texts)
{
    auto* row = new QTreeWidgetItem(texts);
    row->setFlags(row->flags() | Qt::ItemIsEditable);
    return row;
}

QTreeWidgetItem* NewParameterRow(const orvane::Parameter& p)
{
    return NewRow({MokStyle::QStrFromStr(p.mName), MokStyle::QStrFromStr(p.mType),
                   MokStyle::QStrFromStr(orvane::Parameter::AStr(p.mAttr))});
}

} // namespace

MokView* MokNewLuaView(QWidget* parent)
{
    return new MokLuaView(parent);
}

MokLuaView::MokLuaView(QWidget* parent)
    : MokView(parent), mpEditor(new QsciScintilla), mpFunctionPane(new QWidget),
      mpDocumentation(new QPlainTextEdit), mpSignatures(new QTreeWidget)
{
    const QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    auto* lexer = new QsciLexerLua(mpEditor);
    lexer->setDefaultFont(font);
    lexer->setFont(font);
    mpEditor->setLexer(lexer);
    mpEditor->setUtf8(true);
    mpEditor->setMarginType(0, QsciScintilla::NumberMargin);
    mpEditor->setMarginLineNumbers(0, true);
    mpEditor->setMarginsFont(font);
    mpEditor->setMarginWidth(0, QStringLiteral("00000"));
    mpEditor->setMarginWidth(1, 14);
    mpEditor->setMarginSensitivity(1, false);
    mpEditor->markerDefine(QsciScintilla::RightTriangle, kErrorMarker);
    mpEditor->setMarkerBackgroundColor(MokStyle::Color(5), kErrorMarker);
    mpEditor->markerDefine(QsciScintilla::Background, kErrorLineMarker);
    mpEditor->setMarkerBackgroundColor(MokStyle::ColorTaint(Qt::white, MokStyle::Color(5), 0.3), kErrorLineMarker);
    mpEditor->setAutoIndent(true);
    mpEditor->setIndentationsUseTabs(false);
    mpEditor->setIndentationWidth(2);
    mpEditor->installEventFilter(this);
    connect(mpEditor, &QsciScintilla::textChanged, this, &MokLuaView::UpdateUndoActions);

    mpDocumentation->setMaximumHeight(QFontMetrics(font).lineSpacing() * 3 + 12);
    mpDocumentation->setPlaceholderText(tr("What the function does"));
    mpDocumentation->installEventFilter(this);
    mpDocumentation->setTabChangesFocus(true);
    mpSignatures->setColumnCount(3);
    mpSignatures->setHeaderLabels({tr("Signature / Parameter"), tr("Type"), tr("In/Out")});
    mpSignatures->header()->setSectionResizeMode(QHeaderView::Stretch);
    mpSignatures->setRootIsDecorated(true);
    connect(mpSignatures, &QTreeWidget::itemChanged, this, [this] {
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
    mEditActions << variant << parameter << remove;
    DoModel();
}

MokLuaModel* MokLuaView::LuaModel() const
{
    return qobject_cast<MokLuaModel*>(Model());
}

QSize MokLuaView::sizeHint() const
{
    // The table's columns share its width equally.
    int column = 0;
    for (int c = 0; c < mpSignatures->columnCount(); ++c)
        column = std::max(column, mpSignatures->header()->sectionSizeHint(c));
    const int table = mpSignatures->columnCount() * column + 2 * mpSignatures->frameWidth() + 24;
    const int code = 72 * QFontMetrics(mpEditor->font()).horizontalAdvance(QLatin1Char('x'));
    return MokView::sizeHint().expandedTo(QSize(std::max(table, code), 600));
}

QList<int> MokLuaView::MarkedLines() const
{
    QList<int> lines;
    for (int line = mpEditor->markerFindNext(0, 1 << kErrorMarker); line >= 0;
         line = mpEditor->markerFindNext(line + 1, 1 << kErrorMarker))
        lines << line + 1;
    return lines;
}

void MokLuaView::DoModel()
{
    MokLuaModel* model = LuaModel();
    setEnabled(model);
    const bool function = model && !model->IsPlainScript();
    mpFunctionPane->setVisible(function);
    for (QAction* action : qAsConst(mEditActions))
        action->setVisible(function);
    if (!model)
        return;
    connect(model, &MokModel::NotifyObjectChanged, this, &MokLuaView::UpdateFromModel);
    connect(model, &MokModel::NotifyHighliteChanged, this, &MokLuaView::UpdateMarkers);
    UpdateFromModel();
}

// Every commit refreshes the editors from the model: what they hold goes in first.
void MokLuaView::DoFlush()
{
    MokLuaModel* model = LuaModel();
    if (!model)
        return;
    const QString code = mpEditor->text();
    const QString documentation = mpDocumentation->toPlainText();
    if (code != model->Code()) {
        model->Code(code);
        if (model->Code() == code)
            ForgetTyping();
    }
    if (!model->IsPlainScript() && documentation != mShownDocumentation)
        model->Documentation(documentation);
}

// The editor's own history holds only what was typed on the function's code: what was
// typed before is a step of the function's now, or gone with an undone one.
void MokLuaView::ForgetTyping()
{
    mpEditor->SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
    UpdateUndoActions();
}

bool MokLuaView::Typed() const
{
    return LuaModel() && mpEditor->text() != LuaModel()->Code();
}

bool MokLuaView::TypingUndoable() const
{
    return Typed() && mpEditor->isUndoAvailable();
}

bool MokLuaView::TypingRedoable() const
{
    return LuaModel() && mpEditor->isRedoAvailable();
}

bool MokLuaView::UndoTyping()
{
    if (TypingUndoable()) {
        mpEditor->undo();
        return true;
    }
    // Typing undone back to the function's code is redone after the steps before it: it
    // becomes a step of its own, which the model's Undo takes back at once.
    if (TypingRedoable()) {
        while (mpEditor->isRedoAvailable())
            mpEditor->redo();
        const QString typed = mpEditor->text();
        if (Typed()) {
            LuaModel()->Code(typed);
            if (LuaModel()->Code() == typed)
                Model()->UndoStack()->undo();
        }
        ForgetTyping();
    }
    return false;
}

bool MokLuaView::RedoTyping()
{
    if (!TypingRedoable())
        return false;
    mpEditor->redo();
    return true;
}

// Undo and Redo in the code editor walk the window's one history, as its Edit menu does:
// the typing first, then the function's steps, a rename among them. The editor's own keys
// would walk its typing alone. Tab leaves the documentation, and Ctrl+Tab types a tab there.
bool MokLuaView::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut && (watched == mpEditor || watched == mpDocumentation))
        DoFlush();
    const bool key = event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress;
    if (key && watched == mpEditor) {
        auto* press = static_cast<QKeyEvent*>(event);
        const bool undo = IsUndoKey(press);
        if (undo || IsRedoKey(press)) {
            if (event->type() == QEvent::ShortcutOverride)
                press->accept();
            else if (undo)
                Undo();
            else
                Redo();
            return true;
        }
    }
    if (key && watched == mpDocumentation) {
        auto* press = static_cast<QKeyEvent*>(event);
        if (press->key() == Qt::Key_Tab && press->modifiers() == Qt::ControlModifier) {
            if (event->type() == QEvent::ShortcutOverride)
                press->accept();
            else
                mpDocumentation->insertPlainText(QStringLiteral("\t"));
            return true;
        }
    }
    return MokView::eventFilter(watched, event);
}

void MokLuaView::UpdateFromModel()
{
    MokLuaModel* model = LuaModel();
    if (!model)
        return;
    const QString code = model->Code();
    if (mpEditor->text() != code) {
        int line = 0;
        int index = 0;
        mpEditor->getCursorPosition(&line, &index);
        mpEditor->setText(code);
        mpEditor->setCursorPosition(qMin(line, mpEditor->lines() - 1), index);
        ForgetTyping();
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

void MokLuaView::UpdateSignatures()
{
    MokLuaModel* model = LuaModel();
    if (!model || model->IsPlainScript())
        return;
    mFillingTable = true;
    mpSignatures->clear();
    const orvane::LuaFunctionDefinition* definition = model->Definition();
    for (int v = 0; v < definition->VariantsSize(); ++v) {
        const orvane::Signature& signature = definition->Variant(v);
        QTreeWidgetItem* variant = NewRow({MokStyle::QStrFromStr(signature.Name())});
        for (int i = 0; i < signature.Size(); ++i)
            variant->addChild(NewParameterRow(signature.At(i)));
        mpSignatures->addTopLevelItem(variant);
        variant->setExpanded(true);
    }
    mFillingTable = false;
}

void MokLuaView::CommitSignatures()
{
    MokLuaModel* model = LuaModel();
    if (!model)
        return;
    std::vector<orvane::Signature> variants;
    for (int v = 0; v < mpSignatures->topLevelItemCount(); ++v) {
        QTreeWidgetItem* variant = mpSignatures->topLevelItem(v);
        orvane::Signature signature(MokStyle::StrFromQStr(variant->text(0).trimmed()));
        for (int i = 0; i < variant->childCount(); ++i) {
            QTreeWidgetItem* row = variant->child(i);
            signature.Append(MokStyle::StrFromQStr(row->text(0).trimmed()), MokStyle::StrFromQStr(row->text(1).trimmed()),
                             orvane::Parameter::AttrFromStr(MokStyle::StrFromQStr(row->text(2).trimmed())));
        }
        variants.push_back(signature);
    }
    DoFlush();
    // A refused table goes back to what the model holds.
    if (!model->Signatures(variants))
        UpdateSignatures();
}

void MokLuaView::InsertVariant()
{
    mpSignatures->addTopLevelItem(NewRow({tr("Variant_%1").arg(mpSignatures->topLevelItemCount() + 1)}));
    CommitSignatures();
}

void MokLuaView::InsertParameter()
{
    QTreeWidgetItem* current = mpSignatures->currentItem();
    QTreeWidgetItem* variant = current && current->parent() ? current->parent() : current;
    if (!variant && mpSignatures->topLevelItemCount() > 0)
        variant = mpSignatures->topLevelItem(mpSignatures->topLevelItemCount() - 1);
    if (!variant) {
        variant = NewRow({tr("Variant_1")});
        mpSignatures->addTopLevelItem(variant);
    }
    orvane::Parameter p;
    p.mName = "Arg" + std::to_string(variant->childCount() + 1);
    p.mType = "Generator";
    p.mAttr = orvane::Parameter::In;
    variant->addChild(NewParameterRow(p));
    CommitSignatures();
}

void MokLuaView::RemoveSignatureEntry()
{
    QTreeWidgetItem* current = mpSignatures->currentItem();
    if (!current)
        return;
    delete current;
    CommitSignatures();
}
