#include "testmain.h"
#include "userdriver.h"

#include "mokrel/mokalphabetmodel.h"
#include "mokrel/mokelementtable.h"
#include "mokrel/mokgeneratormodel.h"
#include "mokrel/mokgeneratorview.h"

#include "orvane/gen/system.h"
#include "orvane/sets/nameset.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTabWidget>
#include <QTest>

#include <memory>

namespace {

// An editor of a system in a shown window of its own.
struct SystemEditor {
    SystemEditor(const char* name, const QStringList& states, const QStringList& events, const QString& type = "System")
    {
        orvane::System sys;
        sys.Name(name);
        for (const QString& x : states)
            sys.InsState(x.toStdString());
        for (const QString& ev : events)
            sys.InsEvent(ev.toStdString());
        model = std::make_unique<MokGeneratorModel>(type);
        model->InsertOrvaneObject(sys.Copy());
        view.reset(qobject_cast<MokGeneratorView*>(model->NewView()));
        QObject::connect(model.get(), &MokModel::ErrorMessage, [this](const QString& text) { errors << text; });
        view->show();
    }
    orvane::System& Sys() { return const_cast<orvane::System&>(dynamic_cast<const orvane::System&>(model->Generator())); }

    std::unique_ptr<MokGeneratorModel> model;
    std::unique_ptr<MokGeneratorView> view;
    QStringList errors;
};

bool Activate(QWidget* window)
{
    QApplication::setActiveWindow(window);
    return QTest::qWaitForWindowActive(window);
}

// Clicks the rows of a shown table that show the names, the first alone and the others
// with Ctrl, as a user selects them.
void SelectRows(MokElementTable* table, const QStringList& names)
{
    table->setFocus();
    for (int i = 0; i < names.size(); ++i) {
        int row = -1;
        for (int r = 0; r < table->RowCount(); ++r)
            if (table->Rows().at(r).mTexts.value(0) == names[i])
                row = r;
        ASSERT_GE(row, 0) << names[i].toStdString();
        const QRect cell = table->visualRect(table->model()->index(row, 0));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, i == 0 ? Qt::NoModifier : Qt::ControlModifier,
                          cell.center());
    }
    ASSERT_EQ(table->SelectedElements().size(), names.size());
}

void PressKey(MokElementTable* table, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::ControlModifier)
{
    table->setFocus();
    QTest::keyClick(table, key, modifiers);
}

// The three flags of an event, as "CO-" (controllable, observable, not forcible).
std::string EventFlags(orvane::System& sys, const char* ev)
{
    if (!sys.ExistsEvent(ev))
        return "missing";
    const orvane::Idx idx = sys.EventIndex(ev);
    return std::string(sys.Controllable(idx) ? "C" : "-") + (sys.Observable(idx) ? "O" : "-") +
           (sys.Forcible(idx) ? "F" : "-");
}

// Whether the state is initial and marked, as "IM".
std::string StateFlags(const orvane::vGenerator& gen, const char* x)
{
    if (!gen.ExistsState(x))
        return "missing";
    const orvane::Idx idx = gen.StateIndex(x);
    return std::string(gen.ExistsInitState(idx) ? "I" : "-") + (gen.ExistsMarkedState(idx) ? "M" : "-");
}

} // namespace

// Rows copied with Ctrl+C keep their flags when pasted with Ctrl+V, in the same editor and
// in another one; the clipboard's plain text holds only the names, and flags pass only
// into a table whose columns they are.
TEST(MokElementTableClipboard, CopiedRowsKeepTheirFlags)
{
    SystemEditor g("G", {"X0", "X1", "X2"}, {"a", "b"});
    orvane::System& sys = g.Sys();
    sys.SetInitState("X0");
    sys.SetMarkedState("X2");
    const orvane::Idx a = sys.EventIndex("a");
    const orvane::Idx b = sys.EventIndex("b");
    sys.SetControllable(a);
    sys.SetObservable(a);
    sys.ClrForcible(a);
    sys.ClrControllable(b);
    sys.ClrObservable(b);
    sys.SetForcible(b);
    g.model->InsertOrvaneObject(sys.Copy());
    ASSERT_EQ(EventFlags(g.Sys(), "a"), "CO-");
    ASSERT_EQ(EventFlags(g.Sys(), "b"), "--F");
    SystemEditor h("H", {"Y0"}, {"z"});
    g.view->move(0, 0);
    h.view->move(600, 0);

    ASSERT_TRUE(Activate(g.view.get()));
    SelectRows(g.view->EventTable(), {"a", "b"});
    PressKey(g.view->EventTable(), Qt::Key_C);
    EXPECT_EQ(QApplication::clipboard()->text(), "a\nb");
    // Into the same table: numbered anew, with the flags of the rows copied.
    PressKey(g.view->EventTable(), Qt::Key_V);
    EXPECT_EQ(EventFlags(g.Sys(), "a_1"), "CO-");
    EXPECT_EQ(EventFlags(g.Sys(), "b_1"), "--F");

    // Into another window's events, and its states, whose flags are others.
    ASSERT_TRUE(Activate(h.view.get()));
    h.view->Tables()->setCurrentWidget(h.view->EventTable());
    PressKey(h.view->EventTable(), Qt::Key_V);
    EXPECT_EQ(EventFlags(h.Sys(), "a"), "CO-");
    EXPECT_EQ(EventFlags(h.Sys(), "b"), "--F");
    h.view->Tables()->setCurrentWidget(h.view->StateTable());
    PressKey(h.view->StateTable(), Qt::Key_V);
    EXPECT_EQ(StateFlags(h.model->Generator(), "a"), "--");
    EXPECT_EQ(StateFlags(h.model->Generator(), "b"), "--");

    ASSERT_TRUE(Activate(g.view.get()));
    g.view->Tables()->setCurrentWidget(g.view->StateTable());
    SelectRows(g.view->StateTable(), {"X0", "X2"});
    PressKey(g.view->StateTable(), Qt::Key_X);
    EXPECT_FALSE(g.model->Generator().ExistsState("X0"));
    EXPECT_EQ(QApplication::clipboard()->text(), "X0\nX2");
    ASSERT_TRUE(Activate(h.view.get()));
    PressKey(h.view->StateTable(), Qt::Key_V);
    EXPECT_EQ(StateFlags(h.model->Generator(), "X0"), "I-");
    EXPECT_EQ(StateFlags(h.model->Generator(), "X2"), "-M");
    EXPECT_EQ(h.model->Generator().Size(), 5u);

    // Text from elsewhere pastes as names.
    QApplication::clipboard()->setText("Y1\nY2");
    PressKey(h.view->StateTable(), Qt::Key_V);
    EXPECT_EQ(StateFlags(h.model->Generator(), "Y1"), "--");
    EXPECT_EQ(StateFlags(h.model->Generator(), "Y2"), "--");
    EXPECT_TRUE(g.errors.isEmpty()) << g.errors.join('\n').toStdString();
    EXPECT_TRUE(h.errors.isEmpty()) << h.errors.join('\n').toStdString();
}

