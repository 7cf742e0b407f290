/*
 * Shows a generator model in three tabbed tables beside a graph view and turns the tables' edit,
 * flag, paste and delete requests into calls on the model. Edit and flag requests arrive queued; a
 * refused request is answered by UpdateAll, which refills the tables from the model and so takes
 * back what the user typed. UpdateAll is also the slot for the model's change notice: it builds
 * each table's rows through RowsInOrder, which reuses unchanged rows, and hands the graph view a
 * function that builds the graph. DoFlush commits open editors and runs the queued requests at
 * once, which hideEvent relies on.
 */
#include "mokgeneratorview.h"

#include "mokelementtable.h"
#include "mokeventflags.h"
#include "mokgeneratormodel.h"
#include "mokgraphscene.h"
#include "mokgraphview.h"

#include "orvane/gen/vgenerator.h"

#include <QAction>
#include <QHash>
#include <QHideEvent>
#include <QCoreApplication>
#include <QPointer>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

using Row = MokElementTable::Row;

// Builds the rows of a table in the order it shows them, taking each row it shows
// unchanged as it is: unchanged rows then share their data, cost no memory and compare at
// once.
class RowsInOrder {
public:
    // Keeps a reference to the table's current rows; they must stay in place until the new rows
    // are handed to the table, which UpdateAll does only after all three are built.
    RowsInOrder(const MokElementTable* table, int size) : mShown(table->Rows()) { mRows.reserve(size); }

    // Elements must be added in ascending order, the order of the shown rows, for the one forward
    // walk to find matches.
    void Add(const MokElement& elem, std::initializer_list<QString> texts, const QVector<bool>& flags = {})
    {
        // Shown rows for elements no longer present are passed over: with shown events 1, 2, 4,
        // adding 2 skips 1.
        while (mNext < mShown.size() && mShown[mNext].mElement < elem)
            ++mNext;
        // A shown row is reused only when its element, texts and flags all match; any difference
        // makes a fresh row.
        if (mNext < mShown.size() && mShown[mNext].mElement == elem && Same(mShown[mNext], texts, flags))
            mRows.append(mShown[mNext++]);
        else
            mRows.append({elem, QStringList(texts), flags});
    }
    const QVector<Row>& Rows() const { return mRows; }

private:
    // The four-iterator std::equal also compares lengths, so a row with an extra text never counts
    // as the same.
    static bool Same(const Row& row, std::initializer_list<QString> texts, const QVector<bool>& flags)
    {
        return row.mFlags == flags && std::equal(texts.begin(), texts.end(), row.mTexts.cbegin(), row.mTexts.cend());
    }

    const QVector<Row>& mShown;
    int mNext = 0;
    QVector<Row> mRows;
};

} // namespace

