#include "simulator/simeventattributewidget.h"

#include "simlogevents.h"
#include "simpanelfixture.h"
#include "testmain.h"
#include "userdriver.h"
#include "../workspace/signalrecorder.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QWidgetAction>

#include <functional>
#include <vector>

using orvane::SimEventAttribute;

namespace {

class SimEventAttributeWidgetTest : public SimWidgetTest {
protected:
    void SetUp() override
    {
        SimWidgetTest::SetUp();
        Animate(false, true);
        mpEditor.reset(new SimEventAttributeWidget(&mSim));
        const QList<QCheckBox*> checks = mpEditor->findChildren<QCheckBox*>();
        mpPriority = checks.at(0);
        mpStochastic = checks.at(1);
        const QList<QComboBox*> combos = mpEditor->findChildren<QComboBox*>();
        mpType = combos.at(0);
        mpDensity = combos.at(1);
        mpStack = mpEditor->findChild<QStackedWidget*>();
        mpEditor->Name(QString("a"));
    }

    // The field that the label of that text names, within a widget.
    static QLineEdit* Field(QWidget* within, const QString& label)
    {
        for (QLabel* l : within->findChildren<QLabel*>())
            if (l->text() == label)
                return qobject_cast<QLineEdit*>(l->buddy());
        return nullptr;
    }
    QLineEdit* Parameter(int page, const QString& label) { return Field(mpStack->widget(page), label); }
    QStringList Texts(int page, const QStringList& labels)
    {
        QStringList texts;
        for (const QString& label : labels)
            texts << Parameter(page, label)->text();
        return texts;
    }
    static void Click(QCheckBox* check)
    {
        check->setChecked(!check->isChecked());
        emit check->clicked(check->isChecked());
    }
    static void Choose(QComboBox* combo, const QString& text)
    {
        combo->setCurrentIndex(combo->findText(text));
        emit combo->activated(combo->currentIndex());
    }
    static void Type(QLineEdit* edit, const QString& text)
    {
        edit->setText(text);
        emit edit->editingFinished();
    }
    SimEventAttribute Stored(const char* event = "a") { return mSim.EventAttribute(event); }
    // "priority 3", or "Trigger Gauss 2 10 5.5 1.25": the type, the density, the parameters.
    static std::string Describe(const SimEventAttribute& attribute)
    {
        if (!attribute.Stochastic())
            return "priority " + std::to_string(attribute.PriorityLevel());
        static const char* const types[] = {"Extern", "Trigger", "Delay"};
        static const char* const densities[] = {"Exponential", "Uniform", "Gauss"};
        QStringList words{types[attribute.Stochastics()], densities[attribute.Density()]};
        for (const double value : attribute.Parameter())
            words << QString::number(value);
        return words.join(' ').toStdString();
    }
    // Why the last commit was not taken, as the editor shows it; empty when it was.
    QString Refusal() const
    {
        for (QLabel* label : mpEditor->findChildren<QLabel*>())
            if (label->isVisibleTo(mpEditor.get()) && label->text().startsWith("Not taken"))
                return label->text();
        return QString();
    }

    // Shows the panel, opens the editor's menu on the first event of its Disabled table by a
    // right click and runs act on the menu and the editor once the menu has the keyboard;
    // a menu still open at the end of the bound is closed. The event, empty when the panel
    // showed none.
    std::string InEventMenu(const std::function<void(QMenu*, SimEventAttributeWidget*)>& act)
    {
        mSim.resize(600, 500);
        mSim.show();
        QTableWidget* disabled = mSim.findChildren<QTableWidget*>().at(2);
        if (!QTest::qWaitForWindowExposed(&mSim) || disabled->rowCount() == 0)
            return std::string();
        UserDriver::WhenMenuOpens([&](QWidget*) {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu || menu->actions().size() != 1)
                return;
            act(menu, qobject_cast<SimEventAttributeWidget*>(
                          qobject_cast<QWidgetAction*>(menu->actions().at(0))->defaultWidget()));
        });
        QTimer::singleShot(UserDriver::Bound(20000), [] {
            if (QWidget* popup = QApplication::activePopupWidget())
                popup->close();
        });
        UserDriver::RightClick(disabled->viewport(), disabled->visualItemRect(disabled->item(0, 0)).center());
        UserDriver::WaitFor([] { return !QApplication::activePopupWidget(); });
        return disabled->item(0, 0)->text().toStdString();
    }

