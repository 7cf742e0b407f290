/*
 * Exercises WspVariableProperties, WspVariableView, the pool browser and item windows on a fixture
 * pool. Add appends a variable of a given type and names it. SelectOnly replaces the pool's
 * selection, and the editor follows that selection unless Connect has fixed it to one name. Boxes
 * gathers the five flag check boxes so that checks can run over all of them. ScriptedPrompt
 * answers the questions that a type change asks.
 */
#include "scriptedprompt.h"
#include "variablefixture.h"

#include "workspace/wspitemwindow.h"
#include "workspace/wsppoolview.h"
#include "workspace/wspvariablepoolbrowser.h"
#include "workspace/wspvariableproperties.h"
#include "workspace/wspvariableview.h"

#include "mokrel/mokcheckbox.h"
#include "mokrel/mokgeneratorview.h"
#include "mokrel/mokgraphview.h"
#include "mokrel/mokmodel.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QTabWidget>
#include <QWheelEvent>

class WspVariablePropertiesTest : public VariableTest {
protected:
    WspVariable* Add(const QString& name, const QString& type)
    {
        WspVariable* variable = mPool.At(mPool.InsertType(mPool.Size(), type));
        variable->Name(name);
        return variable;
    }

    void SelectOnly(const QStringList& names)
    {
        // The selection is cleared first, so an empty list leaves nothing selected. Each name is
        // then selected by its row in column 0.
        mPool.SelectionModel()->clearSelection();
        for (const QString& name : names)
            mPool.SelectionModel()->select(mPool.index(mPool.Index(name), 0), QItemSelectionModel::Select);
    }

    static QList<MokCheckBox*> Boxes(const WspVariableProperties& editor)
    {
        return {editor.PersistentBox(), editor.FileBox(), editor.VisualBox(), editor.PlantBox(),
                editor.SupervisorBox()};
    }

    WspVariablePool mPool;
};

// With nothing selected, every control is disabled and every box shows the partial state rather
// than guessing a value.
TEST_F(WspVariablePropertiesTest, NothingSelected)
{
    WspVariableProperties editor(&mPool);
    EXPECT_EQ(editor.NameEdit()->text(), "< no item >");
    EXPECT_FALSE(editor.NameEdit()->isEnabled());
    EXPECT_FALSE(editor.TypeBox()->isEnabled());
    for (MokCheckBox* box : Boxes(editor)) {
        EXPECT_FALSE(box->isEnabled()) << box->text().toStdString();
        EXPECT_EQ(box->checkState(), Qt::PartiallyChecked) << box->text().toStdString();
    }
    // The type box offers the user types and the elementary ones, sorted.
    QStringList types;
    for (int i = 0; i < editor.TypeBox()->count(); ++i)
        types << editor.TypeBox()->itemText(i);
    EXPECT_EQ(types, (QStringList{"Alphabet", "Boolean", "Generator", "Integer", "String", "System"}));
}

// b is made non-persistent, so the Persistent box is partial while Visual is checked for both.
// File stays disabled for a multiple selection even after FileDir is set. A click on a partial box
// sets the flag on every selected variable.
TEST_F(WspVariablePropertiesTest, SeveralSelectedShowTheCommonState)
{
    WspVariable* a = Add("a", "Generator");
    WspVariable* b = Add("b", "Generator");
    b->Persistent(false);
    mPool.FileDir("/p");
    WspVariableProperties editor(&mPool);
    SelectOnly({"a", "b"});
    EXPECT_EQ(editor.NameEdit()->text(), "< selection >");
    EXPECT_TRUE(editor.PersistentBox()->isEnabled());
    EXPECT_EQ(editor.PersistentBox()->checkState(), Qt::PartiallyChecked);
    EXPECT_EQ(editor.VisualBox()->checkState(), Qt::Checked);
    EXPECT_FALSE(editor.FileBox()->isEnabled());
    editor.PersistentBox()->click();
    EXPECT_TRUE(a->Persistent());
    EXPECT_TRUE(b->Persistent());
    editor.PlantBox()->click();
    EXPECT_TRUE(a->Plant());
    EXPECT_TRUE(b->Plant());
}