// The tables are children of the tab widget and the graph of the splitter, so the widgets own
// them.
MokGeneratorView::MokGeneratorView(QWidget* parent)
    : MokView(parent), mpSplitter(new QSplitter(Qt::Horizontal, this)), mpTabs(new QTabWidget(mpSplitter)),
      mpEvents(new MokElementTable({tr("Event")}, MokEventFlags::Titles(), mpTabs)),
      mpStates(new MokElementTable({tr("State")}, {tr("Initial"), tr("Marked")}, mpTabs)),
      mpTrans(new MokElementTable({tr("From"), tr("Event"), tr("To")}, {}, mpTabs)),
      mpGraph(new MokGraphView(mpSplitter))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(mpSplitter);
    mpTabs->addTab(mpEvents, tr("Events"));
    mpTabs->addTab(mpStates, tr("States"));
    mpTabs->addTab(mpTrans, tr("Transitions"));
    mpSplitter->addWidget(mpTabs);
    mpSplitter->addWidget(mpGraph);
    // The graph is what a user looks at most: it gets the larger part.
    mpSplitter->setStretchFactor(0, 0);
    mpSplitter->setStretchFactor(1, 1);
    mpSplitter->setSizes({360, 840});
    // Only the name column of events and states is typed in; flags are changed through their own
    // columns.
    mpEvents->EditableColumns({0});
    mpStates->EditableColumns({0});
    mpTrans->EditableColumns({0, 1, 2});
    // A transition is typed as a whole: its parts alone may name another transition.
    mpTrans->RowEdits(true);
    // Transitions name states also by index, which the symbol check would refuse.
    mpTrans->setItemDelegate(new QStyledItemDelegate(mpTrans));

    // Each action is kept in mEditActions, so all editing actions are known together.
    auto action = [this](const QString& text, void (MokGeneratorView::*slot)()) {
        auto* a = new QAction(text, this);
        connect(a, &QAction::triggered, this, slot);
        mEditActions << a;
        return a;
    };
    QAction* addState = action(tr("Add &State"), &MokGeneratorView::UserAddState);
    QAction* addEvent = action(tr("Add &Event"), &MokGeneratorView::UserAddEvent);
    QAction* addTrans = action(tr("Add Tra&nsition"), &MokGeneratorView::UserAddTransition);
    QAction* del = action(tr("&Delete Selection"), &MokGeneratorView::UserDelete);
    // The Delete key works in any table, since the action sits on the tab widget with a shortcut
    // context that covers its children.
    del->setShortcut(QKeySequence::Delete);
    del->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    mpTabs->addAction(del);
    // Insert in a table adds an element of its kind, and its context menu offers the same.
    const QPair<MokElementTable*, QAction*> adds[] = {{mpEvents, addEvent}, {mpStates, addState}, {mpTrans, addTrans}};
    for (const auto& add : adds) {
        // All three add actions share the Insert key; the widget context makes only the focused
        // table's action respond, which keeps the key unambiguous.
        add.second->setShortcut(Qt::Key_Insert);
        add.second->setShortcutContext(Qt::WidgetShortcut);
        add.first->addActions({add.second, del});
        add.first->setContextMenuPolicy(Qt::ActionsContextMenu);
    }
    // Zoom actions come from the graph view and count as view actions, not edit actions.
    mViewActions = mpGraph->ZoomActions();

    // Queued: the table is being edited while it asks, and answering fills it anew.
    connect(mpEvents, &MokElementTable::TextRequest, this, [this](const MokElement& elem, int, const QString& text) {
        // A renamed event is a new one, with a row of its own.
        mpEvents->KeepCurrent(elem, [&] {
            // On refusal the index is 0: the tables are refilled to show the old name, and no
            // element is kept current.
            const MokElement::Idx renamed = GeneratorModel()->RenameEvent(elem.Event(), text);
            if (!renamed)
                UpdateAll();
            return renamed ? MokElement::FromEvent(renamed) : MokElement();
        });
    }, Qt::QueuedConnection);
    // A refused flag change refills the table, so the checkbox shows the flag the model still has.
    connect(mpEvents, &MokElementTable::FlagRequest, this, [this](const MokElement& elem, int flag, bool on) {
        if (!GeneratorModel()->EventFlag(elem.Event(), flag, on))
            UpdateAll();
    }, Qt::QueuedConnection);
    connect(mpStates, &MokElementTable::TextRequest, this, [this](const MokElement& elem, int, const QString& text) {
        // Same answer to refusal as for events: the table is refilled with the state's stored
        // name.
        if (!GeneratorModel()->RenameState(elem.State(), text))
            UpdateAll();
    }, Qt::QueuedConnection);
    connect(mpStates, &MokElementTable::FlagRequest, this, [this](const MokElement& elem, int flag, bool on) {
        // Flag 0 is the Initial column and any other the Marked column, in the order the state
        // table was built with.
        bool taken = flag == 0 ? GeneratorModel()->InitialState(elem.State(), on)
                               : GeneratorModel()->MarkedState(elem.State(), on);
        if (!taken)
            UpdateAll();
    }, Qt::QueuedConnection);
    // An element that is none stands for the row entered by UserAddTransition, so it becomes a new
    // transition; any other is a change of the existing one.
    connect(mpTrans, &MokElementTable::RowRequest, this, [this](const MokElement& elem, const QStringList& texts) {
        MokGeneratorModel* model = GeneratorModel();
        if (!model)
            return;
        mpTrans->KeepCurrent(elem, [&] {
            const MokElement done = elem.IsNone() ? model->AddTransition(texts.value(0), texts.value(1), texts.value(2))
                                                  : model->ChangeTransition(elem, texts.value(0), texts.value(1),
                                                                            texts.value(2));
            if (done.IsNone())
                UpdateAll();
            return done;
        });
    }, Qt::QueuedConnection);
    const QList<QPair<MokElementTable*, int>> kinds{
        {mpEvents, MokElement::EEvent}, {mpStates, MokElement::EState}, {mpTrans, MokElement::ETrans}};
    for (const auto& kind : kinds) {
        // Pastes go straight to the model; the kind is captured per table so each table pastes its
        // own sort of element.
        connect(kind.first, &MokElementTable::PasteRequest, this, [this, kind](const QVector<Row>& rows) {
            QList<QStringList> texts;
            QList<QVector<bool>> flags;
            for (const Row& row : rows) {
                texts << row.mTexts;
                flags << row.mFlags;
            }
            if (GeneratorModel())
                GeneratorModel()->PasteRows(kind.second, texts, flags);
        });
    }
    for (MokElementTable* table : {mpEvents, mpStates, mpTrans}) {
        // Deleting from any table goes through the same model call, whatever kinds the selection
        // holds.
        connect(table, &MokElementTable::DeleteRequest, this, [this](const QList<MokElement>& elements) {
            if (GeneratorModel())
                GeneratorModel()->DeleteElements(elements);
        });
        connect(table, &MokElementTable::ErrorMessage, this, &MokGeneratorView::ReportError);
        connect(table, &MokElementTable::ElementClicked, this, &MokGeneratorView::Click);
        connect(table, &MokElementTable::ElementDoubleClicked, this, &MokGeneratorView::DoubleClick);
    }
    // Clicks in the graph are passed on in the same way as clicks in the tables.
    connect(mpGraph->Scene(), &MokGraphScene::MouseClick, this, &MokGeneratorView::Click);
    connect(mpGraph->Scene(), &MokGraphScene::MouseDoubleClick, this, &MokGeneratorView::DoubleClick);
    connect(mpGraph, &MokGraphView::ErrorMessage, this, &MokGeneratorView::ReportError);
    // Called last, when every table and signal is in place, so the first fill reaches a complete
    // view.
    DoModel();
}