    std::unique_ptr<SimEventAttributeWidget> mpEditor;
    QCheckBox* mpPriority = nullptr;
    QCheckBox* mpStochastic = nullptr;
    QComboBox* mpType = nullptr;
    QComboBox* mpDensity = nullptr;
    QStackedWidget* mpStack = nullptr;
};

} // namespace

TEST_F(SimEventAttributeWidgetTest, PriorityAndSwitchingKinds)
{
    EXPECT_EQ(mpEditor->Name(), "a");
    EXPECT_TRUE(mpPriority->isChecked());
    EXPECT_FALSE(mpStochastic->isChecked());
    EXPECT_EQ(mpType->itemText(0), "Extern");
    EXPECT_EQ(mpDensity->itemText(0), "Exponential");
    EXPECT_EQ(mpDensity->itemText(1), "Gauss");

    Type(Field(mpEditor.get(), "Level:"), "7");
    EXPECT_EQ(Stored().PriorityLevel(), 7);
    EXPECT_TRUE(mSim.Modified());

    // Checking the other kind takes what the controls show; the priority box goes off.
    Choose(mpType, "Delay");
    Parameter(1, "lambda:")->setText("0.5");
    Click(mpStochastic);
    EXPECT_TRUE(Stored().Stochastic());
    EXPECT_FALSE(Stored().Priority());
    EXPECT_EQ(Stored().Stochastics(), SimEventAttribute::Delay);
    EXPECT_EQ(Stored().Density(), SimEventAttribute::Exponential);
    EXPECT_EQ(Stored().Parameter(), (std::vector<double>{0, 0, 0.5}));
    EXPECT_FALSE(mpPriority->isChecked());
    EXPECT_EQ(mpStack->currentIndex(), 1);

    // The kind that is on cannot be unchecked.
    Click(mpStochastic);
    EXPECT_TRUE(mpStochastic->isChecked());
    EXPECT_TRUE(Stored().Stochastic());

    // Choosing a density commits its page at once, with the bounds shown.
    Parameter(1, "tmin:")->setText("3");
    Parameter(1, "tmax:")->setText("8");
    Choose(mpDensity, "Uniform");
    EXPECT_EQ(Stored().Density(), SimEventAttribute::Uniform);
    EXPECT_EQ(Stored().Parameter(), (std::vector<double>{3, 8}));
    EXPECT_EQ(mpStack->currentIndex(), 2);

    Click(mpPriority);
    EXPECT_TRUE(Stored().Priority());
    EXPECT_EQ(Stored().PriorityLevel(), 7);
    EXPECT_FALSE(mpStochastic->isChecked());
}

