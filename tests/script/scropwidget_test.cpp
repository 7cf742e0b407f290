// The operation widget: the compact line, the detailed rows with their choosers, the tint
// of each state, and binding variables through the parameter boxes.
#include "editorfixture.h"
#include "userdriver.h"

#include "script/scropwidget.h"

#include "mokrel/mokstyle.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>

namespace {

// Builds on EditorTest, whose editor shows one ScrOpWidget per operation. The helpers below look
// only at children visible to the widget, so controls of the view not shown are left out.
class ScrOpWidgetTest : public EditorTest {
protected:
    ScrOpWidget* Widget(int row = 0) const { return mEditor->OpWidget(row); }

    // The texts of the labels of the compact "Parameters: " line.
    static QStringList CompactLine(ScrOpWidget* widget)
    {
        QStringList texts;
        // Keeps the "Parameters: " label and the labels carrying a "Variable" property, which hold
        // the bound names with their separators.
        for (QLabel* label : widget->findChildren<QLabel*>())
            if (label->isVisibleTo(widget) && (label->text() == "Parameters: " || label->property("Variable").isValid()))
                texts.append(label->text());
        return texts;
    }

    static QList<ParameterComboBox*> Boxes(ScrOpWidget* widget)
    {
        QList<ParameterComboBox*> boxes;
        for (ParameterComboBox* box : widget->findChildren<ParameterComboBox*>())
            if (box->isVisibleTo(widget))
                boxes.append(box);
        return boxes;
    }

    // The detailed view's dimension chooser of the first vector.
    static QComboBox* DimensionBox(ScrOpWidget* widget)
    {
        // The dimension chooser is told apart from the parameter boxes by its "ParameterNumI"
        // property, and only the first such box is returned.
        for (QComboBox* box : widget->findChildren<QComboBox*>())
            if (box->isVisibleTo(widget) && !qobject_cast<ParameterComboBox*>(box)
                && box->property("ParameterNumI").isValid())
                return box;
        return nullptr;
    }

    static void Choose(QComboBox* box, const QString& text)
    {
        // In Qt, setCurrentIndex alone does not emit activated, which fires only on a user's
        // choice, so it is emitted by hand to run the widget's handler. The ASSERT leaves only
        // this helper.
        const int index = box->findText(text);
        ASSERT_GE(index, 0) << text.toStdString();
        box->setCurrentIndex(index);
        emit box->activated(index);
    }