QSize MokGeneratorView::sizeHint() const
{
    // Grows the base hint to at least 900 by 600 and never shrinks it.
    return MokView::sizeHint().expandedTo(QSize(900, 600));
}

QVariant MokGeneratorView::ViewState() const
{
    // The current tab and the graph's zoom, in that order; the setter reads them back by position.
    return QVariantList{mpTabs->currentIndex(), mpGraph->Zoom()};
}

void MokGeneratorView::ViewState(const QVariant& state)
{
    const QVariantList parts = state.toList();
    // Anything but the two saved parts is ignored and leaves the view as it is.
    if (parts.size() != 2)
        return;
    mpTabs->setCurrentIndex(parts[0].toInt());
    mpGraph->Zoom(parts[1]);
}

void MokGeneratorView::UserAddState()
{
    // Without a model or on refusal the index is 0 and nothing happens; otherwise the new state's
    // name cell opens for typing.
    if (MokElement::Idx x = GeneratorModel() ? GeneratorModel()->AddState(GeneratorModel()->FreeStateName()) : 0) {
        mpTabs->setCurrentWidget(mpStates);
        StartEdit(mpStates, MokElement::FromState(x));
    }
}

void MokGeneratorView::UserAddEvent()
{
    // Same as for a state: the new event gets a free name, and its name cell opens in the Events
    // tab.
    if (MokElement::Idx ev = GeneratorModel() ? GeneratorModel()->AddEvent(GeneratorModel()->FreeEventName()) : 0) {
        mpTabs->setCurrentWidget(mpEvents);
        StartEdit(mpEvents, MokElement::FromEvent(ev));
    }
}

void MokGeneratorView::UserAddTransition()
{
    MokGeneratorModel* model = GeneratorModel();
    if (!model)
        return;
    const orvane::vGenerator& gen = model->Generator();
    // Refused before a row is entered, since a transition's From, Event and To must name
    // something.
    if (gen.Empty() || gen.AlphabetSize() == 0) {
        emit model->ErrorMessage(tr("A transition needs a state and an event: add them first."));
        return;
    }
    // A new row holds nothing but what the user types; it is added once its row is left
    // or Return is pressed.
    mpTabs->setCurrentWidget(mpTrans);
    mpTrans->setFocus();
    mpTrans->EnterRow({QString(), QString(), QString()});
}

void MokGeneratorView::UserDelete()
{
    // Deletes what is selected in the tab being shown only; selections in the other tabs stay.
    if (GeneratorModel())
        GeneratorModel()->DeleteElements(CurrentTable()->SelectedElements());
}

void MokGeneratorView::hideEvent(QHideEvent* event)
{
    // Spontaneous hides come from the window system; only hides made by the program take what is
    // being typed.
    if (!event->spontaneous())
        DoFlush();
    MokView::hideEvent(event);
}

void MokGeneratorView::DoModel()
{
    // What was being typed belongs to the model before.
    for (MokElementTable* table : {mpEvents, mpStates, mpTrans})
        table->model()->revert();
    // A view without a model is disabled, so none of its actions or editors can reach a null
    // model.
    setEnabled(Model());
    if (Model()) {
        connect(Model(), &MokModel::NotifyObjectChanged, this, &MokGeneratorView::UpdateAll);
        connect(Model(), &MokModel::NotifyHighliteChanged, this, &MokGeneratorView::UpdateHighlites);
    }
    UpdateAll();
}

