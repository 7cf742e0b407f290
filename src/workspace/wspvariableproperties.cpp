/*
 * Shows one variable of the pool in a form, or the flags of all the pool's selected variables: a
 * name field, a type box and five tristate check boxes. Update reads the variable named by mName
 * into the widgets. Before that, FollowSelection sets mName to the pool's selection unless Connect
 * fixed it. Update runs again on each selection or properties notice of the pool. User edits go
 * back through Commit for the boxes, ReName for the name and ReType for the type, and each looks
 * the variable up again by mName before changing the pool.
 */
#include "workspace/wspvariableproperties.h"

#include "gui/kelnameentry.h"
#include "workspace/wspvariable.h"
#include "workspace/wspvariablepool.h"

#include "mokrel/mokcheckbox.h"
#include "mokrel/mokprompt.h"
#include "mokrel/mokregistry.h"
#include "orvane/base/type.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <memory>

namespace {

// Name text shown while no single variable is bound; it is also the field's text at construction.
const char* const kNoItem = "< no item >";

// Lays a row out as label, stretch, field, with the label's buddy set to the field.
QHBoxLayout* NewRow(const QString& text, QWidget* field)
{
    auto* label = new QLabel(text);
    label->setBuddy(field);
    auto* row = new QHBoxLayout;
    row->addWidget(label);
    row->addStretch(10);
    row->addWidget(field);
    return row;
}

// Tristate so that Update can show Qt::PartiallyChecked where nothing is bound or the selected
// variables disagree.
MokCheckBox* NewBox(const QString& text, QWidget* parent)
{
    auto* box = new MokCheckBox(text, parent);
    box->setTristate(true);
    box->setCheckable(true);
    return box;
}

// A stray turn of the mouse wheel over the form must not retype a variable: the box
// takes wheel turns only while it has the focus.
class FocusWheelComboBox : public QComboBox {
public:
    // StrongFocus lets the box take the focus by click or tab, the only way wheelEvent below will
    // pass turns on.
    explicit FocusWheelComboBox(QWidget* parent) : QComboBox(parent) { setFocusPolicy(Qt::StrongFocus); }

protected:
    void wheelEvent(QWheelEvent* event) override
    {
        // An ignored wheel event goes on to the parent widget, so the form under the box still
        // scrolls.
        if (hasFocus())
            QComboBox::wheelEvent(event);
        else
            event->ignore();
    }
};

// A type change may drop the value: a variable that holds one asks first.
bool MayRetype(WspVariable* variable, const QString& type)
{
    // A variable with no value object has nothing to lose and retypes without a question.
    const orvane::Type* value = variable->OrvaneObject();
    if (!value)
        return true;
    // New() gives an empty object of the value's own type, freed by the unique_ptr; a value equal
    // to it is empty, so no question is asked.
    const std::unique_ptr<orvane::Type> empty(value->New());
    if (value->Equal(*empty))
        return true;
    MokMessage question;
    question.mIcon = QMessageBox::Question;
    question.mTitle = QStringLiteral("Kelnora");
    question.mText = QStringLiteral("Change the type of \"%1\" from %2 to %3?")
                         .arg(variable->Name(), variable->OrvaneType(), type);
    question.mInformative = QStringLiteral("What the new type cannot hold of its value is lost.");
    question.mButtons = QStringList{QStringLiteral("Change Type"), QStringLiteral("Cancel")};
    question.mRoles = {QMessageBox::AcceptRole, QMessageBox::RejectRole};
    // Both default and escape point at index 1, Cancel, so Return and Escape refuse; only index 0,
    // "Change Type", lets the retype go on.
    question.mDefault = 1;
    question.mEscape = 1;
    return MokPrompt::Ask(question) == 0;
}

// Two-state only; the partial state is set by Update itself.
Qt::CheckState StateOf(bool flag)
{
    return flag ? Qt::Checked : Qt::Unchecked;
}

} // namespace

