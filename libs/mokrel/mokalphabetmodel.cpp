/*
 * Edits an alphabet held as an orvane::NameSet and shows it in a table. Every change runs as a
 * lambda passed to MokModel's Edit, and CheckNewName throws inside that lambda to refuse a name
 * before anything is inserted. The view fills a MokElementTable with one row per event (its name
 * and flags) and turns the table's text, flag, paste and delete requests into model edits. Text
 * and flag requests arrive queued, and DoFlush delivers any that are still pending. UpdateTable
 * rebuilds every row from the set each time the model reports a change.
 */
#include "mokalphabetmodel.h"

#include "mokelementtable.h"
#include "mokeventflags.h"
#include "mokstyle.h"

#include "orvane/base/exception.h"
#include "orvane/sets/nameset.h"

#include <QAction>
#include <QCoreApplication>
#include <QVBoxLayout>

namespace {

// A reference dynamic_cast throws std::bad_cast when the object is not a NameSet; every read and
// edit of the alphabet goes through here.
orvane::NameSet& Set(orvane::Type& object)
{
    return dynamic_cast<orvane::NameSet&>(object);
}

// Rejects a name that MokStyle does not accept as a symbol, or one the set already holds, with the
// name quoted in the message.
void CheckNewName(const orvane::NameSet& set, const QString& name)
{
    if (!MokStyle::ValidSymbol(name))
        throw orvane::Exception("MokAlphabetModel", "\"" + MokStyle::StrFromQStr(name) + "\" is no valid event name", 2);
    if (set.Exists(MokStyle::StrFromQStr(name)))
        throw orvane::Exception("MokAlphabetModel", "event \"" + MokStyle::StrFromQStr(name) + "\" exists already", 2);
}

} // namespace

MokAlphabetModel::MokAlphabetModel(const QString& type, QObject* parent) : MokModel(type, parent) {}

MokView* MokAlphabetModel::NewView(QWidget* parent)
{
    auto* view = new MokAlphabetView(parent);
    view->Model(this);
    return view;
}

const orvane::NameSet& MokAlphabetModel::Alphabet() const
{
    return Set(*OrvaneObject());
}

bool MokAlphabetModel::AddEvent(const QString& name)
{
    return Edit(tr("Add Event"), [&name](orvane::Type& object) {
        CheckNewName(Set(object), name);
        Set(object).Insert(MokStyle::StrFromQStr(name));
    });
}

// Each name is trimmed and made unique against the set as it grows, so pasting "a" twice yields
// two distinct names; flags.value(i) gives an empty vector when flags is shorter than names.
bool MokAlphabetModel::PasteEvents(const QStringList& names, const QList<QVector<bool>>& flags)
{
    return Edit(tr("Paste"), [&](orvane::Type& object) {
        orvane::NameSet& set = Set(object);
        for (int i = 0; i < names.size(); ++i) {
            const QString fresh = MokStyle::UniqueSymbol(
                names[i].trimmed(), [&set](const QString& n) { return set.Exists(MokStyle::StrFromQStr(n)); });
            CheckNewName(set, fresh);
            const MokElement::Idx ev = set.Insert(MokStyle::StrFromQStr(fresh));
            // Flags are written only when the set's events carry them; otherwise they are dropped.
            if (MokEventFlags::Carried(set.Attribute()))
                MokEventFlags::SetAll(set.Attributep(ev), flags.value(i));
        }
    });
}

bool MokAlphabetModel::DeleteEvents(const QList<MokElement::Idx>& events)
{
    // An empty selection counts as success and makes no edit at all.
    if (events.isEmpty())
        return true;
    return Edit(tr("Delete Events"), [&events](orvane::Type& object) {
        for (MokElement::Idx ev : events)
            Set(object).Erase(ev);
    });
}

MokElement::Idx MokAlphabetModel::RenameEvent(MokElement::Idx event, const QString& name)
{
    // Renaming to the current name returns the same index without an edit.
    if (MokStyle::QStrFromStr(Alphabet().SymbolicName(event)) == name)
        return event;
    // Stays 0 when the edit is refused, which callers read as refusal.
    MokElement::Idx renamed = 0;
    Edit(tr("Rename Event"), [&](orvane::Type& object) {
        orvane::NameSet& set = Set(object);
        CheckNewName(set, name);
        // The attribute is copied before Erase removes it, then given to the event inserted under
        // the new index.
        std::unique_ptr<orvane::Type> attribute(set.Attribute(event).Copy());
        set.Erase(event);
        renamed = set.Insert(MokStyle::StrFromQStr(name));
        set.Attribute(renamed, *attribute);
    }, false);
    return renamed;
}

bool MokAlphabetModel::EventFlag(MokElement::Idx event, int flag, bool on)
{
    return Edit(tr("Change Event Flag"), [&](orvane::Type& object) {
        MokEventFlags::Set(Set(object).Attributep(event), flag, on);
    }, false);
}

bool MokAlphabetModel::EventFlags() const
{
    return MokEventFlags::Carried(Alphabet().Attribute());
}

QString MokAlphabetModel::FreeEventName() const
{
    // Counts up until a name is free: with ev_1 and ev_2 taken, the result is ev_3.
    for (int n = 1;; ++n) {
        QString name = QStringLiteral("ev_%1").arg(n);
        if (!Alphabet().Exists(MokStyle::StrFromQStr(name)))
            return name;
    }
}

