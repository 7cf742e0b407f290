#pragma once

#include "mokgraphlayout.h"
#include "mokmodel.h"

namespace orvane {
class vGenerator;
}

// The model of a generator ("Generator") or a system ("System", whose events carry the
// controllable, observable and forcible flags). Each edit is one undoable step; a refused
// edit (an invalid or taken name, an unknown state or event) changes nothing and sends
// its reason as error message.
class MokGeneratorModel : public MokModel {
    Q_OBJECT
public:
    explicit MokGeneratorModel(const QString& type = QStringLiteral("Generator"), QObject* parent = nullptr);

    MokView* NewView(QWidget* parent = nullptr) override;

    const orvane::vGenerator& Generator() const;
    // Whether the events carry flags.
    bool EventFlags() const;
    // The drawing of the generator for its graph view.
    MokGraph Graph() const;

    // A state is referred to by its name or, without one, by its index in decimal.
    QString StateText(MokElement::Idx state) const;
    QString EventText(MokElement::Idx event) const;

    // Results: the new element's index, 0 when refused.
    MokElement::Idx AddState(const QString& name = QString());
    MokElement::Idx AddEvent(const QString& name);
    // Results: the transition, none when refused.
    MokElement AddTransition(const QString& x1, const QString& event, const QString& x2);
    bool DeleteElements(const QList<MokElement>& elements);
    // An empty name takes the state's name away.
    bool RenameState(MokElement::Idx state, const QString& name);
    // The renamed event is a new one; result: its index, 0 when refused.
    MokElement::Idx RenameEvent(MokElement::Idx event, const QString& name);
    bool InitialState(MokElement::Idx state, bool on);
    bool MarkedState(MokElement::Idx state, bool on);
    bool EventFlag(MokElement::Idx event, int flag, bool on);
    // Replaces a transition by the one of the texts, in one step.
    MokElement ChangeTransition(const MokElement& trans, const QString& x1, const QString& event, const QString& x2);
    // Rows of a table pasted as new elements of the kind (MokElement::EType), in one step:
    // states and events by name, a taken name numbered anew; transitions as from, event, to.
    // Flags, one list a row as the tables show them (empty for none), go with the states
    // (initial, marked) and with the events where the generator's events carry flags.
    bool PasteRows(int kind, const QList<QStringList>& rows, const QList<QVector<bool>>& flags = {});

    QString FreeStateName() const;
    QString FreeEventName() const;
};
