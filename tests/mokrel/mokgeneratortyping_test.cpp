#include "testmain.h"
#include "userdriver.h"

#include "mokrel/mokelementtable.h"
#include "mokrel/mokgeneratormodel.h"
#include "mokrel/mokgeneratorview.h"

#include "orvane/gen/system.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QTabWidget>
#include <QTest>
#include <QUndoStack>

#include <memory>

namespace {

using Idx = MokElement::Idx;

// A system of three states and two events, typed into a shown editor key by key.
class TypingInTheGeneratorEditor : public ::testing::Test {
protected:
    void SetUp() override
    {
        status.clear();
        orvane::System sys;
        sys.Name("G");
        for (const char* x : {"X0", "X1", "X2"})
            sys.InsState(x);
        sys.InsEvent("a");
        sys.InsEvent("b");
        for (const char* t : {"X0 a X1", "X0 a X2", "X1 a X2", "X2 b X0"}) {
            const QStringList parts = QString(t).split(' ');
            sys.SetTransition(parts[0].toStdString(), parts[1].toStdString(), parts[2].toStdString());
        }
        model = std::make_unique<MokGeneratorModel>("System");
        model->InsertOrvaneObject(sys.Copy());
        view.reset(qobject_cast<MokGeneratorView*>(model->NewView()));
        ASSERT_NE(view, nullptr);
        QObject::connect(model.get(), &MokModel::ErrorMessage, [this](const QString& text) { status = text; });
        QObject::connect(model.get(), &MokModel::StatusMessage, [this](const QString& text) { status = text; });
        view->show();
        QApplication::setActiveWindow(view.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    }

    const orvane::vGenerator& Gen() const { return model->Generator(); }

    // The transitions as their names, in the generator's order.
    QStringList Transitions() const
    {
        QStringList all;
        for (auto it = Gen().TransRelBegin(); it != Gen().TransRelEnd(); ++it)
            all << QString::fromStdString(Gen().StateName(it->X1) + " " + Gen().EventName(it->Ev) + " " +
                                          Gen().StateName(it->X2));
        return all;
    }

    // The current row of a table as it shows it.
    static QString CurrentRow(const MokElementTable* table)
    {
        const int row = table->currentIndex().row();
        return row < 0 ? QString() : table->Rows().value(row).mTexts.join(' ');
    }

    // Clicks the cell of a table's row that shows texts, with the focus on the table.
    void ClickCell(MokElementTable* table, const QString& texts, int column)
    {
        view->Tables()->setCurrentWidget(table);
        int row = -1;
        for (int r = 0; r < table->RowCount(); ++r)
            if (table->Rows().at(r).mTexts.join(' ') == texts)
                row = r;
        ASSERT_GE(row, 0) << texts.toStdString();
        const QRect cell = table->visualRect(table->model()->index(row, column));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
        ASSERT_EQ(table->currentIndex().row(), row);
    }

    // Insert on a table of the editor, shown and with the focus.
    void PressInsert(MokElementTable* table)
    {
        view->Tables()->setCurrentWidget(table);
        table->setFocus();
        QTest::keyClick(table, Qt::Key_Insert);
    }

    QAction* EditAction(const QString& text) const
    {
        for (QAction* action : view->EditActions())
            if (action->text() == text)
                return action;
        return nullptr;
    }

    std::unique_ptr<MokGeneratorModel> model;
    std::unique_ptr<MokGeneratorView> view;
    QString status;
};

} // namespace

// Each way of typing a transition gives exactly the typed model: a new one is added once
// it is complete, an existing one changes as a whole, and nothing else changes; a refusal
// says why and leaves the transitions as they were.
TEST_F(TypingInTheGeneratorEditor, TransitionsAreTheOnesTyped)
{
    struct Case {
        const char* name;
        const char* start; // "add", "insert", or the row and the column clicked: "X0 a X1|2"
        const char* keys;
        QStringList added;   // transitions that are new afterwards
        QStringList removed; // transitions that are gone afterwards
        const char* current; // the row current afterwards ("" not checked)
        const char* status;  // part of the status text afterwards
    };
    const Case cases[] = {
        {"in the natural order", "add", "X1<Tab>b<Tab>X0<Return>", {"X1 b X0"}, {}, "X1 b X0", ""},
        {"by the Insert key", "insert", "X1<Tab>b<Tab>X0<Return>", {"X1 b X0"}, {}, "X1 b X0", ""},
        {"backwards with Shift+Tab", "add", "<Tab><Tab>X0<Shift+Tab>b<Shift+Tab>X1<Return>", {"X1 b X0"}, {},
         "X1 b X0", ""},
        // Its From and Event are those of an existing one.
        {"through a triple that exists", "add", "X2<Tab>b<Tab>X1<Return>", {"X2 b X1"}, {}, "X2 b X1", ""},
        {"leaving the row by Tab", "add", "X1<Tab>b<Tab>X0<Tab><Esc>", {"X1 b X0"}, {}, "", ""},
        {"an existing target", "X0 a X1|2", "X0<Return>", {"X0 a X0"}, {"X0 a X1"}, "X0 a X0", ""},
        {"an existing event", "X1 a X2|1", "b<Return>", {"X1 b X2"}, {"X1 a X2"}, "X1 b X2", ""},
        // After From alone it reads X1 a X2, which exists.
        {"an existing source, then its event", "X0 a X2|0", "X1<Tab>b<Return>", {"X1 b X2"}, {"X0 a X2"},
         "X1 b X2", ""},
        {"an existing one typed as another existing one", "X0 a X1|2", "X2<Return>", {}, {}, "X0 a X1",
         "transition X0--(a)->X2 exists already"},
        {"a complete duplicate", "add", "X0<Tab>a<Tab>X1<Return>", {}, {}, "", "transition X0--(a)->X1 exists already"},
        {"an unknown state", "add", "X1<Tab>b<Tab>X9<Return>", {}, {}, "", "no state \"X9\""},
        {"abandoned by Escape", "add", "X1<Tab>b<Esc>", {}, {}, "", ""},
        {"an existing one given back by Escape", "X0 a X1|0", "X2<Tab>b<Esc>", {}, {}, "X0 a X1", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        const QStringList before = Transitions();
        MokElementTable* table = view->TransTable();
        const QString start = c.start;
        if (start == "add") {
            ASSERT_NE(EditAction("Add Tra&nsition"), nullptr);
            EditAction("Add Tra&nsition")->trigger();
        } else if (start == "insert") {
            PressInsert(table);
        } else {
            ClickCell(table, start.section('|', 0, 0), start.section('|', 1).toInt());
        }
        ASSERT_TRUE(UserDriver::Type(c.keys));
        QStringList expected = before;
        for (const QString& t : c.removed)
            expected.removeOne(t);
        expected += c.added;
        expected.sort();
        QStringList now = Transitions();
        now.sort();
        EXPECT_EQ(now.join(", ").toStdString(), expected.join(", ").toStdString());
        if (*c.current) {
            EXPECT_EQ(CurrentRow(table).toStdString(), c.current);
        }
        if (*c.status) {
            EXPECT_TRUE(status.contains(c.status)) << status.toStdString();
        } else {
            EXPECT_TRUE(status.isEmpty()) << status.toStdString();
        }
        // The table shows the generator's transitions, nothing typed and left over.
        QStringList shown;
        for (const MokElementTable::Row& row : table->Rows())
            shown << row.mTexts.join(' ');
        shown.sort();
        EXPECT_EQ(shown.join(", ").toStdString(), now.join(", ").toStdString());
        EXPECT_EQ(model->UndoStack()->count(), c.added.isEmpty() ? 0 : 1);
    }
}

// Events and states are added from the keyboard too, and a renamed event's row stays the
// one the user goes on in, wherever the rename moved it.
TEST_F(TypingInTheGeneratorEditor, EventsAndStatesAreTypedAndTheirRowsFollowThem)
{
    MokElementTable* events = view->EventTable();
    PressInsert(events);
    ASSERT_TRUE(UserDriver::Type("c<Return>"));
    EXPECT_TRUE(Gen().ExistsEvent("c"));
    EXPECT_EQ(Gen().AlphabetSize(), 3u);
    EXPECT_EQ(CurrentRow(events).toStdString(), "c");

    // Renaming the first event makes it the last; Space then flags that event, no other.
    ClickCell(events, "a", 0);
    ASSERT_TRUE(UserDriver::Type("z<Tab><Space>"));
    const auto& sys = dynamic_cast<const orvane::System&>(Gen());
    ASSERT_TRUE(Gen().ExistsEvent("z"));
    EXPECT_EQ(CurrentRow(events).toStdString(), "z");
    EXPECT_TRUE(sys.Controllable("z"));
    EXPECT_FALSE(sys.Controllable("b"));
    EXPECT_FALSE(sys.Controllable("c"));
    // The rename kept a's transitions.
    EXPECT_TRUE(Gen().ExistsTransition(Gen().StateIndex("X0"), Gen().EventIndex("z"), Gen().StateIndex("X1")));

    MokElementTable* states = view->StateTable();
    PressInsert(states);
    ASSERT_TRUE(UserDriver::Type("X3<Tab><Space>"));
    EXPECT_TRUE(Gen().ExistsState("X3"));
    EXPECT_TRUE(Gen().ExistsInitState(Gen().StateIndex("X3")));
    EXPECT_EQ(Gen().Size(), 4u);
    EXPECT_TRUE(status.isEmpty()) << status.toStdString();
}

// Each table's context menu offers adding an element of its kind under the Edit menu's
// text, and the entry starts the same typing.
TEST_F(TypingInTheGeneratorEditor, ContextMenusAddElements)
{
    const struct {
        MokElementTable* table;
        const char* entry;
        const char* keys;
    } menus[] = {
        {view->TransTable(), "Add Tra&nsition", "X1<Tab>b<Tab>X0<Return>"},
        {view->StateTable(), "Add &State", "X3<Return>"},
        {view->EventTable(), "Add &Event", "c<Return>"},
    };
    for (const auto& menu : menus) {
        SCOPED_TRACE(menu.entry);
        ASSERT_NE(EditAction(menu.entry), nullptr);
        view->Tables()->setCurrentWidget(menu.table);
        const QPoint at = menu.table->visualRect(menu.table->model()->index(0, 0)).center();
        QTest::mouseClick(menu.table->viewport(), Qt::LeftButton, {}, at);
        QStringList shown;
        ASSERT_TRUE(UserDriver::ChooseFromContextMenu(menu.table->viewport(), at, menu.entry, &shown));
        EXPECT_TRUE(shown.contains(QString(menu.entry).remove('&'))) << shown.join(", ").toStdString();
        EXPECT_TRUE(shown.contains("Delete Selection")) << shown.join(", ").toStdString();
        ASSERT_TRUE(UserDriver::Type(menu.keys));
    }
    EXPECT_TRUE(Gen().ExistsTransition(Gen().StateIndex("X1"), Gen().EventIndex("b"), Gen().StateIndex("X0")));
    EXPECT_TRUE(Gen().ExistsState("X3"));
    EXPECT_TRUE(Gen().ExistsEvent("c"));
    EXPECT_EQ(Gen().TransRelSize(), 5u);
}

// A status text tells of the last edit only: a refusal's reason goes with the next edit,
// an undo included.
TEST_F(TypingInTheGeneratorEditor, AStatusTextGoesWithTheNextEdit)
{
    for (const char* next : {"add", "undo"}) {
        SCOPED_TRACE(next);
        SetUp();
        EditAction("Add Tra&nsition")->trigger();
        ASSERT_TRUE(UserDriver::Type("X1<Tab>b<Tab>X1<Return>"));
        EditAction("Add Tra&nsition")->trigger();
        ASSERT_TRUE(UserDriver::Type("X0<Tab>a<Tab>X1<Return>"));
        EXPECT_TRUE(status.startsWith("transition X0--(a)->X1 exists already")) << status.toStdString();
        if (QString(next) == "add") {
            EditAction("Add Tra&nsition")->trigger();
            ASSERT_TRUE(UserDriver::Type("X2<Tab>a<Tab>X2<Return>"));
            EXPECT_EQ(Gen().TransRelSize(), 6u);
        } else {
            ASSERT_TRUE(UserDriver::Type("<Ctrl+Z>"));
            EXPECT_EQ(Gen().TransRelSize(), 4u);
        }
        EXPECT_TRUE(status.isEmpty()) << status.toStdString();
    }
}

// A new transition row starts empty and takes nothing but what was typed: a row with an
// empty cell, ended by Return or by leaving it, adds nothing and names the missing cell.
TEST_F(TypingInTheGeneratorEditor, ARowWithAnEmptyCellAddsNothingAndNamesIt)
{
    struct Case {
        const char* name;
        const char* start; // "add", "insert", or the row and the column clicked: "X0 a X1|2"
        const char* keys;
        const char* leaveTo; // a row clicked afterwards ("" none)
        const char* missing; // the cell named
    };
    const Case cases[] = {
        {"From alone and Return", "insert", "X1<Return>", "", "\"Event\" is empty"},
        {"From and Event and Return", "add", "X1<Tab>b<Return>", "", "\"To\" is empty"},
        {"Event and To and Return", "insert", "<Tab>b<Tab>X0<Return>", "", "\"From\" is empty"},
        {"left by a click on another row", "add", "X1<Tab>b", "X2 b X0", "\"To\" is empty"},
        {"nothing typed and Return", "insert", "<Return>", "", "\"From\" is empty"},
        {"an existing one's cell emptied", "X0 a X1|1", "<F2><Ctrl+A><Backspace><Return>", "", "\"Event\" is empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        const QStringList before = Transitions();
        MokElementTable* table = view->TransTable();
        const QString start = c.start;
        if (start == "add" || start == "insert") {
            if (start == "add")
                EditAction("Add Tra&nsition")->trigger();
            else
                PressInsert(table);
            // The new row shows no guess of what the user might type.
            EXPECT_EQ(CurrentRow(table).trimmed().toStdString(), "");
            EXPECT_EQ(table->RowCount(), before.size() + 1);
        } else {
            ClickCell(table, start.section('|', 0, 0), start.section('|', 1).toInt());
        }
        ASSERT_TRUE(UserDriver::Type(c.keys));
        if (*c.leaveTo)
            ClickCell(table, c.leaveTo, 0);
        EXPECT_TRUE(UserDriver::WaitFor([&] { return status.contains(c.missing); }, 2000)) << status.toStdString();
        EXPECT_EQ(Transitions(), before);
        EXPECT_EQ(model->UndoStack()->count(), 0);
        QStringList shown;
        for (const MokElementTable::Row& row : table->Rows())
            shown << row.mTexts.join(' ');
        QStringList now = Transitions();
        shown.sort();
        now.sort();
        EXPECT_EQ(shown, now);
    }
}