MokAlphabetView::MokAlphabetView(QWidget* parent)
    : MokView(parent), mpTable(new MokElementTable({tr("Event")}, MokEventFlags::Titles(), this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(mpTable);
    mpTable->EditableColumns({0});
    mpTable->FlagColumnsVisible(false);
    auto* add = new QAction(tr("&Add Event"), this);
    auto* del = new QAction(tr("&Delete Events"), this);
    del->setShortcut(QKeySequence::Delete);
    del->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(del);
    // Insert in the table adds an event, as in the tables of the generator editor.
    add->setShortcut(Qt::Key_Insert);
    add->setShortcutContext(Qt::WidgetShortcut);
    mpTable->addAction(add);
    connect(add, &QAction::triggered, this, &MokAlphabetView::UserAddEvent);
    connect(del, &QAction::triggered, this, &MokAlphabetView::UserDeleteEvents);
    mEditActions << add << del;
    // Queued, so the rename runs after the table has finished its edit; DoFlush forces delivery.
    connect(mpTable, &MokElementTable::TextRequest, this, [this](const MokElement& elem, int, const QString& text) {
        if (!AlphabetModel())
            return;
        // A renamed event is a new one, with a row of its own.
        mpTable->KeepCurrent(elem, [&] {
            const MokElement::Idx renamed = AlphabetModel()->RenameEvent(elem.Event(), text);
            // On refusal the rows are rebuilt so the cell shows the old name again.
            if (!renamed)
                UpdateTable();
            return renamed ? MokElement::FromEvent(renamed) : MokElement();
        });
    }, Qt::QueuedConnection);
    connect(mpTable, &MokElementTable::FlagRequest, this, [this](const MokElement& elem, int flag, bool on) {
        // A refused flag change rebuilds the table so the checkbox shows the stored value again.
        if (AlphabetModel() && !AlphabetModel()->EventFlag(elem.Event(), flag, on))
            UpdateTable();
    }, Qt::QueuedConnection);
    connect(mpTable, &MokElementTable::PasteRequest, this, [this](const QVector<MokElementTable::Row>& rows) {
        QStringList names;
        QList<QVector<bool>> flags;
        for (const MokElementTable::Row& row : rows) {
            names << row.mTexts.value(0);
            flags << row.mFlags;
        }
        if (AlphabetModel())
            AlphabetModel()->PasteEvents(names, flags);
    });
    connect(mpTable, &MokElementTable::DeleteRequest, this, &MokAlphabetView::UserDeleteEvents);
    connect(mpTable, &MokElementTable::ErrorMessage, this, &MokAlphabetView::ReportError);
    connect(mpTable, &MokElementTable::ElementClicked, this, [this](const MokElement& elem) {
        if (Model())
            emit Model()->MouseClick(elem);
    });
    connect(mpTable, &MokElementTable::ElementDoubleClicked, this, [this](const MokElement& elem) {
        if (Model())
            emit Model()->MouseDoubleClick(elem);
    });
    DoModel();
}

QSize MokAlphabetView::sizeHint() const
{
    return MokView::sizeHint().expandedTo(QSize(360, 420));
}

void MokAlphabetView::UserAddEvent()
{
    MokAlphabetModel* model = AlphabetModel();
    if (!model)
        return;
    QString name = model->FreeEventName();
    if (!model->AddEvent(name))
        return;
    // The row is found through the index of the new name, and the cell opens for editing so the
    // user can type a real name at once.
    int row = mpTable->RowOf(MokElement::FromEvent(MokElement::Idx(model->Alphabet().Index(MokStyle::StrFromQStr(name)))));
    mpTable->setCurrentIndex(mpTable->model()->index(row, 0));
    mpTable->edit(mpTable->currentIndex());
}

void MokAlphabetView::UserDeleteEvents()
{
    if (!AlphabetModel())
        return;
    QList<MokElement::Idx> events;
    for (const MokElement& elem : mpTable->SelectedElements())
        events << elem.Event();
    AlphabetModel()->DeleteEvents(events);
}

void MokAlphabetView::DoModel()
{
    // The view is disabled while it has no model.
    setEnabled(Model());
    if (Model()) {
        connect(Model(), &MokModel::NotifyObjectChanged, this, &MokAlphabetView::UpdateTable);
        connect(Model(), &MokModel::NotifyHighliteChanged, this, &MokAlphabetView::UpdateHighlites);
    }
    // Runs without a model too, which leaves the table empty.
    UpdateTable();
}

void MokAlphabetView::DoFlush()
{
    // The editor is committed first so that its text request is already posted when
    // sendPostedEvents delivers it.
    mpTable->CommitEditor();
    // The table's requests are queued: answer them now.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

MokAlphabetModel* MokAlphabetView::AlphabetModel() const
{
    return qobject_cast<MokAlphabetModel*>(Model());
}

void MokAlphabetView::UpdateTable()
{
    QVector<MokElementTable::Row> rows;
    if (MokAlphabetModel* model = AlphabetModel()) {
        const orvane::NameSet& set = model->Alphabet();
        for (auto it = set.Begin(); it != set.End(); ++it)
            rows.append({MokElement::FromEvent(*it), {MokStyle::QStrFromStr(set.SymbolicName(*it))},
                         MokEventFlags::Flags(set.Attribute(*it))});
        // The flag columns, hidden in the constructor, appear only when the set's events carry
        // flags.
        mpTable->FlagColumnsVisible(model->EventFlags());
    }
    mpTable->Rows(rows);
    UpdateHighlites();
}

void MokAlphabetView::UpdateHighlites()
{
    // Without a model the empty set clears all highlights.
    mpTable->Highlite(Model() ? Model()->Highlites() : QSet<MokElement>());
}