TEST_F(SimEventAttributeWidgetTest, ParametersRoundTrip)
{
    SimEventAttribute gauss;
    gauss.SetStochastic(SimEventAttribute::Trigger, SimEventAttribute::Gauss, {2, 10, 5.5, 1.25});
    mpEditor->Attribute(gauss);
    EXPECT_EQ(mpStack->currentIndex(), 0);
    EXPECT_EQ(mpDensity->currentText(), "Gauss");
    EXPECT_EQ(mpType->currentText(), "Trigger");
    EXPECT_EQ(Texts(0, {"tmin:", "tmax:", "mue:", "sigma:"}), (QStringList{"2", "10", "5.5", "1.25"}));
    mpEditor->Update();
    EXPECT_EQ(Stored().Parameter(), (std::vector<double>{2, 10, 5.5, 1.25}));
    EXPECT_EQ(Stored().Stochastics(), SimEventAttribute::Trigger);

    // Decimals come back as the shortest text that reads the same; times are whole units.
    SimEventAttribute exponential;
    exponential.SetStochastic(SimEventAttribute::Extern, SimEventAttribute::Exponential, {1.9, 4, 0.1});
    mpEditor->Attribute(exponential);
    EXPECT_EQ(Texts(1, {"tmin:", "tmax:", "lambda:"}), (QStringList{"1", "4", "0.1"}));
    // Small and large rates as plain decimals, never in exponent form.
    exponential.SetStochastic(SimEventAttribute::Extern, SimEventAttribute::Exponential, {0, 4, 0.00001});
    mpEditor->Attribute(exponential);
    EXPECT_EQ(Texts(1, {"lambda:"}), (QStringList{"0.00001"}));
    mpEditor->Update();
    EXPECT_EQ(Stored().Parameter(), (std::vector<double>{0, 4, 0.00001}));
    exponential.SetStochastic(SimEventAttribute::Extern, SimEventAttribute::Exponential, {0, 4, 2.5e7});
    mpEditor->Attribute(exponential);
    EXPECT_EQ(Texts(1, {"lambda:"}), (QStringList{"25000000"}));

    // A list shorter than its density needs leaves the edits empty; an empty rate counts as
    // 0, which is not taken.
    exponential.SetStochastic(SimEventAttribute::Extern, SimEventAttribute::Exponential, {1, 4});
    mpEditor->Attribute(exponential);
    EXPECT_EQ(Texts(1, {"tmin:", "tmax:", "lambda:"}), (QStringList{"1", "4", ""}));
    mpEditor->Update();
    EXPECT_EQ(Stored().Parameter(), (std::vector<double>{0, 4, 0.00001}));
    EXPECT_EQ(Refusal(), "Not taken: lambda (the rate) must be above 0");
}

// On a shown editor, as a user types: the density chosen with the keys takes the bounds
// along and keeps each density's own parameters; what cannot be drawn from is not taken,
// says why below the fields and stays as typed.
TEST_F(SimEventAttributeWidgetTest, TypedValuesSurviveTheDensityAndWrongOnesAreRefused)
{
    SimEventAttribute uniform;
    uniform.SetStochastic(SimEventAttribute::Extern, SimEventAttribute::Uniform, {4, 8});
    mSim.EventAttribute("a", uniform);
    mpEditor->Name(QString("a"));
    mpEditor->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(mpEditor.get()));
    mpEditor->activateWindow();
    ASSERT_TRUE(UserDriver::WaitFor([&] { return UserDriver::IsActive(mpEditor.get()); }));
    const auto type = [](QLineEdit* edit, const QString& text) {
        QTest::mouseClick(edit, Qt::LeftButton);
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
    };
    const auto density = [&](Qt::Key key) {
        mpDensity->setFocus(Qt::TabFocusReason);
        QTest::keyClick(mpDensity, key);
    };
    const auto stored = [&] { return Stored().Parameter(); };
    const std::vector<double> gauss{4, 8, 6, 1.5};

    // Gauss takes the bounds typed for Uniform; its own fields start at values it takes.
    density(Qt::Key_Up);
    EXPECT_EQ(mpDensity->currentText(), "Gauss");
    EXPECT_EQ(Texts(0, {"tmin:", "tmax:", "mue:", "sigma:"}), (QStringList{"4", "8", "0", "1"}));
    EXPECT_TRUE(Refusal().isEmpty()) << qPrintable(Refusal());
    EXPECT_EQ(Stored().Density(), SimEventAttribute::Gauss);
    EXPECT_EQ(stored(), (std::vector<double>{4, 8, 0, 1}));
    type(Parameter(0, "mue:"), "6");
    type(Parameter(0, "sigma:"), "1.5");
    EXPECT_TRUE(Refusal().isEmpty()) << qPrintable(Refusal());
    EXPECT_EQ(stored(), gauss);

    density(Qt::Key_Up);
    EXPECT_EQ(mpDensity->currentText(), "Exponential");
    EXPECT_TRUE(Refusal().isEmpty()) << qPrintable(Refusal());
    EXPECT_EQ(stored(), (std::vector<double>{4, 8, 1}));
    type(Parameter(1, "lambda:"), "0.5");
    EXPECT_EQ(stored(), (std::vector<double>{4, 8, 0.5}));
    // Back to Gauss: its own parameters are as typed.
    density(Qt::Key_Down);
    EXPECT_EQ(Stored().Density(), SimEventAttribute::Gauss);
    EXPECT_EQ(stored(), gauss);

    struct Case {
        const char* field;
        const char* text;
        const char* good;
        QString reason;
    };
    const Case cases[] = {
        {"tmin:", "-2", "4", "Not taken: tmin must not be negative"},
        {"tmax:", "-1", "8", "Not taken: tmax must not be negative"},
        {"tmin:", "9", "4", "Not taken: tmin (9) is above tmax (8)"},
        {"tmax:", "3", "8", "Not taken: tmin (4) is above tmax (3)"},
        {"sigma:", "0", "1.5", "Not taken: sigma must be above 0"},
        {"sigma:", "-1", "1.5", "Not taken: sigma must be above 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.field << " " << c.text);
        QLineEdit* edit = Parameter(0, c.field);
        type(edit, c.text);
        EXPECT_EQ(Refusal(), c.reason);
        EXPECT_EQ(edit->toolTip(), c.reason);
        EXPECT_EQ(edit->text(), c.text);
        EXPECT_EQ(stored(), gauss);
        type(edit, c.good);
        EXPECT_TRUE(Refusal().isEmpty()) << qPrintable(Refusal());
        EXPECT_EQ(stored(), gauss);
    }
}

