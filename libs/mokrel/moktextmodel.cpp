/*
 * Shows a model's object as its token form in a plain text editor and writes edited text back into
 * the model as one edit named "Edit Text". ApplyText parses into a fresh object before it touches
 * the model. Text that does not read therefore throws and leaves the object as it was. The view's
 * Apply action, and a flush of changed text, go through UserApply, which turns that exception into
 * the model's error message. Object changes reload the text through UpdateText, and highlighted
 * lines of the model are drawn as full-width backgrounds.
 */
#include "moktextmodel.h"

#include "mokstyle.h"

#include "orvane/base/exception.h"
#include "orvane/base/type.h"

#include <QAction>
#include <QFontMetrics>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QVBoxLayout>

#include <memory>

MokTextModel::MokTextModel(const QString& type, QObject* parent) : MokModel(type, parent) {}

MokView* MokTextModel::NewView(QWidget* parent)
{
    auto* view = new MokTextView(parent);
    view->Model(this);
    return view;
}

void MokTextModel::ApplyText(const QString& text)
{
    // A parse fault throws here, before Edit runs, so the model's object is never left half read.
    std::unique_ptr<orvane::Type> fresh(OrvaneObject()->New());
    fresh->FromString(MokStyle::StrFromQStr(text));
    Edit(tr("Edit Text"), [&fresh](orvane::Type& object) {
        // The model's own name is saved and set again after Assign, so whatever name the parsed
        // text carried, the model keeps its own.
        std::string name = object.Name();
        object.Assign(*fresh);
        object.Name(name);
    });
}

QString MokTextModel::Text() const
{
    return MokStyle::QStrFromStr(OrvaneObject()->ToString());
}

MokTextView::MokTextView(QWidget* parent)
    : MokView(parent), mpEditor(new QPlainTextEdit(this)), mpApplyAction(new QAction(tr("&Apply"), this)),
      mpRevertAction(new QAction(tr("Re&vert"), this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(mpEditor);
    mpEditor->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    mpEditor->setLineWrapMode(QPlainTextEdit::NoWrap);
    mpApplyAction->setToolTip(tr("Check the text and take it as the value"));
    mpRevertAction->setToolTip(tr("Show the value again, dropping the changes of the text"));
    connect(mpApplyAction, &QAction::triggered, this, &MokTextView::UserApply);
    // Revert reloads the model's text, dropping whatever the editor holds.
    connect(mpRevertAction, &QAction::triggered, this, &MokTextView::UpdateText);
    // Both actions are offered through the view's further edit actions.
    mEditActions << mpApplyAction << mpRevertAction;
    // With no model bound yet, this disables the view and clears the editor.
    DoModel();
}

QSize MokTextView::sizeHint() const
{
    const QFontMetrics metrics(mpEditor->font());
    // Two frame widths plus 8 pixels of slack.
    const int frame = 2 * mpEditor->frameWidth() + 8;
    // Example: with an 'x' advance of 8 px, a line spacing of 16 px and a frame of 2, the size is
    // 80*8+12 = 652 by 30*16+12 = 492; a larger base hint wins through expandedTo.
    return MokView::sizeHint().expandedTo(
        QSize(80 * metrics.horizontalAdvance(QLatin1Char('x')) + frame, 30 * metrics.lineSpacing() + frame));
}

bool MokTextView::UserApply()
{
    // A bound model that is no text model gives null here, and the apply fails.
    auto* model = qobject_cast<MokTextModel*>(Model());
    if (!model)
        return false;
    try {
        // When this throws, the editor keeps the text, so the user can correct it.
        model->ApplyText(mpEditor->toPlainText());
    } catch (const orvane::Exception& e) {
        emit model->ErrorMessage(tr("The text does not read: %1").arg(MokStyle::QStrFromStr(e.Message())));
        return false;
    }
    return true;
}

void MokTextView::DoModel()
{
    // The pointer converts to a bool: without a model the view is disabled.
    setEnabled(Model());
    if (!Model()) {
        mpEditor->clear();
        return;
    }
    // MokView::Model drops the old model's connections before calling DoModel and returns early
    // for the same model, so these are never made twice.
    connect(Model(), &MokModel::NotifyObjectChanged, this, &MokTextView::UpdateText);
    connect(Model(), &MokModel::NotifyHighliteChanged, this, &MokTextView::UpdateHighlites);
    UpdateText();
}

void MokTextView::DoFlush()
{
    auto* model = qobject_cast<MokTextModel*>(Model());
    // Unchanged text makes no edit; a failing apply is reported, and the flush goes on.
    if (model && mpEditor->toPlainText() != model->Text())
        UserApply();
}

void MokTextView::UpdateText()
{
    auto* model = qobject_cast<MokTextModel*>(Model());
    if (!model)
        return;
    // The cursor position is kept across the reload and clamped to the new text. characterCount
    // counts a final paragraph separator, so "ab" gives 3 and the highest position is 2.
    int position = mpEditor->textCursor().position();
    mpEditor->setPlainText(model->Text());
    QTextCursor cursor = mpEditor->textCursor();
    cursor.setPosition(qMin(position, mpEditor->document()->characterCount() - 1));
    mpEditor->setTextCursor(cursor);
    // Highlights refer to text blocks, so they are built again for the new text.
    UpdateHighlites();
}

void MokTextView::UpdateHighlites()
{
    QList<QTextEdit::ExtraSelection> selections;
    if (Model()) {
        for (const MokElement& elem : Model()->Highlites()) {
            // Element lines count from 1, blocks from 0. Elements that are not lines, or whose
            // line lies beyond the text, are skipped.
            QTextBlock block = mpEditor->document()->findBlockByNumber(elem.Line() - 1);
            if (elem.Type() != MokElement::ELine || !block.isValid())
                continue;
            QTextEdit::ExtraSelection selection;
            selection.format.setBackground(MokStyle::ColorTaint(Qt::white, MokStyle::Color(5), 0.3));
            selection.format.setProperty(QTextFormat::FullWidthSelection, true);
            selection.cursor = QTextCursor(block);
            selections << selection;
        }
    }
    mpEditor->setExtraSelections(selections);
}