    // A Parallel over a vector of three and its result.
    ScrOperation* VectorParallel()
    {
        ScrOperation* operation = Append(QStringLiteral("Parallel"));
        operation->Variant(QStringLiteral("Vector"));
        operation->VectorCount(0, 3);
        for (int j = 0; j < 3; ++j)
            operation->ParameterVar(QStringLiteral("G%1").arg(j + 1), 0, j);
        operation->ParameterVar(QStringLiteral("R"), 1);
        // Update lets the editor's widgets follow the bindings made directly on the operation.
        mEditor->Update();
        return operation;
    }
};

TEST_F(ScrOpWidgetTest, CompactLineSeparatesElementsAndParameters)
{
    VectorParallel();
    // Elements of a vector are separated by ", " and parameters by "; ", and the last name has no
    // separator.
    EXPECT_EQ(CompactLine(Widget()),
              (QStringList{"Parameters: ", "G1, ", "G2, ", "G3; ", "R"}));

    // A vector as the last parameter: its names still separated, nothing after the last.
    orvane::Signature signature("Collect");
    // Res comes before the vector here, so the vector's last element closes the line.
    signature.Append("Res", "Generator", orvane::Parameter::Out);
    signature.Append("Gens", "GeneratorVector", orvane::Parameter::In);
    AddLuaFunction(QStringLiteral("Collect"), QStringLiteral("function Collect(res, gens) end"), {signature});
    ScrOperation* collect = Append(QStringLiteral("Collect"));
    collect->ParameterVar(QStringLiteral("R"), 0);
    collect->ParameterVar(QStringLiteral("G1"), 1, 0);
    collect->ParameterVar(QStringLiteral("G2"), 1, 1);
    mEditor->Update();
    EXPECT_EQ(CompactLine(Widget(1)), (QStringList{"Parameters: ", "R; ", "G1, ", "G2"}));
}

TEST_F(ScrOpWidgetTest, DetailedViewShowsVariantsDimensionAndOptions)
{
    VectorParallel();
    ScrOpWidget* widget = Widget();
    widget->More();
    EXPECT_TRUE(widget->Detailed());
    QComboBox* dimension = DimensionBox(widget);
    ASSERT_NE(dimension, nullptr);
    QStringList items;
    for (int i = 0; i < dimension->count(); ++i)
        items.append(dimension->itemText(i));
    // The chooser offers a placeholder and the counts 0 to 7, showing the current count 3; three
    // element boxes and the result box make four.
    EXPECT_EQ(items, (QStringList{"< dim >", "0", "1", "2", "3", "4", "5", "6", "7"}));
    EXPECT_EQ(dimension->currentText(), QStringLiteral("3"));
    EXPECT_EQ(Boxes(widget).size(), 4);

    // A count beyond what a vector may hold, or no number, changes nothing.
    for (const char* text : {"1001", "-1", "x"}) {
        // The edited text is taken on activated. 1001, -1 and x are all refused and the count
        // stays 3; then 2 is taken, leaving three boxes.
        dimension->setEditText(QString::fromLatin1(text));
        emit dimension->activated(0);
        EXPECT_EQ(Program()->At(0)->VectorCount(0), 3) << text;
    }
    dimension->setEditText(QStringLiteral("2"));
    emit dimension->activated(0);
    EXPECT_EQ(Program()->At(0)->VectorCount(0), 2);
    EXPECT_EQ(Boxes(widget).size(), 3);
    EXPECT_TRUE(widget->Modified());

    QStringList options;
    for (QCheckBox* box : widget->findChildren<QCheckBox*>())
        if (box->isVisibleTo(widget))
            options.append(box->text());
    // Parallel's three options appear as check boxes in their order.
    EXPECT_EQ(options, (QStringList{"Clear Arguments", "Minimal Realisation", "Clear State Names"}));
}

// The detailed view, made when first shown, starts with the current state and survives
// a rebuild of the widget.
TEST_F(ScrOpWidgetTest, DetailedViewShowsTheStateAndSurvivesARebuild)
{
    AddSystem(QStringLiteral("A"));
    AddSystem(QStringLiteral("B"), "b");
    // Systems A and B bound to Parallel make X, and after Initialize the operation is ready.
    Append(QStringLiteral("Parallel"), {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("X")});
    mEditor->Initialize();
    ScrOpWidget* widget = Widget();
    const auto visibleTexts = [widget] {
        QStringList texts;
        for (QLabel* label : widget->findChildren<QLabel*>())
            if (label->isVisibleTo(widget))
                texts.append(label->text());
        return texts;
    };
    ASSERT_EQ(Program()->At(0)->StateMessage(), QStringLiteral("ready"));
    widget->More();
    // The detailed view shows a "Status" caption with the state beside it, never the "Status:"
    // form.
    EXPECT_TRUE(visibleTexts().contains(QStringLiteral("Status")));
    EXPECT_TRUE(visibleTexts().contains(QStringLiteral("ready")));
    EXPECT_FALSE(visibleTexts().contains(QStringLiteral("Status:")));

    // UpdateAll rebuilds the widget; once events are processed, it is still detailed, with its
    // three boxes and its state.
    widget->UpdateAll();
    QCoreApplication::processEvents();
    EXPECT_TRUE(widget->Detailed());
    EXPECT_EQ(Boxes(widget).size(), 3);
    EXPECT_TRUE(visibleTexts().contains(QStringLiteral("ready")));
    EXPECT_FALSE(visibleTexts().contains(QStringLiteral("Status:")));

    // A second More returns to the compact line, which holds no boxes.
    widget->More();
    EXPECT_TRUE(Boxes(widget).isEmpty());
    EXPECT_EQ(CompactLine(widget), (QStringList{"Parameters: ", "A; ", "B; ", "X"}));
}

TEST_F(ScrOpWidgetTest, OneVariantShowsNoVariantsLine)
{
    // StateMin has a single variant, so the detailed view shows no "Variants" caption.
    Append(QStringLiteral("StateMin"));
    Widget()->More();
    bool variants = false;
    for (QLabel* label : Widget()->findChildren<QLabel*>())
        variants |= label->isVisibleTo(Widget()) && label->text() == QStringLiteral("Variants");
    EXPECT_FALSE(variants);
}

TEST_F(ScrOpWidgetTest, SwitchingTheVariantRebuildsTheRows)
{
    Append(QStringLiteral("Parallel"));
    ScrOpWidget* widget = Widget();
    widget->More();
    EXPECT_EQ(Boxes(widget).size(), 3);
    QComboBox* variants = nullptr;
    // The variants chooser is the visible combo box that offers "Vector".
    for (QComboBox* box : widget->findChildren<QComboBox*>())
        if (box->isVisibleTo(widget) && box->findText(QStringLiteral("Vector")) >= 0)
            variants = box;
    ASSERT_NE(variants, nullptr);
    Choose(variants, QStringLiteral("Vector"));
    // Events are processed so that the rebuild after the variant change has happened. Vector gives
    // two element boxes and the result box, plus a dimension chooser.
    QCoreApplication::processEvents();
    EXPECT_EQ(Program()->At(0)->VariantName(Program()->At(0)->Variant()), QStringLiteral("Vector"));
    EXPECT_EQ(Boxes(widget).size(), 3);
    EXPECT_NE(DimensionBox(widget), nullptr);
}

// Ready, waiting and failed operations are tinted; the others keep the default palette.
TEST_F(ScrOpWidgetTest, TintFollowsTheState)
{
    AddSystem(QStringLiteral("A"));
    AddSystem(QStringLiteral("B"), "b");
    Append(QStringLiteral("Parallel"), {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("X")});
    Append(QStringLiteral("Parallel"), {QStringLiteral("X"), QStringLiteral("A"), QStringLiteral("Y")});
    AddVariable(QStringLiteral("E"), QStringLiteral("Alphabet"));
    Append(QStringLiteral("Parallel"), {QStringLiteral("E"), QStringLiteral("A"), QStringLiteral("Z")});
    Append(QStringLiteral("Parallel"), {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("W")});
    // Op 0 is ready, and op 1 waits for X, which op 0 makes. Op 2 binds E, of type Alphabet, where
    // a generator is taken, and op 3 is run before it is checked.
    mEditor->Initialize();
    const QPalette neutral;
    const QColor base = neutral.color(QPalette::Active, QPalette::Window);
    // Window colours are the default tinted by the state's colour at 0.6 and the Base colour by
    // 0.1, while a done step keeps the default Window colour.
    EXPECT_EQ(Widget(0)->palette().color(QPalette::Window), MokStyle::ColorTaint(base, MokStyle::Color(6), 0.6));
    EXPECT_EQ(Widget(1)->palette().color(QPalette::Window), MokStyle::ColorTaint(base, MokStyle::Color(8), 0.6));
    EXPECT_EQ(Program()->At(1)->StateMessage(), QStringLiteral("waiting for X"));
    EXPECT_EQ(Program()->At(2)->StateMessage(), QStringLiteral("type mismatch E"));
    EXPECT_EQ(Widget(2)->palette().color(QPalette::Window), MokStyle::ColorTaint(base, MokStyle::Color(5), 0.6));
    EXPECT_EQ(Widget(0)->palette().color(QPalette::Base),
              MokStyle::ColorTaint(neutral.color(QPalette::Active, QPalette::Base), MokStyle::Color(6), 0.1));
    mEditor->Execute(3);
    ASSERT_EQ(Program()->At(3)->State(), ScrOperation::Done);
    EXPECT_EQ(Widget(3)->palette().color(QPalette::Window), base);
}

TEST_F(ScrOpWidgetTest, DetailBoxShowsOnlyADetailEscaped)
{
    // The script fails with a message containing "<", which must reach the detail label escaped.
    Append(AddScript(QStringLiteral("Fails"), QStringLiteral("error(\"a < b\")")));
    ScrOpWidget* widget = Widget();
    widget->More();
    QLabel* detail = nullptr;
    // The detail label is the one with word wrap.
    for (QLabel* label : widget->findChildren<QLabel*>())
        if (label->wordWrap())
            detail = label;
    ASSERT_NE(detail, nullptr);
    // The label stays hidden while the operation has no detail and shows once execution leaves
    // one. Its text is rich text wrapped in p, with < written as &lt;.
    EXPECT_FALSE(detail->isVisibleTo(widget));
    mEditor->Execute(0);
    ASSERT_FALSE(Program()->At(0)->StateDetail().isEmpty());
    EXPECT_TRUE(detail->isVisibleTo(widget));
    EXPECT_TRUE(detail->text().startsWith(QStringLiteral("<p>")));
    EXPECT_TRUE(detail->text().contains(QStringLiteral("a &lt; b")));
}

TEST_F(ScrOpWidgetTest, ParameterBoxListsFittingVariablesInPoolOrder)
{
    AddSystem(QStringLiteral("B"));
    // An Alphabet variable, Events, sits between B and A in the pool.
    const int row = mVariables.InsertType(mVariables.Size(), QStringLiteral("Alphabet"));
    mVariables.RenameAt(row, QStringLiteral("Events"));
    AddSystem(QStringLiteral("A"));
    Append(QStringLiteral("Parallel"));
    Widget()->More();
    ParameterComboBox* first = Boxes(Widget()).first();
    first->UpdateList();
    QStringList items;
    for (int i = 0; i < first->count(); ++i)
        items.append(first->itemText(i));
    // Only variables fitting the generator parameter are listed, after "< new >" and in pool
    // order, so B comes before A and Events is left out.
    EXPECT_EQ(items, (QStringList{"< new >", "B", "A"}));

    // Choosing A binds it, records it in the box's "Variable" property and marks the widget
    // modified.
    Choose(first, QStringLiteral("A"));
    EXPECT_EQ(Program()->At(0)->ParameterVar(0, 0), QStringLiteral("A"));
    EXPECT_EQ(first->property("Variable").toString(), QStringLiteral("A"));
    EXPECT_TRUE(Widget()->Modified());
}

TEST_F(ScrOpWidgetTest, NewBindsAUniqueNameFromTheElement)
{
    Append(QStringLiteral("Parallel"));
    Widget()->More();
    ParameterComboBox* result = Boxes(Widget()).last();
    result->UpdateList();
    // Choosing "< new >" on the result box makes and binds a variable whose name starts with the
    // element's name GRes and an underscore.
    Choose(result, QStringLiteral("< new >"));
    const QString name = Program()->At(0)->ParameterVar(2, 0);
    EXPECT_TRUE(name.startsWith(QStringLiteral("GRes_"))) << name.toStdString();
    EXPECT_TRUE(mVariables.Exists(name));

    // A typed name that is no symbol binds nothing.
    result->setEditText(QStringLiteral("no name"));
    emit result->activated(0);
    EXPECT_EQ(Program()->At(0)->ParameterVar(2, 0), name);
}

// A box takes the name it shows however it is left: Tab, a click elsewhere, or Return,
// which for a new name makes the variable without a word against "< new >".
TEST_F(ScrOpWidgetTest, AParameterBoxTakesItsNameOnTabClickAndReturn)
{
    Append(QStringLiteral("Parallel"));
    ShowEditor();
    Widget()->More();
    QCoreApplication::processEvents();
    QList<ParameterComboBox*> boxes = Boxes(Widget());
    ASSERT_EQ(boxes.size(), 3);
    QSignalSpy messages(mEditor.get(), &ScrProgWidget::TextMessage);
    QTest::mouseClick(boxes.at(0)->lineEdit(), Qt::LeftButton);
    // Tab moves on after G1 and after G2. Clicking the first box leaves the third with G12 typed,
    // and each name is bound and made as a variable.
    ASSERT_TRUE(UserDriver::Type(QStringLiteral("G1<Tab>G2<Tab>")));
    QTest::mouseClick(boxes.at(2)->lineEdit(), Qt::LeftButton);
    ASSERT_TRUE(UserDriver::Type(QStringLiteral("G12")));
    // A click on the first box leaves the third.
    QTest::mouseClick(boxes.at(0)->lineEdit(), Qt::LeftButton);
    ScrOperation* operation = Program()->At(0);
    EXPECT_EQ(operation->ParameterVar(0, 0), QStringLiteral("G1"));
    EXPECT_EQ(operation->ParameterVar(1, 0), QStringLiteral("G2"));
    EXPECT_EQ(operation->ParameterVar(2, 0), QStringLiteral("G12"));
    for (const char* name : {"G1", "G2", "G12"})
        EXPECT_TRUE(mVariables.Exists(QString::fromLatin1(name))) << name;
    // With G1 bound, the operation no longer reports the missing binding of G1.
    EXPECT_NE(operation->StateMessage(), QStringLiteral("no variable bound to parameter G1"));

    QTest::mouseClick(boxes.at(1)->lineEdit(), Qt::LeftButton);
    // Selecting all first lets the typed Fresh replace G2. Return binds it and makes the variable,
    // with no tooltip or message naming "< new >".
    boxes.at(1)->lineEdit()->selectAll();
    ASSERT_TRUE(UserDriver::Type(QStringLiteral("Fresh<Return>")));
    EXPECT_EQ(operation->ParameterVar(1, 0), QStringLiteral("Fresh"));
    EXPECT_TRUE(mVariables.Exists(QStringLiteral("Fresh")));
    EXPECT_FALSE(QToolTip::text().contains(QStringLiteral("< new >"))) << qPrintable(QToolTip::text());
    for (const QList<QVariant>& message : messages)
        EXPECT_FALSE(message.at(0).toString().contains(QStringLiteral("< new >")));
}

// A name of a variable that the element does not take is refused at its box with the
// reason: nothing is bound, and no variable is made; the keyboard stays in the box, so that
// the next name typed goes there.
TEST_F(ScrOpWidgetTest, ABoxRefusesAVariableOfAnotherType)
{
    AddVariable(QStringLiteral("Count"), QStringLiteral("Integer"));
    AddVariable(QStringLiteral("Plant"), QStringLiteral("System"));
    Append(QStringLiteral("Parallel"));
    ShowEditor();
    Widget()->More();
    QCoreApplication::processEvents();
    QList<ParameterComboBox*> boxes = Boxes(Widget());
    ASSERT_EQ(boxes.size(), 3);
    QSignalSpy messages(mEditor.get(), &ScrProgWidget::TextMessage);
    // The variable names are noted so the test can check that refusing makes no variable.
    const QStringList variables = mVariables.Names();
    QTest::mouseClick(boxes.at(0)->lineEdit(), Qt::LeftButton);
    // Count is refused, so the keyboard stays in the first box and Plant, typed next, lands there;
    // the second box then stays unbound.
    ASSERT_TRUE(UserDriver::Type(QStringLiteral("Count<Tab>Plant<Tab>")));
    ScrOperation* operation = Program()->At(0);
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_EQ(messages.first().at(0).toString(),
              QStringLiteral("\"Count\" is not bound: it is of type Integer, and G1 of Parallel takes Generator."));
    // A system is a generator.
    EXPECT_EQ(operation->ParameterVar(0, 0), QStringLiteral("Plant"));
    EXPECT_EQ(boxes.at(0)->currentText(), QStringLiteral("Plant"));
    EXPECT_EQ(operation->ParameterVar(1, 0), QString());
    EXPECT_EQ(mVariables.Names(), variables);
}

TEST_F(ScrOpWidgetTest, ResetComboBoxKeepsTheCurrentText)
{
    QComboBox box;
    box.setEditable(true);
    box.addItems({"a", "b"});
    box.setCurrentIndex(1);
    // With "b" current, the reset keeps one item with that text; with an empty text it keeps none.
    ResetComboBox(&box);
    EXPECT_EQ(box.count(), 1);
    EXPECT_EQ(box.currentText(), QStringLiteral("b"));
    box.setEditText(QString());
    ResetComboBox(&box);
    EXPECT_EQ(box.count(), 0);
}

} // namespace