// Insert in the alphabet editor's table adds an event and opens it for its name.
TEST(MokAlphabetView, InsertAddsAnEvent)
{
    MokAlphabetModel model;
    model.AddEvent("a");
    std::unique_ptr<MokView> view(model.NewView());
    auto* table = qobject_cast<MokAlphabetView*>(view.get())->Table();
    view->show();
    ASSERT_TRUE(Activate(view.get()));
    table->setFocus();
    ASSERT_TRUE(UserDriver::Type("<Ins>go<Return>"));
    EXPECT_TRUE(model.Alphabet().Exists("go"));
    EXPECT_EQ(model.Alphabet().Size(), 2u);
    EXPECT_EQ(table->Rows().value(table->currentIndex().row()).mTexts.value(0), "go");
}

// A renamed event becomes a new one, whose row may lie elsewhere: it is the current and
// selected row, in sight, and a double-click on it renames it again.
TEST(MokElementTableRename, TheRenamedRowStaysCurrentSelectedAndInSight)
{
    QStringList events;
    for (int i = 0; i < 60; ++i)
        events << QString("e%1").arg(i, 2, 10, QChar('0'));
    MokAlphabetModel alphabet;
    for (const QString& ev : events)
        alphabet.AddEvent(ev);
    SystemEditor g("G", {"X0"}, events);
    struct Editor {
        const char* name;
        QWidget* window;
        MokElementTable* table;
        std::function<bool(const char*)> exists;
    };
    std::unique_ptr<MokView> alphabetView(alphabet.NewView());
    const Editor editors[] = {
        {"alphabet", alphabetView.get(), qobject_cast<MokAlphabetView*>(alphabetView.get())->Table(),
         [&](const char* ev) { return alphabet.Alphabet().Exists(ev); }},
        {"generator", g.view.get(), g.view->EventTable(),
         [&](const char* ev) { return g.model->Generator().ExistsEvent(ev); }},
    };
    for (const Editor& e : editors) {
        SCOPED_TRACE(e.name);
        e.window->resize(600, 240);
        e.window->show();
        ASSERT_TRUE(Activate(e.window));
        MokElementTable* table = e.table;
        auto rename = [&](int row, const QString& name) {
            const QRect cell = table->visualRect(table->model()->index(row, 0));
            ASSERT_TRUE(table->viewport()->rect().contains(cell.center()));
            // Through the window, which makes a double click of two clicks as for a user.
            QTest::mouseDClick(e.window->windowHandle(), Qt::LeftButton, {},
                               table->viewport()->mapTo(e.window, cell.center()));
            ASSERT_TRUE(UserDriver::WaitFor([&] { return table->indexWidget(table->currentIndex()) != nullptr; }));
            ASSERT_TRUE(UserDriver::Type("<Ctrl+A>" + name + "<Return>"));
        };
        rename(3, "renamed");
        ASSERT_TRUE(UserDriver::WaitFor([&] { return e.exists("renamed"); }));
        EXPECT_FALSE(e.exists("e03"));
        const int row = table->currentIndex().row();
        EXPECT_EQ(table->Rows().value(row).mTexts.value(0), "renamed");
        ASSERT_EQ(table->selectionModel()->selectedRows().size(), 1);
        EXPECT_EQ(table->selectionModel()->selectedRows().first().row(), row);
        EXPECT_TRUE(table->viewport()->rect().intersects(table->visualRect(table->currentIndex())));
        rename(row, "again");
        ASSERT_TRUE(UserDriver::WaitFor([&] { return e.exists("again"); }));
        EXPECT_FALSE(e.exists("renamed"));
        EXPECT_EQ(table->RowCount(), 60);
        EXPECT_EQ(table->Rows().value(table->currentIndex().row()).mTexts.value(0), "again");
        e.window->hide();
    }
}