WspVariableProperties::WspVariableProperties(WspVariablePool* pool, QWidget* parent)
    : QWidget(parent), mPool(pool)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    // The stretch added before any row takes the spare height, so the rows sit at the bottom of
    // the widget.
    layout->addStretch(1);
    // Starts read-only with kNoItem; Update makes the field editable once a variable is bound.
    mNameEdit = new QLineEdit(kNoItem, this);
    mNameEdit->setReadOnly(true);
    // No validator: one would drop the keys that do not fit where they are typed, so that
    // "1x" became "x". The whole name is judged when it is committed, and a refusal says why.
    layout->addLayout(NewRow("Name:", mNameEdit));
    layout->addSpacing(10);
    mTypeBox = new FocusWheelComboBox(this);
    // The registry's user types plus three built-in ones, sorted so that the order does not follow
    // the registry and findText in Update matches by text alone.
    for (const QString& type : MokTypeRegistry::UserTypes() + QStringList{"Boolean", "Integer", "String"})
        mTypeBox->addItem(QIcon(), type);
    mTypeBox->model()->sort(0, Qt::AscendingOrder);
    layout->addLayout(NewRow("Type:", mTypeBox));
    mPersistentBox = NewBox("Persistent", this);
    mFileBox = NewBox("External File", this);
    mVisualBox = NewBox("Visual Representation", this);
    mPlantBox = NewBox("Plant Model", this);
    mSupervisorBox = NewBox("Supervisor Model", this);
    for (MokCheckBox* box : Boxes())
        layout->addWidget(box);
    // Fills the widgets from the pool before any signal is connected.
    Update();
    if (mPool) {
        connect(mPool, &WspPool::NotifySelection, this, &WspVariableProperties::Update);
        // Queued: Update runs after the call that raised the notice has returned, not inside it.
        connect(mPool, &WspPool::NotifyProperties, this, &WspVariableProperties::Update, Qt::QueuedConnection);
    }
    for (MokCheckBox* box : Boxes())
        connect(box, &QCheckBox::clicked, this, &WspVariableProperties::Commit);
    mNameEntry = new KelNameEntry(mNameEdit, mNameEdit, [this] { Update(); });
    // editingFinished comes on Return and on focus loss; ReName skips an unchanged name.
    connect(mNameEdit, &QLineEdit::editingFinished, this, &WspVariableProperties::ReName);
    // activated comes only from the user's choice, not from setCurrentIndex in Update.
    connect(mTypeBox, qOverload<int>(&QComboBox::activated), this, &WspVariableProperties::ReType);
}

// Same order as the flags list in Update: persistent, file, visual, plant, supervisor.
QList<MokCheckBox*> WspVariableProperties::Boxes() const
{
    return {mPersistentBox, mFileBox, mVisualBox, mPlantBox, mSupervisorBox};
}

void WspVariableProperties::Connect(const QString& variable)
{
    mName = variable;
    // An empty name unfixes the widget, so it follows the selection again.
    mFixed = !variable.isEmpty();
    Update();
}

void WspVariableProperties::FollowSelection()
{
    // Runs first in Update and Commit. A fixed name is kept even after its variable is gone; At
    // then yields null and the form shows kNoItem.
    if (!mFixed && mPool)
        mName = mPool->SelectedName();
}

