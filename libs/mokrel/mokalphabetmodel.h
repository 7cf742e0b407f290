#pragma once

#include "mokmodel.h"
#include "mokview.h"

class MokElementTable;

namespace orvane {
class NameSet;
}

// The model of an alphabet ("Alphabet", an event set). Its editor lists the events; the
// flag columns show when the set's events carry controllable, observable and forcible
// flags.
class MokAlphabetModel : public MokModel {
    Q_OBJECT
public:
    explicit MokAlphabetModel(const QString& type = QStringLiteral("Alphabet"), QObject* parent = nullptr);

    MokView* NewView(QWidget* parent = nullptr) override;

    const orvane::NameSet& Alphabet() const;
    // The edits of the editor, each one undoable step; false when refused (the reason goes
    // out as error message).
    bool AddEvent(const QString& name);
    bool DeleteEvents(const QList<MokElement::Idx>& events);
    // The renamed event is a new one; result: its index, 0 when refused.
    MokElement::Idx RenameEvent(MokElement::Idx event, const QString& name);
    bool EventFlag(MokElement::Idx event, int flag, bool on);
    // Pasted names as new events, a taken name numbered anew; flags, one list a name (as
    // MokEventFlags gives them, empty for none), are set where the set's events carry them.
    bool PasteEvents(const QStringList& names, const QList<QVector<bool>>& flags = {});
    // Whether the set's events carry flags.
    bool EventFlags() const;
    // A name not yet in the alphabet, for a new event.
    QString FreeEventName() const;
};

class MokAlphabetView : public MokView {
    Q_OBJECT
public:
    explicit MokAlphabetView(QWidget* parent = nullptr);

    MokElementTable* Table() const { return mpTable; }
    // Room for a screen of events with their flags.
    QSize sizeHint() const override;

public slots:
    void UserAddEvent();
    void UserDeleteEvents();

protected:
    void DoModel() override;
    void DoFlush() override;

private:
    MokAlphabetModel* AlphabetModel() const;
    void UpdateTable();
    void UpdateHighlites();

    MokElementTable* mpTable;
};