TEST_F(SimEventAttributeWidgetTest, OnlyTheSimulatorsEventsBindTheEditor)
{
    SimEventAttribute urgent;
    urgent.SetPriority(3);
    mSim.EventAttribute("b", urgent);
    mpEditor->Name(QString("nosuch"));
    EXPECT_EQ(mpEditor->Name(), "a");
    EXPECT_EQ(Field(mpEditor.get(), "Level:")->text(), "0");
    // Typing another event's name rebinds the editor.
    Field(mpEditor.get(), "Event:")->setText("b");
    EXPECT_EQ(mpEditor->Name(), "b");
    EXPECT_EQ(Field(mpEditor.get(), "Level:")->text(), "3");

    // An editor bound to nothing stores nothing.
    SimEventAttributeWidget unbound(&mSim);
    unbound.Update();
    EXPECT_TRUE(unbound.Name().empty());
}

// The event tables' context menu holds an editor for the clicked event.
TEST_F(SimEventAttributeWidgetTest, EventTablesContextMenu)
{
    QTableWidget* disabled = mSim.findChildren<QTableWidget*>().at(2);
    ASSERT_GT(disabled->rowCount(), 0);
    const QString event = disabled->item(0, 0)->text();
    std::string shown;
    UserDriver::WhenMenuOpens([&](QWidget*) {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_TRUE(menu);
        ASSERT_EQ(menu->actions().size(), 1);
        auto* action = qobject_cast<QWidgetAction*>(menu->actions().at(0));
        ASSERT_TRUE(action);
        shown = qobject_cast<SimEventAttributeWidget*>(action->defaultWidget())->Name();
        menu->close();
    });
    emit disabled->customContextMenuRequested(disabled->visualItemRect(disabled->item(0, 0)).center());
    EXPECT_EQ(shown, event.toStdString());
}

// A fresh editor shows the page of the density its combo box shows. An event without
// attribute made stochastic takes each density at once: its fields start at values the
// density takes.
TEST_F(SimEventAttributeWidgetTest, FreshEditorShowsTheParametersOfItsDensity)
{
    SimEventAttributeWidget fresh(&mSim);
    const QComboBox* density = fresh.findChildren<QComboBox*>().at(1);
    const QStackedWidget* stack = fresh.findChild<QStackedWidget*>();
    EXPECT_EQ(density->currentText(), "Exponential");
    EXPECT_TRUE(Field(stack->currentWidget(), "lambda:"));

    Click(mpStochastic);
    EXPECT_TRUE(Refusal().isEmpty()) << qPrintable(Refusal());
    EXPECT_EQ(Describe(Stored()), "Extern Exponential 0 0 1");
    const std::pair<QString, std::string> densities[] = {{"Gauss", "Extern Gauss 0 0 0 1"},
                                                     {"Uniform", "Extern Uniform 0 0"},
                                                     {"Exponential", "Extern Exponential 0 0 1"}};
    for (const auto& [name, stored] : densities) {
        Choose(mpDensity, name);
        EXPECT_TRUE(Refusal().isEmpty()) << qPrintable(Refusal());
        EXPECT_EQ(Describe(Stored()), stored);
    }
}

