/*
 * Turns edits of a generator's states, events and transitions into steps run through Edit, each a
 * function that works on the model's orvane object cast to a vGenerator. The helpers in the
 * unnamed namespace check names, read states and events from typed text and leave a step by
 * throwing an orvane::Exception through Refuse. The add and rename functions assign their result
 * only after the last check, so a refused step returns the initial 0 or empty element. Reads go
 * through Generator() and the text functions, whose strings are the ones the lookups accept back.
 */
#include "mokgeneratormodel.h"

#include "mokeventflags.h"
#include "mokgeneratorview.h"
#include "mokstyle.h"

#include "orvane/base/exception.h"
#include "orvane/gen/vgenerator.h"

#include <QSet>

namespace {

using Idx = MokElement::Idx;

// A dynamic_cast to a reference throws std::bad_cast when the object is not a vGenerator, so every
// edit and read below assumes the model holds a generator.
orvane::vGenerator& Gen(orvane::Type& object)
{
    return dynamic_cast<orvane::vGenerator&>(object);
}

[[noreturn]] void Refuse(const std::string& text)
{
    // Every refusal leaves the running step by this exception, so whatever the step changed before
    // the throw is left to Edit to take back.
    throw orvane::Exception("MokGeneratorModel", text, 2);
}

void CheckSymbol(const QString& name, const char* what)
{
    // Used for new and renamed names only; lookups of existing names skip it, since a state is
    // also reached by its number.
    if (!MokStyle::ValidSymbol(name))
        Refuse("\"" + MokStyle::StrFromQStr(name) + "\" is no valid " + what + " name");
}

// A name wins over a number: "s1" is looked up by name; "3" is first tried as a name and, when no
// state bears it, read as index 3, refused unless that state exists. Index 0 from the lookup means
// no such name.
Idx StateOf(const orvane::vGenerator& gen, const QString& text)
{
    if (Idx x = gen.StateIndex(MokStyle::StrFromQStr(text)))
        return x;
    bool number = false;
    Idx x = text.toUInt(&number);
    if (!number || !gen.ExistsState(x))
        Refuse("no state \"" + MokStyle::StrFromQStr(text) + "\"");
    return x;
}

// Events have no numeric form: only a known name passes, and index 0 counts as unknown.
Idx EventOf(const orvane::vGenerator& gen, const QString& text)
{
    Idx ev = gen.EventIndex(MokStyle::StrFromQStr(text));
    if (!ev || !gen.ExistsEvent(ev))
        Refuse("no event \"" + MokStyle::StrFromQStr(text) + "\"");
    return ev;
}

orvane::Transition TransitionOf(const orvane::vGenerator& gen, const QString& x1, const QString& event,
                                const QString& x2)
{
    // A transition is only what was typed: a part left out is not guessed.
    const std::pair<const QString&, const char*> parts[] = {{x1, "From"}, {event, "Event"}, {x2, "To"}};
    // Checked before any lookup, so an empty part gets this message instead of "no state" or "no
    // event".
    for (const auto& part : parts)
        if (part.first.trimmed().isEmpty())
            Refuse(std::string("\"") + part.second + "\" is empty: a transition needs From, Event and To");
    return orvane::Transition(StateOf(gen, x1), EventOf(gen, event), StateOf(gen, x2));
}

// Refusing a duplicate keeps an edit that would change nothing from becoming an undo step.
void InsertTransition(orvane::vGenerator& gen, const orvane::Transition& t)
{
    if (gen.ExistsTransition(t))
        Refuse("transition " + gen.TStr(t) + " exists already");
    gen.SetTransition(t);
}

} // namespace

MokGeneratorModel::MokGeneratorModel(const QString& type, QObject* parent) : MokModel(type, parent) {}

// The view is bound to this model before it is returned, so it fills its tables from the start.
MokView* MokGeneratorModel::NewView(QWidget* parent)
{
    auto* view = new MokGeneratorView(parent);
    view->Model(this);
    return view;
}

const orvane::vGenerator& MokGeneratorModel::Generator() const
{
    return Gen(*OrvaneObject());
}