void WspVariableProperties::Update()
{
    FollowSelection();
    WspVariable* variable = mPool ? mPool->At(mName) : nullptr;
    if (variable) {
        // Setting the text anew would clear the field's undo: after a rename, Ctrl+Z in the
        // field and Return rename back.
        if (mNameEdit->text() != variable->Name())
            mNameEdit->setText(variable->Name());
        mNameEdit->setReadOnly(false);
        mNameEdit->setEnabled(true);
        // findText gives -1 for a type missing from the box, and index -1 leaves no item shown.
        mTypeBox->setCurrentIndex(mTypeBox->findText(variable->OrvaneType(), Qt::MatchExactly | Qt::MatchCaseSensitive));
        mTypeBox->setEnabled(true);
        mPersistentBox->setCheckState(StateOf(variable->Persistent()));
        mFileBox->setCheckState(StateOf(variable->HasFile()));
        mVisualBox->setCheckState(StateOf(variable->Visual()));
        mSupervisorBox->setCheckState(StateOf(variable->Supervisor()));
        mPlantBox->setCheckState(StateOf(variable->Plant()));
        // Elementary variables keep persistent, file and visual disabled; plant and supervisor are
        // always editable.
        const bool structured = !variable->Elementary();
        mPersistentBox->setEnabled(structured);
        mFileBox->setEnabled(structured);
        mVisualBox->setEnabled(structured);
        mSupervisorBox->setEnabled(true);
        mPlantBox->setEnabled(true);
        mFileBox->setEnabled(!mPool->FileDir().isEmpty());
        return;
    }
    // No single variable: every box is disabled and partial, which the selection loop below reads
    // as not yet seen.
    mNameEdit->setText(kNoItem);
    mNameEdit->setReadOnly(true);
    mNameEdit->setEnabled(false);
    mTypeBox->setEnabled(false);
    for (MokCheckBox* box : Boxes()) {
        box->setEnabled(false);
        box->setCheckState(Qt::PartiallyChecked);
    }
    // A fixed widget, or one without a pool, stops at the blank form.
    if (mFixed || !mPool)
        return;
    // A disabled box has met no variable yet: the first found one enables it with its own flag,
    // and each later one turns it partial where it differs. Persistent flags true, false, true
    // give checked, then partial, then partial again.
    for (const QString& name : mPool->SelectedNames()) {
        WspVariable* selected = mPool->At(name);
        if (!selected)
            continue;
        // Set only when a name resolves; if none does, the field keeps kNoItem and the boxes stay
        // disabled.
        mNameEdit->setText("< selection >");
        const QList<bool> flags{selected->Persistent(), selected->HasFile(), selected->Visual(),
                                selected->Plant(), selected->Supervisor()};
        const QList<MokCheckBox*> boxes = Boxes();
        for (int i = 0; i < boxes.size(); ++i) {
            MokCheckBox* box = boxes[i];
            if (!box->isEnabled()) {
                box->setEnabled(true);
                box->setCheckState(StateOf(flags[i]));
            } else if (box->checkState() != StateOf(flags[i])) {
                box->setCheckState(Qt::PartiallyChecked);
            }
        }
    }
    // The file box is never editable over a selection.
    mFileBox->setEnabled(false);
}

void WspVariableProperties::Commit()
{
    // The sender tells which box was clicked; a call without a box sender does nothing.
    auto* box = qobject_cast<MokCheckBox*>(sender());
    if (!box || !mPool)
        return;
    FollowSelection();
    // Anything but Checked, the partial state too, counts as off for a single variable.
    const bool on = box->checkState() == Qt::Checked;
    auto apply = [this, box, on](WspVariable* variable) {
        if (box == mPersistentBox)
            variable->UserPersistent(on);
        else if (box == mFileBox)
            variable->UserFile(on);
        else if (box == mVisualBox)
            variable->Visual(on);
        else if (box == mPlantBox)
            variable->Plant(on);
        else if (box == mSupervisorBox)
            variable->Supervisor(on);
    };
    if (WspVariable* variable = mPool->At(mName)) {
        apply(variable);
        return;
    }
    if (mFixed)
        return;
    // A click that lands on the partial state changes no variable; the Update below puts the
    // common states back.
    if (box->checkState() != Qt::PartiallyChecked)
        for (const QString& name : mPool->SelectedNames())
            if (WspVariable* selected = mPool->At(name))
                apply(selected);
    Update();
}

void WspVariableProperties::ReName()
{
    // Acts only when called from a signal.
    if (!sender() || !mPool)
        return;
    const QString name = mNameEdit->text();
    // Focus loss without an edit also ends up here, and the name then still equals mName.
    if (name == mName)
        return;
    // On success the selection moves to the new name, so FollowSelection keeps the widget on the
    // renamed variable; a refused name goes to the name entry instead.
    if (mPool->Rename(mName, name))
        mPool->Select(name);
    else
        mNameEntry->Refuse(name);
}

void WspVariableProperties::ReType()
{
    // Acts only when called from a signal.
    if (!sender() || !mPool)
        return;
    WspVariable* variable = mPool->At(mName);
    const QString type = mTypeBox->currentText();
    // activated also comes when the user picks the type the variable already has; nothing changes
    // then.
    if (!variable || type == variable->OrvaneType())
        return;
    // When the user cancels, Update sets the box back to the variable's own type.
    if (MayRetype(variable, type))
        mPool->UserRetype(mName, type);
    else
        Update();
}