// Rebound to another event by its name, the editor shows that event's values and fresh
// ones where it has none: a commit stores nothing of the event it was opened on (its
// Gauss parameters, its level, its type and density), and that event keeps its own.
TEST_F(SimEventAttributeWidgetTest, TheFieldsHoldOnlyTheEditedEventsValues)
{
    const auto stochastic = [](SimEventAttribute::StochasticType type, SimEventAttribute::DensityType density,
                               const std::vector<double>& parameter) {
        SimEventAttribute attribute;
        attribute.SetStochastic(type, density, parameter);
        return attribute;
    };
    SimEventAttribute level3;
    level3.SetPriority(3);
    struct Case {
        const char* mWhat;
        SimEventAttribute mFirst;
        SimEventAttribute mSecond;
        std::function<void()> mAct;
        std::string mStored;
    };
    mpEditor->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(mpEditor.get()));
    mpEditor->activateWindow();
    ASSERT_TRUE(UserDriver::WaitFor([&] { return UserDriver::IsActive(mpEditor.get()); }));
    const auto gauss = [&] {
        QTest::mouseClick(mpStochastic, Qt::LeftButton);
        mpDensity->setFocus(Qt::TabFocusReason);
        QTest::keyClick(mpDensity, Qt::Key_Down);
    };
    const Case cases[] = {
        {"Gauss parameters", stochastic(SimEventAttribute::Trigger, SimEventAttribute::Gauss, {2, 10, 5.5, 1.25}),
         SimEventAttribute(), gauss, "Extern Gauss 0 0 0 1"},
        {"a level", level3, stochastic(SimEventAttribute::Extern, SimEventAttribute::Exponential, {1, 4, 0.5}),
         [&] { QTest::mouseClick(mpPriority, Qt::LeftButton); }, "priority 0"},
        {"a type and a density", stochastic(SimEventAttribute::Delay, SimEventAttribute::Uniform, {4, 8}),
         SimEventAttribute(), [&] { QTest::mouseClick(mpStochastic, Qt::LeftButton); }, "Extern Exponential 0 0 1"},
    };
    QLineEdit* name = Field(mpEditor.get(), "Event:");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mWhat);
        mSim.EventAttribute("b", c.mFirst);
        mSim.EventAttribute("a", c.mSecond);
        mpEditor->Name(QString("b"));
        ASSERT_EQ(mpEditor->Name(), "b");
        QTest::mouseClick(name, Qt::LeftButton);
        QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(name, "a");
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        ASSERT_EQ(mpEditor->Name(), "a");
        c.mAct();
        EXPECT_TRUE(Refusal().isEmpty()) << qPrintable(Refusal());
        EXPECT_EQ(Describe(Stored("a")), c.mStored);
        EXPECT_EQ(Describe(Stored("b")), Describe(c.mFirst));
    }
}