// For one Integer, Persistent and Visual are disabled while Plant and Supervisor are enabled. File
// becomes enabled only after FileDir is set and Update refreshes the editor.
TEST_F(WspVariablePropertiesTest, OneVariable)
{
    WspVariable* n = Add("n", "Integer");
    WspVariable* s = Add("s", "String");
    WspVariableProperties editor(&mPool);
    SelectOnly({"n"});
    EXPECT_EQ(editor.NameEdit()->text(), "n");
    EXPECT_EQ(editor.TypeBox()->currentText(), "Integer");
    EXPECT_FALSE(editor.PersistentBox()->isEnabled());
    EXPECT_FALSE(editor.FileBox()->isEnabled());
    EXPECT_FALSE(editor.VisualBox()->isEnabled());
    EXPECT_TRUE(editor.PlantBox()->isEnabled());
    EXPECT_TRUE(editor.SupervisorBox()->isEnabled());
    mPool.FileDir("/p");
    editor.Update();
    EXPECT_TRUE(editor.FileBox()->isEnabled());
    editor.SupervisorBox()->click();
    EXPECT_TRUE(n->Supervisor());

    // A name in use is not taken.
    editor.NameEdit()->setText("s");
    emit editor.NameEdit()->editingFinished();
    EXPECT_EQ(n->Name(), "n");
    EXPECT_EQ(s->Name(), "s");
    editor.NameEdit()->setText("k");
    emit editor.NameEdit()->editingFinished();
    EXPECT_EQ(n->Name(), "k");
    EXPECT_EQ(mPool.SelectedName(), "k");

    SelectOnly({"s"});
    // Retyping goes through the activated signal. Setting the text alone is only what the user
    // sees.
    editor.TypeBox()->setCurrentText("Integer");
    emit editor.TypeBox()->activated(editor.TypeBox()->currentIndex());
    EXPECT_EQ(s->OrvaneType(), "Integer");

    // A type missing from the box leaves no entry current (index -1).
    Add("odd", "NoSuchType");
    SelectOnly({"odd"});
    EXPECT_EQ(editor.TypeBox()->currentIndex(), -1);
}

// Connect fixes the editor to "G", so clearing the selection does not change it. After G is
// renamed, Update finds no "G" and shows no item.
TEST_F(WspVariablePropertiesTest, FixedEditorLosesARenamedVariable)
{
    WspVariable* g = Add("G", "Generator");
    WspVariableProperties editor(&mPool);
    editor.Connect("G");
    EXPECT_EQ(editor.NameEdit()->text(), "G");
    SelectOnly({});
    EXPECT_EQ(editor.NameEdit()->text(), "G");
    editor.VisualBox()->click();
    EXPECT_FALSE(g->Visual());
    mPool.Rename("G", "H");
    editor.Update();
    EXPECT_EQ(editor.NameEdit()->text(), "< no item >");
}

// SetItem takes the Generator g but not the Integer n. A later call with n keeps g. The file
// action texts include the item's name and follow a rename. A non-visual variable gives no actions
// at all.
TEST_F(WspVariablePropertiesTest, VariableViewActions)
{
    WspVariable* g = Add("G", "Generator");
    WspVariable* n = Add("n", "Integer");
    WspVariable* plain = Add("P", "Generator");
    plain->Visual(false);
    WspVariableView view(&mPool);
    view.SetItem(n);
    EXPECT_EQ(view.Item(), nullptr);
    view.SetItem(g);
    EXPECT_EQ(view.Item(), g);
    const QList<QAction*> file = view.FileActions();
    ASSERT_GE(file.size(), 2);
    EXPECT_EQ(file[0]->text(), "&Load G from file ...");
    EXPECT_EQ(file[1]->text(), "Save G &to file ...");
    EXPECT_GE(view.EditActions().size(), 6);
    mPool.Rename("G", "K");
    EXPECT_EQ(view.FileActions()[0]->text(), "&Load K from file ...");
    view.SetItem(n);
    EXPECT_EQ(view.Item(), g);

    WspVariableView plainView(&mPool);
    plainView.SetItem(plain);
    EXPECT_TRUE(plainView.FileActions().isEmpty());
    EXPECT_TRUE(plainView.EditActions().isEmpty());
    EXPECT_TRUE(plainView.ViewActions().isEmpty());
}

// ActiveItem with an unknown name reads back as an empty string, and UserInsert adds one variable.
TEST_F(WspVariablePropertiesTest, Browser)
{
    Add("a", "Generator");
    Add("b", "Integer");
    WspVariablePoolBrowser browser(&mPool);
    EXPECT_EQ(browser.PoolView()->Pool(), &mPool);
    browser.ActiveItem("b");
    EXPECT_EQ(browser.ActiveItem(), "b");
    EXPECT_EQ(browser.Properties()->NameEdit()->text(), "b");
    browser.ActiveItem("nobody");
    EXPECT_EQ(browser.ActiveItem(), "");
    const int size = mPool.Size();
    browser.UserInsert();
    EXPECT_EQ(mPool.Size(), size + 1);
}

