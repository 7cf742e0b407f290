#include "variablefixture.h"

#include "workspace/wsppoolview.h"
#include "workspace/wspvariablepoolbrowser.h"
#include "workspace/wspvariableproperties.h"
#include "workspace/wspvariableview.h"

#include "mokrel/mokcheckbox.h"
#include "mokrel/mokmodel.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>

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
    editor.TypeBox()->setCurrentText("Integer");
    emit editor.TypeBox()->activated(editor.TypeBox()->currentIndex());
    EXPECT_EQ(s->OrvaneType(), "Integer");

    Add("odd", "NoSuchType");
    SelectOnly({"odd"});
    EXPECT_EQ(editor.TypeBox()->currentIndex(), -1);
}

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
    EXPECT_EQ(file[0]->text(), "Load G from file ...");
    EXPECT_EQ(file[1]->text(), "Save G to file ...");
    EXPECT_GE(view.EditActions().size(), 6);
    mPool.Rename("G", "K");
    EXPECT_EQ(view.FileActions()[0]->text(), "Load K from file ...");
    view.SetItem(n);
    EXPECT_EQ(view.Item(), g);

    WspVariableView plainView(&mPool);
    plainView.SetItem(plain);
    EXPECT_TRUE(plainView.FileActions().isEmpty());
    EXPECT_TRUE(plainView.EditActions().isEmpty());
    EXPECT_TRUE(plainView.ViewActions().isEmpty());
}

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