// In the event table's context menu the editor's fields are walked with Tab and chosen
// with the keyboard; Return finishes a field; the menu stays open until Esc.
TEST_F(SimEventAttributeWidgetTest, KeyboardKeepsTheContextMenuOpen)
{
    bool open = false;
    QString missed;
    const std::string event = InEventMenu([&](QMenu* menu, SimEventAttributeWidget* editor) {
        const QList<QComboBox*> combos = editor->findChildren<QComboBox*>();
        QWidget* stochastic = editor->findChildren<QCheckBox*>().at(1);
        QWidget* tmin = Field(editor->findChild<QStackedWidget*>()->widget(0), "tmin:");
        QWidget* tmax = Field(editor->findChild<QStackedWidget*>()->widget(0), "tmax:");
        QWidget* sigma = Field(editor->findChild<QStackedWidget*>()->widget(0), "sigma:");
        // Keys go through the menu's window, which hands them to its focus widget.
        const auto press = [&](const QList<int>& keys) {
            for (int key : keys) {
                if (!menu->isVisible())
                    return false;
                QTest::keyClick(menu->windowHandle(), Qt::Key(key));
                QCoreApplication::processEvents();
            }
            return menu->isVisible();
        };
        // Tab walks the fields, as many times as it takes to reach one.
        const auto step = [&](QWidget* field, const QList<int>& keys) {
            for (int k = 0; k < 20 && menu->focusWidget() != field && missed.isEmpty(); ++k)
                if (!press({Qt::Key_Tab}))
                    missed = QStringLiteral("Tab to ") + field->metaObject()->className();
            if (missed.isEmpty() && (menu->focusWidget() != field || !press(keys)))
                missed = QStringLiteral("keys in ") + field->metaObject()->className();
        };
        press({Qt::Key_Down});
        step(stochastic, {Qt::Key_Space});
        step(combos.at(0), {Qt::Key_Down});
        step(combos.at(1), {Qt::Key_Down});
        step(tmin, {Qt::Key_3, Qt::Key_Return});
        step(tmax, {Qt::Key_9, Qt::Key_Return});
        // Tab selects what a field holds: the 2 replaces the fresh sigma of 1.
        step(sigma, {Qt::Key_2, Qt::Key_Return});
        open = menu->isVisible();
        press({Qt::Key_Escape});
    });
    ASSERT_FALSE(event.empty());
    ASSERT_FALSE(QApplication::activePopupWidget());
    EXPECT_TRUE(open) << qPrintable(missed);
    const SimEventAttribute stored = Stored(event.c_str());
    EXPECT_TRUE(stored.Stochastic());
    EXPECT_EQ(stored.Stochastics(), SimEventAttribute::Trigger);
    EXPECT_EQ(stored.Density(), SimEventAttribute::Gauss);
    EXPECT_EQ(stored.Parameter(), (std::vector<double>{3, 9, 0, 2}));
}