// A type change that would drop a value asks first; an empty value changes without a
// question. A stray wheel turn over the box changes nothing.
TEST_F(WspVariablePropertiesTest, TypeChangeOfAValueAsksFirst)
{
    ScriptedPrompt prompt;
    WspVariable* g = Add("G", "Generator");
    WspVariable* e = Add("E", "Generator");
    g->OrvaneObject(NewGenerator());
    g->Commit();
    WspVariableProperties editor(&mPool);
    auto retype = [&](const QString& type) {
        editor.TypeBox()->setCurrentText(type);
        emit editor.TypeBox()->activated(editor.TypeBox()->currentIndex());
    };
    SelectOnly({"G"});
    prompt.mAnswers << "Cancel";
    retype("Integer");
    ASSERT_EQ(prompt.mMessages.size(), 1);
    EXPECT_EQ(prompt.mMessages.first().mText, "Change the type of \"G\" from Generator to Integer?");
    EXPECT_EQ(g->OrvaneType(), "Generator");
    EXPECT_EQ(editor.TypeBox()->currentText(), "Generator");
    prompt.mAnswers << "Change Type";
    retype("Integer");
    EXPECT_EQ(g->OrvaneType(), "Integer");

    SelectOnly({"E"});
    retype("System");
    EXPECT_EQ(e->OrvaneType(), "System");
    EXPECT_EQ(prompt.mMessages.size(), 2);

    const int before = editor.TypeBox()->currentIndex();
    // One wheel notch downward (-120) over the type box must leave its current index where it was.
    QWheelEvent wheel(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(editor.TypeBox(), &wheel);
    EXPECT_EQ(editor.TypeBox()->currentIndex(), before);
}

// The editor follows the selection through renames and insertions, and a refused rename
// says why and shows the name again.
TEST_F(WspVariablePropertiesTest, FollowsTheSelectionAndSaysWhyARenameIsRefused)
{
    Add("Conveyor", "Generator");
    Add("Machine", "Generator");
    QStringList messages;
    QObject::connect(&mPool, &WspPool::ErrorMessage, [&](const QString& text) { messages << text; });
    WspVariableProperties editor(&mPool);
    SelectOnly({"Machine"});
    editor.NameEdit()->setText("Conveyor");
    emit editor.NameEdit()->editingFinished();
    EXPECT_EQ(messages, QStringList{"a variable \"Conveyor\" exists already"});
    EXPECT_EQ(editor.NameEdit()->text(), "Machine");

    // A rename in the table, not through the editor.
    mPool.Rename("Machine", "Press");
    EXPECT_EQ(editor.NameEdit()->text(), "Press");
    EXPECT_TRUE(editor.NameEdit()->isEnabled());
    // Inserting at row 0 shifts Press down one row, yet the selection and the editor stay on
    // Press.
    mPool.InsertType(0, "Generator");
    EXPECT_EQ(mPool.SelectedName(), "Press");
    EXPECT_EQ(editor.NameEdit()->text(), "Press");
}

// Flags that keep the model keep the open editor; a type change builds a new one, which
// opens at the old one's tab and zoom.
TEST_F(WspVariablePropertiesTest, ARebuiltEditorKeepsItsTabAndZoom)
{
    WspVariable* g = Add("G", "Generator");
    g->OrvaneObject(NewGenerator());
    g->Commit();
    auto* window = new WspItemWindow(g);
    window->show();
    auto editor = [window] { return qobject_cast<MokGeneratorView*>(window->View()->MainWidget()); };
    ASSERT_NE(editor(), nullptr);
    editor()->Tables()->setCurrentIndex(2);
    editor()->GraphView()->ZoomIn();
    editor()->GraphView()->ZoomIn();
    const qreal scale = editor()->GraphView()->transform().m11();
    // The QPointer becomes null if the old view is deleted, so the later comparison never uses a
    // dangling pointer.
    QPointer<MokGeneratorView> before = editor();

    g->Plant(true);
    g->Supervisor(true);
    QApplication::processEvents();
    EXPECT_EQ(editor(), before.data());

    g->OrvaneType("System");
    QApplication::processEvents();
    ASSERT_NE(editor(), nullptr);
    EXPECT_NE(editor(), before.data());
    EXPECT_EQ(editor()->Tables()->currentIndex(), 2);
    EXPECT_DOUBLE_EQ(editor()->GraphView()->transform().m11(), scale);
    delete window;
}
