/*
 * Tests small widget parts: how MokElement addresses parts and compares, and that it passes
 * through a queued connection. It also covers the click cycle of MokCheckBox, the symbol and time
 * validators, the status bar message for a refused keystroke, and MokSymbolEdit with a completer.
 * The moc include at the file's end builds the signal of the Q_OBJECT class declared here.
 */
#include "mokrel/mokcheckbox.h"
#include "mokrel/mokelement.h"
#include "mokrel/moksymboledit.h"
#include "mokrel/mokvalidators.h"

#include "orvane/sets/nameset.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QStatusBar>
#include <QTest>

namespace {

// Only gives a signal that carries a MokElement, so the element can be sent through a queued
// connection.
class ElementSender : public QObject {
    Q_OBJECT
signals:
    void Send(const MokElement& elem);
};

// validate takes the text and the position by non-const reference, so the text comes by value and
// the position is a local.
QValidator::State Validate(const QValidator& v, QString text)
{
    int pos = 0;
    return v.validate(text, pos);
}

} // namespace

// Elements of different kinds with the same number compare unequal, and a default-built element is
// none.
TEST(MokElement, AddressesAndTypes)
{
    MokElement t = MokElement::FromTrans(1, 7, 2);
    EXPECT_EQ(t.Type(), 1);
    EXPECT_EQ(t.Event(), 7u);
    EXPECT_EQ(t.X1(), 1u);
    EXPECT_EQ(t.X2(), 2u);
    EXPECT_EQ(MokElement::FromEvent(7).Type(), 3);
    EXPECT_EQ(MokElement::FromLine(12).Line(), 12);
    EXPECT_EQ(MokElement::FromState(3).State(), 3u);
    EXPECT_NE(MokElement::FromState(3), MokElement::FromEvent(3));
    EXPECT_TRUE(MokElement().IsNone());
}

TEST(MokElement, TravelsThroughQueuedConnections)
{
    ElementSender sender;
    MokElement received;
    // The queued connection delivers the element only from the event loop, so the value arrives at
    // processEvents.
    QObject::connect(&sender, &ElementSender::Send, &sender, [&](const MokElement& e) { received = e; },
                     Qt::QueuedConnection);
    emit sender.Send(MokElement::FromTrans(4, 5, 6));
    QCoreApplication::processEvents();
    EXPECT_EQ(received, MokElement::FromTrans(4, 5, 6));
}

// Even with tristate on, a click goes only between Checked and Unchecked. PartiallyChecked is set
// only by the program, and a click from it goes to Checked.
TEST(MokCheckBox, UserClickCyclesUncheckedAndCheckedOnly)
{
    MokCheckBox box("Enabled");
    box.setTristate(true);
    box.click();
    EXPECT_EQ(box.checkState(), Qt::Checked);
    box.click();
    EXPECT_EQ(box.checkState(), Qt::Unchecked);
    box.setCheckState(Qt::PartiallyChecked);
    box.click();
    EXPECT_EQ(box.checkState(), Qt::Checked);
}

// An empty text and a reserved word are Intermediate, since typing can still turn them into a
// valid symbol. A leading digit or a space can never be fixed, so it is Invalid.
TEST(MokValidators, SymbolsAndTimeValues)
{
    MokSymbolValidator symbol;
    EXPECT_EQ(Validate(symbol, "alpha_1"), QValidator::Acceptable);
    EXPECT_EQ(Validate(symbol, ""), QValidator::Intermediate);
    EXPECT_EQ(Validate(symbol, "end"), QValidator::Intermediate);
    EXPECT_EQ(Validate(symbol, "1a"), QValidator::Invalid);
    EXPECT_EQ(Validate(symbol, "a b"), QValidator::Invalid);

    // Whole numbers and inf are accepted, and the prefix -in may still grow into a value. A
    // decimal point or a letter gives Invalid.
    MokOtuValidator otu;
    EXPECT_EQ(Validate(otu, "25"), QValidator::Acceptable);
    EXPECT_EQ(Validate(otu, "inf"), QValidator::Acceptable);
    EXPECT_EQ(Validate(otu, "-in"), QValidator::Intermediate);
    EXPECT_EQ(Validate(otu, ""), QValidator::Intermediate);
    EXPECT_EQ(Validate(otu, "2.5"), QValidator::Invalid);
    EXPECT_EQ(Validate(otu, "x"), QValidator::Invalid);
}

// A refused keystroke says why in the window's status bar, and the text stays as it was.
TEST(MokValidators, RefusedKeystrokeSaysWhy)
{
    // keyClicks needs the window active and the edit focused. The space is refused and the text
    // stays abc, and the message quotes the text as it would have been.
    QMainWindow window;
    auto* edit = new QLineEdit(&window);
    edit->setValidator(new MokSymbolValidator(edit));
    window.setCentralWidget(edit);
    QStatusBar* bar = window.statusBar();
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    edit->setFocus();
    QTest::keyClicks(edit, "ab c");
    EXPECT_EQ(edit->text(), "abc");
    EXPECT_TRUE(bar->currentMessage().startsWith("\"ab \" is not a name: a name consists of"))
        << bar->currentMessage().toStdString();
}

// The completer's list is set from the NameSet and comes back sorted. In its first mode the edit
// accepts any valid symbol. KnownSymbol mode accepts only names from that list, so other is
// refused and stop is taken.
TEST(MokSymbolEdit, CompletesAndTakesKnownSymbolsInMode20)
{
    orvane::NameSet events;
    events.Insert("start");
    events.Insert("stop");
    MokSymbolCompleter completer;
    completer.SymbolWorld(events);
    EXPECT_EQ(completer.SymbolWorld(), QStringList({"start", "stop"}));

    MokSymbolEdit edit;
    edit.SymbolCompleter(&completer);
    edit.setSymbol("other");
    EXPECT_TRUE(edit.hasAcceptableInput());
    edit.SymbolMode(MokSymbolEdit::KnownSymbol);
    EXPECT_FALSE(edit.hasAcceptableInput());
    edit.setSymbol("stop");
    EXPECT_TRUE(edit.hasAcceptableInput());
    EXPECT_EQ(edit.Symbol(), "stop");
}

#include "mokwidgets_test.moc"