// In the event table's context menu a refusal shows in room kept for it: no field moves or
// shrinks, so a click aimed at one lands on it. Clicks beside the fields (on a label, the
// refusal, the blank below) leave the menu open, where they used to choose its entry and
// close it.
TEST_F(SimEventAttributeWidgetTest, ARefusalMovesNoFieldAndClicksBesideThemKeepTheMenu)
{
    QString refusal;
    QStringList moved;
    QStringList closedBy;
    const std::string event = InEventMenu([&](QMenu* menu, SimEventAttributeWidget* editor) {
        // As the window system delivers them: through the menu's window, to what is there.
        const auto click = [&](QWidget* widget, QPoint pos = QPoint(-1, -1)) {
            if (pos == QPoint(-1, -1))
                pos = widget->rect().center();
            const QPoint at = widget->mapTo(menu, pos);
            QTest::mouseClick(menu->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
            QCoreApplication::processEvents();
            return menu->isVisible();
        };
        QList<QWidget*> fields;
        for (QWidget* field : editor->findChildren<QWidget*>())
            if ((qobject_cast<QLineEdit*>(field) || qobject_cast<QComboBox*>(field) || qobject_cast<QCheckBox*>(field))
                && field->isVisibleTo(editor) && !qobject_cast<QComboBox*>(field->parentWidget()))
                fields << field;
        const auto places = [&] {
            QList<QRect> rects;
            for (QWidget* field : fields)
                rects << QRect(field->mapToGlobal(QPoint(0, 0)), field->size());
            return rects;
        };
        const QList<QRect> before = places();
        QCheckBox* stochastic = editor->findChildren<QCheckBox*>().at(1);
        QLineEdit* lambda = Field(editor->findChild<QStackedWidget*>()->widget(1), "lambda:");
        if (!click(stochastic) || !stochastic->isChecked() || !click(lambda)) {
            closedBy << "the fields";
            return;
        }
        QTest::keyClick(menu->windowHandle(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(menu->windowHandle(), Qt::Key_0);
        QTest::keyClick(menu->windowHandle(), Qt::Key_Return);
        QCoreApplication::processEvents();
        QLabel* shown = nullptr;
        for (QLabel* label : editor->findChildren<QLabel*>())
            if (label->isVisible() && label->text().startsWith("Not taken"))
                shown = label;
        refusal = shown ? shown->text() : QString();
        const QList<QRect> after = places();
        for (int i = 0; i < fields.size(); ++i)
            if (after.at(i) != before.at(i))
                moved << fields.at(i)->metaObject()->className();
        QWidget* page = editor->findChild<QStackedWidget*>()->currentWidget();
        const std::pair<const char*, std::function<bool()>> beside[] = {
            {"the label tmin:", [&] { return click(page->findChild<QLabel*>()); }},
            {"the refusal", [&] { return !shown || click(shown); }},
            {"the gap before a field", [&] { return click(lambda, QPoint(-4, lambda->height() / 2)); }},
            {"the blank below", [&] { return click(editor, QPoint(editor->width() / 2, editor->height() - 3)); }},
        };
        for (const auto& [what, clicked] : beside)
            if (!clicked()) {
                closedBy << what;
                return;
            }
        QTest::keyClick(menu->windowHandle(), Qt::Key_Escape);
    });
    ASSERT_FALSE(event.empty());
    ASSERT_FALSE(QApplication::activePopupWidget());
    EXPECT_TRUE(closedBy.isEmpty()) << "the menu closed on a click on " << qPrintable(closedBy.join(", "));
    EXPECT_EQ(refusal, "Not taken: lambda (the rate) must be above 0");
    EXPECT_TRUE(moved.isEmpty()) << qPrintable(moved.join(", "));
    EXPECT_EQ(Describe(Stored(event.c_str())), "Extern Exponential 0 0 1");
}

// An attribute typed into the shown editor used to throw the run away at the next step
// with only "Simulation: done"; a field left as it was used to do the same.
TEST_F(SimEventAttributeWidgetTest, AChangedAttributeStartsTheRunAgainAndSaysSo)
{
    const QString log = TestTempDir() + "/attribute.log";
    mSim.LogFile(log);
    mSim.Step(4);
    mpEditor->show();
    QApplication::setActiveWindow(mpEditor.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(mpEditor.get()));
    QLineEdit* level = Field(mpEditor.get(), "Level:");
    level->setFocus();
    ASSERT_TRUE(UserDriver::WaitFor([level] { return level->hasFocus(); }));
    SignalRecorder messages(&mSim, &SimWidget::TextMessage);

    // Finished as it was, or changed and changed back before the step: the run goes on.
    ASSERT_TRUE(UserDriver::Type("<Return>"));
    mSim.Step();
    EXPECT_EQ(mSim.Executor().CurrentStep(), 5);
    EXPECT_EQ(messages.back().at(0).toString(), "Simulation: done");
    level->selectAll();
    ASSERT_TRUE(UserDriver::Type("7<Return>"));
    EXPECT_EQ(Stored().PriorityLevel(), 7);
    level->selectAll();
    ASSERT_TRUE(UserDriver::Type("0<Return>"));
    EXPECT_EQ(Stored().PriorityLevel(), 0);
    mSim.Step();
    EXPECT_EQ(mSim.Executor().CurrentStep(), 6);
    EXPECT_EQ(messages.back().at(0).toString(), "Simulation: done");

    level->selectAll();
    ASSERT_TRUE(UserDriver::Type("7<Return>"));
    EXPECT_EQ(Stored().PriorityLevel(), 7);
    mSim.Step();
    EXPECT_EQ(mSim.Executor().CurrentStep(), 1);
    EXPECT_EQ(messages.back().at(0).toString(),
              "The attributes of a changed: the simulation starts again, 6 steps dropped. Simulation: done");
    mSim.LogFile(QString());
    const QStringList events = SimLogEvents(log);
    ASSERT_EQ(events.size(), 9) << events.join(' ').toStdString();
    EXPECT_EQ(events.at(0), "reset");
    EXPECT_EQ(events.at(7), "reset");
}