// True when the alphabet itself carries flags or, in a non-empty alphabet, its first event does;
// the first event stands for all of them.
bool MokGeneratorModel::EventFlags() const
{
    const orvane::vGenerator& gen = Generator();
    return MokEventFlags::Carried(gen.Alphabet().Attribute()) ||
           (gen.AlphabetSize() > 0 && MokEventFlags::Carried(gen.EventAttribute(*gen.AlphabetBegin())));
}

// Builds nodes in state order and edges whose ends are node positions, not state indices, through
// the position table.
MokGraph MokGeneratorModel::Graph() const
{
    const orvane::vGenerator& gen = Generator();
    MokGraph graph;
    QHash<Idx, int> position;
    graph.mNodes.reserve(int(gen.Size()));
    for (auto it = gen.StatesBegin(); it != gen.StatesEnd(); ++it) {
        // Maps each state index to its node's position, e.g. states 2, 5, 9 get positions 0, 1, 2,
        // so an edge from 5 to 9 becomes 1 to 2.
        position.insert(*it, graph.mNodes.size());
        graph.mNodes.append({*it, StateText(*it), gen.ExistsInitState(*it), gen.ExistsMarkedState(*it)});
    }
    QSet<Idx> uncontrollable;
    for (auto it = gen.AlphabetBegin(); it != gen.AlphabetEnd(); ++it) {
        const QVector<bool> flags = MokEventFlags::Flags(gen.EventAttribute(*it));
        // The first flag counts as controllable: flags {false, true, true} mark the event
        // uncontrollable, while an event with no flags, as in a plain generator, is never marked.
        if (!flags.isEmpty() && !flags.first())
            uncontrollable.insert(*it);
    }
    graph.mEdges.reserve(int(gen.TransRelSize()));
    // Each transition becomes one edge; its label is the event's name, looked up per edge.
    for (auto it = gen.TransRelBegin(); it != gen.TransRelEnd(); ++it)
        graph.mEdges.append({position.value(it->X1), position.value(it->X2), it->Ev, EventText(it->Ev),
                             uncontrollable.contains(it->Ev)});
    return graph;
}

QString MokGeneratorModel::StateText(Idx state) const
{
    return MokStyle::QStrFromStr(Generator().SStr(state));
}

QString MokGeneratorModel::EventText(Idx event) const
{
    return MokStyle::QStrFromStr(Generator().EventName(event));
}

// An empty name adds an unnamed state without the symbol check; a named one must be valid and
// free.
Idx MokGeneratorModel::AddState(const QString& name)
{
    Idx x = 0;
    Edit(tr("Add State"), [&](orvane::Type& object) {
        orvane::vGenerator& gen = Gen(object);
        if (name.isEmpty()) {
            x = gen.InsState();
            return;
        }
        CheckSymbol(name, "state");
        if (gen.ExistsState(MokStyle::StrFromQStr(name)))
            Refuse("state \"" + MokStyle::StrFromQStr(name) + "\" exists already");
        x = gen.InsState(MokStyle::StrFromQStr(name));
    });
    return x;
}

// The name is checked and must be free; on refusal the returned index stays 0.
Idx MokGeneratorModel::AddEvent(const QString& name)
{
    Idx ev = 0;
    Edit(tr("Add Event"), [&](orvane::Type& object) {
        orvane::vGenerator& gen = Gen(object);
        CheckSymbol(name, "event");
        if (gen.ExistsEvent(MokStyle::StrFromQStr(name)))
            Refuse("event \"" + MokStyle::StrFromQStr(name) + "\" exists already");
        ev = gen.InsEvent(MokStyle::StrFromQStr(name));
    });
    return ev;
}

MokElement MokGeneratorModel::AddTransition(const QString& x1, const QString& event, const QString& x2)
{
    MokElement added;
    Edit(tr("Add Transition"), [&](orvane::Type& object) {
        orvane::vGenerator& gen = Gen(object);
        const orvane::Transition t = TransitionOf(gen, x1, event, x2);
        InsertTransition(gen, t);
        added = MokElement::FromTrans(t);
    });
    return added;
}