void MokGeneratorView::DoFlush()
{
    // Editors are committed first, which queues their requests; sending the posted meta-call
    // events to this view then runs those queued slots at once.
    for (MokElementTable* table : {mpEvents, mpStates, mpTrans})
        table->CommitEditor();
    // The tables' requests are queued: answer them now.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

MokGeneratorModel* MokGeneratorView::GeneratorModel() const
{
    return qobject_cast<MokGeneratorModel*>(Model());
}

MokElementTable* MokGeneratorView::CurrentTable() const
{
    // The cast holds because the tab widget only ever holds the three tables added in the
    // constructor.
    return static_cast<MokElementTable*>(mpTabs->currentWidget());
}

void MokGeneratorView::UpdateAll()
{
    MokGeneratorModel* model = GeneratorModel();
    // Without a model all tables and the graph are emptied, and highlights are cleared as well.
    if (!model) {
        mpGraph->Graph(MokGraph());
        for (MokElementTable* table : {mpEvents, mpStates, mpTrans})
            table->Rows({});
        UpdateHighlites();
        return;
    }
    const orvane::vGenerator& gen = model->Generator();
    // Each name is made once and shared by the rows that show it.
    QHash<MokElement::Idx, QString> eventTexts;
    // The event table's rows are sized by the alphabet; names go into eventTexts as they are made,
    // for the transitions below.
    RowsInOrder events(mpEvents, int(gen.AlphabetSize()));
    for (auto it = gen.AlphabetBegin(); it != gen.AlphabetEnd(); ++it) {
        const QString& text = *eventTexts.insert(*it, model->EventText(*it));
        events.Add(MokElement::FromEvent(*it), {text}, MokEventFlags::Flags(gen.EventAttribute(*it)));
    }
    const QVector<bool> stateFlags[] = {{false, false}, {false, true}, {true, false}, {true, true}};
    RowsInOrder states(mpStates, int(gen.Size()));
    // The flag pair is picked from four shared vectors by 2 × initial + marked: an initial state
    // that is not marked gives 2, i.e. {true, false}.
    for (auto it = gen.StatesBegin(); it != gen.StatesEnd(); ++it)
        states.Add(MokElement::FromState(*it), {model->StateText(*it)},
                   stateFlags[2 * gen.ExistsInitState(*it) + gen.ExistsMarkedState(*it)]);
    // The states come in ascending order.
    auto stateText = [&states, model](MokElement::Idx x) {
        // A binary search in the state rows just built, valid because states come in ascending
        // order; a state not found there is named by the model directly.
        auto row = std::lower_bound(states.Rows().cbegin(), states.Rows().cend(), MokElement::FromState(x),
                                    [](const Row& r, const MokElement& elem) { return r.mElement < elem; });
        return row != states.Rows().cend() && row->mElement.State() == x ? row->mTexts.first() : model->StateText(x);
    };
    // Transitions reuse the event names made above and ask the model only for an event not in the
    // alphabet.
    auto eventText = [&eventTexts, model](MokElement::Idx ev) {
        auto text = eventTexts.constFind(ev);
        return text != eventTexts.cend() ? *text : model->EventText(ev);
    };
    RowsInOrder trans(mpTrans, int(gen.TransRelSize()));
    for (auto it = gen.TransRelBegin(); it != gen.TransRelEnd(); ++it)
        trans.Add(MokElement::FromTrans(*it), {stateText(it->X1), eventText(it->Ev), stateText(it->X2)});
    mpEvents->FlagColumnsVisible(model->EventFlags());
    QPointer<MokGeneratorModel> source(model);
    // The graph is handed a function, not a graph; through the QPointer it yields an empty graph
    // once the model is gone. State and transition counts go along with it.
    mpGraph->Graph([source] { return source ? source->Graph() : MokGraph(); }, int(gen.Size()), int(gen.TransRelSize()));
    // Rows are set only now, after every RowsInOrder has read the tables' previous rows.
    mpEvents->Rows(events.Rows());
    mpStates->Rows(states.Rows());
    mpTrans->Rows(trans.Rows());
    UpdateHighlites();
}

void MokGeneratorView::UpdateHighlites()
{
    // One set of highlighted elements goes to every table and to the graph, so all show the same
    // highlights.
    QSet<MokElement> lit = Model() ? Model()->Highlites() : QSet<MokElement>();
    for (MokElementTable* table : {mpEvents, mpStates, mpTrans})
        table->Highlite(lit);
    mpGraph->Highlite(lit);
}

void MokGeneratorView::Click(const MokElement& elem)
{
    // Clicks are not handled here but forwarded as the model's signal, so whoever listens to the
    // model learns of them.
    if (Model())
        emit Model()->MouseClick(elem);
}

void MokGeneratorView::DoubleClick(const MokElement& elem)
{
    if (Model())
        emit Model()->MouseDoubleClick(elem);
}

void MokGeneratorView::StartEdit(MokElementTable* table, const MokElement& elem)
{
    // The row exists only once the table has been refilled with the new element; if it is not
    // found, no editor opens.
    int row = table->RowOf(elem);
    if (row < 0)
        return;
    table->setCurrentIndex(table->model()->index(row, 0));
    table->edit(table->currentIndex());
}
