#include "testmain.h"

#include "mokrel/mokelementtablemodel.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QPersistentModelIndex>
#include <QSignalSpy>

namespace {

using Row = MokElementTableModel::Row;

// A state row per letter, named after it; an upper-case letter is a marked state.
QVector<Row> RowsOf(const QString& states)
{
    QVector<Row> rows;
    for (QChar c : states)
        rows.append({MokElement::FromState(c.toLower().unicode()), {QString(c.toLower())}, {c.isUpper()}});
    return rows;
}

QString Shown(const MokElementTableModel& model)
{
    QString shown;
    for (int r = 0; r < model.rowCount(); ++r) {
        const QString name = model.index(r, 0).data().toString();
        shown += model.index(r, 1).data(Qt::CheckStateRole).toInt() == Qt::Checked ? name.toUpper() : name;
    }
    return shown;
}

} // namespace

// Each change goes from the rows shown to new ones: the rows shown after it equal the new
// ones, the model's signals are consistent, and a row whose element stays keeps its index.
TEST(MokElementTableModel, NewRowsChangeOnlyWhatDiffers)
{
    struct Case {
        const char* before;
        const char* after;
        int inserted;
        int removed;
    };
    const Case cases[] = {
        {"", "abc", 3, 0},     {"abc", "", 0, 3},      {"abc", "abcd", 1, 0},  {"abc", "xabc", 1, 0},
        {"abd", "abcd", 1, 0}, {"abcd", "abd", 0, 1},  {"abcde", "ae", 0, 3}, {"abc", "aBc", 0, 0},
        {"abc", "axc", 0, 0},  {"abcd", "axyzd", 1, 0}, {"abc", "xyz", 0, 0},   {"abc", "abc", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.before) + " -> " + c.after);
        MokElementTableModel model({"State"}, {"Marked"});
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        model.Rows(RowsOf(c.before));
        // The first and last rows that stay.
        QPersistentModelIndex first = model.index(0, 0);
        QPersistentModelIndex last = model.index(model.rowCount() - 1, 0);
        const QString firstName = first.data().toString();
        const QString lastName = last.data().toString();
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        model.Rows(RowsOf(c.after));
        EXPECT_EQ(Shown(model), c.after);
        EXPECT_EQ(inserted.isEmpty() ? 0 : inserted.first().at(2).toInt() - inserted.first().at(1).toInt() + 1, c.inserted);
        EXPECT_EQ(removed.isEmpty() ? 0 : removed.first().at(2).toInt() - removed.first().at(1).toInt() + 1, c.removed);
        EXPECT_TRUE(reset.isEmpty());
        const QString after = QString(c.after).toLower();
        if (first.isValid() && after.startsWith(firstName)) {
            EXPECT_EQ(first.row(), 0);
        }
        if (last.isValid() && after.endsWith(lastName)) {
            EXPECT_EQ(last.row(), after.size() - 1);
        }
    }
}

// The user's edits leave as requests and stay shown; an unchanged value asks nothing.
TEST(MokElementTableModel, EditsAskAndHighlitesFollowTheElements)
{
    MokElementTableModel model({"State"}, {"Marked"});
    model.EditableColumns({0});
    model.Rows(RowsOf("aB"));
    QSignalSpy texts(&model, &MokElementTableModel::TextRequest);
    QSignalSpy flags(&model, &MokElementTableModel::FlagRequest);
    EXPECT_TRUE(model.setData(model.index(0, 0), "a"));
    EXPECT_TRUE(model.setData(model.index(1, 1), Qt::Checked, Qt::CheckStateRole));
    EXPECT_TRUE(texts.isEmpty());
    EXPECT_TRUE(flags.isEmpty());
    model.setData(model.index(0, 0), "home");
    model.setData(model.index(1, 1), Qt::Unchecked, Qt::CheckStateRole);
    ASSERT_EQ(texts.size(), 1);
    EXPECT_EQ(texts.first().at(0).value<MokElement>(), MokElement::FromState('a'));
    EXPECT_EQ(texts.first().at(2).toString(), "home");
    ASSERT_EQ(flags.size(), 1);
    EXPECT_FALSE(flags.first().at(2).toBool());
    EXPECT_EQ(Shown(model), "homeb");
    EXPECT_TRUE(model.flags(model.index(0, 0)) & Qt::ItemIsEditable);
    EXPECT_TRUE(model.flags(model.index(0, 1)) & Qt::ItemIsUserCheckable);

    model.Highlite({MokElement::FromState('b')});
    EXPECT_FALSE(model.index(0, 0).data(Qt::BackgroundRole).isValid());
    EXPECT_TRUE(model.index(1, 1).data(Qt::BackgroundRole).isValid());
    // A highlited element keeps its colour where it moves.
    model.Rows(RowsOf("xab"));
    EXPECT_TRUE(model.index(2, 0).data(Qt::BackgroundRole).isValid());
    EXPECT_FALSE(model.index(1, 0).data(Qt::BackgroundRole).isValid());
}