// An empty list succeeds without running Edit, so no empty undo step is recorded.
bool MokGeneratorModel::DeleteElements(const QList<MokElement>& elements)
{
    if (elements.isEmpty())
        return true;
    return Edit(tr("Delete"), [&](orvane::Type& object) {
        orvane::vGenerator& gen = Gen(object);
        for (const MokElement& elem : elements) {
            // States, events and transitions may be mixed in one list; all of them go in the one
            // step.
            if (elem.Type() == MokElement::EState)
                gen.DelState(elem.State());
            else if (elem.Type() == MokElement::EEvent)
                gen.DelEvent(elem.Event());
            else if (elem.Type() == MokElement::ETrans)
                gen.ClrTransition(elem.X1(), elem.Event(), elem.X2());
        }
    });
}

// Typing the shown text again succeeds without an edit step; an empty name passes without the
// symbol check.
bool MokGeneratorModel::RenameState(Idx state, const QString& name)
{
    if (name == StateText(state))
        return true;
    return Edit(tr("Rename State"), [&](orvane::Type& object) {
        if (!name.isEmpty())
            CheckSymbol(name, "state");
        Gen(object).StateName(state, MokStyle::StrFromQStr(name));
    }, false);
}

// Unchanged text returns the event's own index without a step; otherwise the result is the new
// event's index.
Idx MokGeneratorModel::RenameEvent(Idx event, const QString& name)
{
    if (name == EventText(event))
        return event;
    Idx renamed = 0;
    Edit(tr("Rename Event"), [&](orvane::Type& object) {
        orvane::vGenerator& gen = Gen(object);
        CheckSymbol(name, "event");
        if (gen.ExistsEvent(MokStyle::StrFromQStr(name)))
            Refuse("event \"" + MokStyle::StrFromQStr(name) + "\" exists already");
        // The new event takes over the old one's flags and transitions.
        std::unique_ptr<orvane::Type> attribute(gen.EventAttribute(event).Copy());
        QVector<orvane::Transition> moved;
        for (auto it = gen.TransRelBegin(); it != gen.TransRelEnd(); ++it)
            if (it->Ev == event)
                moved << *it;
        // The new event gets the copied attribute and each copied transition with itself in place
        // of the old event, e.g. 1 -a-> 2 becomes 1 -b-> 2.
        renamed = gen.InsEvent(MokStyle::StrFromQStr(name));
        gen.EventAttribute(renamed, *attribute);
        for (const orvane::Transition& t : moved)
            gen.SetTransition(t.X1, renamed, t.X2);
        // Deleted last, after everything that belonged to it has been moved to the new event.
        gen.DelEvent(event);
    }, false);
    return renamed;
}

bool MokGeneratorModel::InitialState(Idx state, bool on)
{
    // The step's title names the direction, so the undo entry reads as set or clear.
    return Edit(on ? tr("Set Initial") : tr("Clear Initial"), [&](orvane::Type& object) {
        on ? Gen(object).SetInitState(state) : Gen(object).ClrInitState(state);
    });
}

bool MokGeneratorModel::MarkedState(Idx state, bool on)
{
    return Edit(on ? tr("Set Marked") : tr("Clear Marked"), [&](orvane::Type& object) {
        on ? Gen(object).SetMarkedState(state) : Gen(object).ClrMarkedState(state);
    });
}

// The flag number goes to MokEventFlags unchanged, in the order of the event table's flag columns.
bool MokGeneratorModel::EventFlag(Idx event, int flag, bool on)
{
    return Edit(tr("Change Event Flag"), [&](orvane::Type& object) {
        MokEventFlags::Set(Gen(object).EventAttributep(event), flag, on);
    }, false);
}

