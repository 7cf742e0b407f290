// Alt keys given as menus and windows show: every entry and button gets one of its own,
// and those a text names already stay as they are.
#include "mokrel/mokaltkeys.h"

#include "userdriver.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>

namespace {

QList<int> Keys(const QStringList& texts)
{
    QList<int> keys;
    for (const QString& text : texts)
        keys << MokAltKeys::Key(text);
    return keys;
}

} // namespace

TEST(MokAltKeys, AMenuGivesEachEntryAKeyOfItsOwn)
{
    MokAltKeys::Install();
    QMenu menu;
    QMenu* insert = menu.addMenu("Insert Variable");
    insert->addActions({new QAction("Generator", insert), new QAction("Alphabet", insert)});
    for (const char* text : {"Duplicate Variable", "Delete Variable", "&Insert", "Show \"G\"", "1 + 2", "Statistics"})
        menu.addAction(text);
    menu.popup(QPoint(10, 10));
    ASSERT_TRUE(UserDriver::WaitFor([&menu] { return menu.isVisible(); }));
    QStringList texts;
    for (QAction* action : menu.actions())
        texts << action->text();
    menu.close();
    // The first letter, else that of another word, else any; a key written stays.
    EXPECT_EQ(texts, (QStringList{"Insert &Variable", "&Duplicate Variable", "D&elete Variable", "&Insert",
                                  "&Show \"G\"", "&1 + 2", "S&tatistics"}));
    // The submenu's entries have theirs before it opens.
    EXPECT_EQ(Keys({insert->actions().at(0)->text(), insert->actions().at(1)->text()}),
              Keys({"&Generator", "&Alphabet"}));
}

TEST(MokAltKeys, AWindowsButtonsKeepClearOfItsFieldsAndEachOther)
{
    MokAltKeys::Install();
    QDialog dialog;
    auto* layout = new QHBoxLayout(&dialog);
    auto* label = new QLabel("&Browse for:");
    auto* field = new QLineEdit;
    label->setBuddy(field);
    auto* browse = new QPushButton("Browse");
    auto* import = new QPushButton("Import");
    auto* cancel = new QPushButton("Cancel");
    for (QWidget* widget : std::initializer_list<QWidget*>{label, field, browse, import, cancel})
        layout->addWidget(widget);
    auto* later = new QPushButton("Close");
    later->hide();
    layout->addWidget(later);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(browse->text(), "B&rowse");
    EXPECT_EQ(import->text(), "&Import");
    EXPECT_EQ(cancel->text(), "&Cancel");
    // A button shown later gets a key that the window has left.
    later->show();
    QApplication::processEvents();
    EXPECT_EQ(later->text(), "C&lose");
}