// Returns the new transition, the unchanged one when the texts name it again, or none when
// refused.
MokElement MokGeneratorModel::ChangeTransition(const MokElement& trans, const QString& x1, const QString& event,
                                               const QString& x2)
{
    MokElement changed = trans;
    const bool taken = Edit(tr("Change Transition"), [&](orvane::Type& object) {
        orvane::vGenerator& gen = Gen(object);
        const orvane::Transition t(trans.X1(), trans.Event(), trans.X2());
        const orvane::Transition typed = TransitionOf(gen, x1, event, x2);
        // Typing the same transition again ends the step without clearing and re-adding it.
        if (typed == t)
            return;
        // Cleared before the insert; if the typed transition exists already, the insert refuses
        // the step.
        gen.ClrTransition(t);
        InsertTransition(gen, typed);
        changed = MokElement::FromTrans(typed);
    });
    return taken ? changed : MokElement();
}

bool MokGeneratorModel::PasteRows(int kind, const QList<QStringList>& rows, const QList<QVector<bool>>& flags)
{
    // Read before the step, from the generator as it was, so pasted events get flags only in a
    // system.
    const bool eventFlags = EventFlags();
    // A name that is taken pastes under a free one: the user is told which.
    QStringList renamed;
    const bool pasted = Edit(tr("Paste"), [&](orvane::Type& object) {
        // The list starts empty each time the step's function runs, so it names only what this run
        // pasted.
        renamed.clear();
        orvane::vGenerator& gen = Gen(object);
        for (int r = 0; r < rows.size(); ++r) {
            const QStringList& row = rows[r];
            const QVector<bool> rowFlags = flags.value(r);
            const QString first = row.value(0).trimmed();
            if (kind == MokElement::ETrans) {
                // A transition row needs exactly three cells; any other count refuses the whole
                // paste.
                if (row.size() != 3)
                    Refuse("a transition is pasted as from, event and to, not as \"" +
                           MokStyle::StrFromQStr(row.join(' ')) + "\"");
                InsertTransition(gen, TransitionOf(gen, first, row.at(1).trimmed(), row.at(2).trimmed()));
                continue;
            }
            const bool state = kind == MokElement::EState;
            CheckSymbol(first, state ? "state" : "event");
            // A taken name is replaced by a free one from UniqueSymbol, checked against the same
            // kind only.
            const QString name = MokStyle::UniqueSymbol(first, [&](const QString& n) {
                return state ? gen.ExistsState(MokStyle::StrFromQStr(n)) : gen.ExistsEvent(MokStyle::StrFromQStr(n));
            });
            if (name != first)
                renamed << tr("\"%1\" as \"%2\"").arg(first, name);
            if (state) {
                const Idx x = gen.InsState(MokStyle::StrFromQStr(name));
                // Missing flags read as false: a row with flags {true} becomes initial but not
                // marked, and a row with none becomes neither.
                if (rowFlags.value(0))
                    gen.SetInitState(x);
                if (rowFlags.value(1))
                    gen.SetMarkedState(x);
            } else {
                const Idx ev = gen.InsEvent(MokStyle::StrFromQStr(name));
                // Event flags are set from the whole row at once, and only when the events carry
                // flags.
                if (eventFlags)
                    MokEventFlags::SetAll(gen.EventAttributep(ev), rowFlags);
            }
        }
    });
    // The message is sent only after a successful paste that had to rename something, e.g. "a" as
    // "a_1" if that is what UniqueSymbol made.
    if (pasted && !renamed.isEmpty())
        emit StatusMessage(tr("Pasted under a new name, since the name was taken: %1").arg(renamed.join(", ")));
    return pasted;
}

// Counts up from 1 and returns the first name not taken: with s1 and s2 present the result is s3.
QString MokGeneratorModel::FreeStateName() const
{
    for (int n = 1;; ++n) {
        QString name = QStringLiteral("s%1").arg(n);
        if (!Generator().ExistsState(MokStyle::StrFromQStr(name)))
            return name;
    }
}

QString MokGeneratorModel::FreeEventName() const
{
    for (int n = 1;; ++n) {
        // Same scheme as for states, e.g. ev_1 taken gives ev_2.
        QString name = QStringLiteral("ev_%1").arg(n);
        if (!Generator().ExistsEvent(MokStyle::StrFromQStr(name)))
            return name;
    }
}
