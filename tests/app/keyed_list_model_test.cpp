// The keyed list model: a change of rows reaches a view as removes, moves
// and inserts of the rows that changed, never a reset while a row stays.
#include "app/views/item_list_model.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tunora::app {
namespace {

// The title is derived from the id, so the tests below can tell whether a row's title and id still
// belong together after the model has shifted rows.
Value song(const QString& id) { return Map{{u"videoId"_s, id}, {u"title"_s, u"Song "_s + id}}; }

// Each character becomes one row with that letter as its id, and '-' becomes a row that has a
// title but no videoId. "a--b" therefore gives four rows, the middle two without an id. A repeated
// letter gives separate maps that share an id.
List songs(const QString& ids) {
    List list;
    for (const QChar id : ids) {
        list.append(id == u'-' ? Value(Map{{u"title"_s, u"no id"_s}}) : song(QString(id)));
    }
    return list;
}

// The inverse of songs(): it reads the ids back in row order and writes '-' for a missing one, so
// the result compares directly with the string a case was built from.
QString idsOf(const ItemListModel& model) {
    QString ids;
    for (int row = 0; row < model.rowCount(); ++row) {
        const QString id = model.items().at(row)[u"videoId"_s].textOr();
        ids += id.isEmpty() ? u"-"_s : id;
    }
    return ids;
}

// One row of the table: the ids before, the ids after, and whether the change is expected as a
// model reset. The name ends up in the test's name, so it must be unique and made of letters,
// digits or underscores.
struct Change {
    const char* name;
    QString from;
    QString to;
    bool reset;
};

class KeyedRows : public ::testing::TestWithParam<Change> {};

TEST_P(KeyedRows, ReachTheirNewOrderByKeyedSteps) {
    const Change& change = GetParam();
    ItemListModel model(songs(change.from));
    // In Fatal mode the tester aborts the run when the model breaks the item model contract, for
    // example when a begin and end pair disagrees with the row count.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    // Every step leaves rows the view can read: each row's title is its own.
    bool consistent = true;
    // Runs while setItems() is still under way, after each signalled step, and compares what
    // data() returns with the list behind it. Rows without an id are exempt because their title is
    // "no id". The &= keeps a failure at an early step from being hidden by a later good one.
    const auto check = [&] {
        for (int row = 0; row < model.rowCount(); ++row) {
            const QModelIndex at = model.index(row);
            const QString id = model.items().at(row)[u"videoId"_s].textOr();
            consistent &= id.isEmpty() || model.data(at, ItemListModel::TitleRole).toString() == u"Song "_s + id;
        }
    };
    QObject::connect(&model, &QAbstractItemModel::rowsInserted, check);
    QObject::connect(&model, &QAbstractItemModel::rowsRemoved, check);
    QObject::connect(&model, &QAbstractItemModel::rowsMoved, check);

    // Kept in a variable because the identity check below needs this very list; a second call to
    // songs() would build another one with equal contents.
    const List next = songs(change.to);
    model.setItems(next);

    EXPECT_EQ(idsOf(model), change.to);
    EXPECT_TRUE(model.items().identical(next)) << "the model shows the very list it was given";
    EXPECT_EQ(resets.count(), change.reset ? 1 : 0);
    EXPECT_TRUE(consistent);
}

// RemoveRuns drops "ab", "d" and "f" from "abcdefg", three separate runs. RepeatedIds and
// RowsWithoutIds cover rows that an id alone can't tell apart. NothingInCommon expects a reset
// because no id survives, while FromEmpty and ToEmpty share no id either and still expect plain
// steps.
INSTANTIATE_TEST_SUITE_P(
    Table, KeyedRows,
    ::testing::Values(
        Change{"Same", u"abcde"_s, u"abcde"_s, false}, Change{"InsertAbove", u"bcde"_s, u"abcde"_s, false},
        Change{"InsertRunInside", u"abe"_s, u"abcde"_s, false}, Change{"RemoveOne", u"abcde"_s, u"abde"_s, false},
        Change{"RemoveRuns", u"abcdefg"_s, u"ceg"_s, false}, Change{"MoveDown", u"abcde"_s, u"bcdea"_s, false},
        Change{"MoveUp", u"abcde"_s, u"eabcd"_s, false}, Change{"Reverse", u"abcde"_s, u"edcba"_s, false},
        Change{"Mixed", u"abcdef"_s, u"fxbdyc"_s, false}, Change{"RepeatedIds", u"abab"_s, u"baab"_s, false},
        Change{"RowsWithoutIds", u"a--b"_s, u"a-b"_s, false}, Change{"FromEmpty", u""_s, u"abc"_s, false},
        Change{"ToEmpty", u"abc"_s, u""_s, false}, Change{"NothingInCommon", u"abc"_s, u"xyz"_s, true}),
    [](const ::testing::TestParamInfo<Change>& row) { return std::string(row.param.name); });

// A kept row whose map is another one (a record rewritten) changes in place.
TEST(KeyedRowsData, AKeptRowWithANewMapChanges) {
    ItemListModel model(songs(u"abc"_s));
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // Starts from an empty list and takes rows 0 and 2 from the model itself, so those keep their
    // maps. Row 1 has the same id, "b", in a newly built map, which makes it a kept row with new
    // contents.
    List next = songs(u""_s);
    next.append(model.items().at(0));
    next.append(Map{{u"videoId"_s, u"b"_s}, {u"title"_s, u"Renamed"_s}});
    next.append(model.items().at(2));
    model.setItems(next);
    ASSERT_EQ(changed.count(), 1);
    // The signal's first two arguments are the top left and bottom right index; both being row 1
    // means the neighbours were not reported as changed.
    EXPECT_EQ(changed.at(0).at(0).toModelIndex().row(), 1);
    EXPECT_EQ(changed.at(0).at(1).toModelIndex().row(), 1);
    EXPECT_EQ(model.data(model.index(1), ItemListModel::TitleRole).toString(), u"Renamed"_s);
}

// Far more moves than a view gains from: one reset.
TEST(KeyedRowsData, AShuffleOfThousandsIsOneReset) {
    List before;
    List after;
    for (int i = 0; i < 2000; ++i) {
        before.append(song(QString::number(i)));
    }
    for (int i = 0; i < 2000; ++i) {
        // 7919 and 2000 share no factor, so the products modulo 2000 hit each id exactly once: 0,
        // 1919, 1838 and so on. The same 2000 rows stay and just their order changes, which leaves
        // moves as the sole difference.
        after.append(song(QString::number((i * 7919) % 2000)));
    }
    ItemListModel model(before);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    model.setItems(after);
    EXPECT_EQ(resets.count(), 1);
    EXPECT_TRUE(model.items().identical(after));
}

// Builds ids from prefix + from up to prefix + (from + count - 1). The prefix keeps these ids
// apart from others in the same list.
List numberedSongs(int from, int count, const QString& prefix = {}) {
    List list;
    for (int i = from; i < from + count; ++i) {
        list.append(song(prefix + QString::number(i)));
    }
    return list;
}

// Thousands of rows inserted or removed in a few runs are a few steps, each
// leaving rows the view can read; thousands of runs are one reset.
TEST(KeyedRowsData, RunsOfThousandsAreStepsAndThousandsOfRunsAReset) {
    // inserts and removes count signals, not rows: a run of 3000 neighbouring rows counts once.
    struct Case {
        const char* name;
        List from;
        List to;
        int inserts;
        int removes;
        bool reset;
    };
    // The result is new0 to new2999, a, new3000 to new5999, b: 6002 rows. Going to or from the
    // list of just a and b therefore touches two runs, one before a and one between a and b.
    List fewRuns = numberedSongs(0, 3000, u"new"_s);
    fewRuns.append(song(u"a"_s));
    for (const Value& row : numberedSongs(3000, 3000, u"new"_s)) {
        fewRuns.append(row);
    }
    fewRuns.append(song(u"b"_s));
    List interleaved;
    List everyOther;
    // interleaved holds the 600 kept rows, and everyOther puts a new row after each of them. No
    // two new rows are neighbours, so the difference is 600 runs of a single row.
    for (int i = 0; i < 600; ++i) {
        interleaved.append(song(u"kept"_s + QString::number(i)));
        everyOther.append(song(u"kept"_s + QString::number(i)));
        everyOther.append(song(u"new"_s + QString::number(i)));
    }
    const std::vector<Case> cases{
        {"InsertedInTwoRuns", List{song(u"a"_s), song(u"b"_s)}, fewRuns, 2, 0, false},
        {"RemovedInTwoRuns", fewRuns, List{song(u"a"_s), song(u"b"_s)}, 0, 2, false},
        {"InsertedInSixHundredRuns", interleaved, everyOther, 0, 0, true},
        {"RemovedInSixHundredRuns", everyOther, interleaved, 0, 0, true},
    };
    for (const Case& change : cases) {
        SCOPED_TRACE(change.name);
        ItemListModel model(change.from);
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy inserts(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removes(&model, &QAbstractItemModel::rowsRemoved);
        bool consistent = true;
        int checks = 0;
        const auto check = [&] {
            ++checks;
            // Samples every 97th row, which for 6002 rows means 62 reads per step, from row 0 to
            // row 5917.
            for (int row = 0; row < model.rowCount(); row += 97) {
                const QString id = model.items().at(row)[u"videoId"_s].textOr();
                consistent &= model.data(model.index(row), ItemListModel::TitleRole).toString() == u"Song "_s + id;
            }
        };
        QObject::connect(&model, &QAbstractItemModel::rowsInserted, check);
        QObject::connect(&model, &QAbstractItemModel::rowsRemoved, check);
        model.setItems(change.to);
        EXPECT_TRUE(model.items().identical(change.to));
        EXPECT_EQ(resets.count(), change.reset ? 1 : 0);
        // A reset replaces the row signals altogether, so the reset cases expect zero inserts and
        // zero removes.
        EXPECT_EQ(inserts.count(), change.inserts);
        EXPECT_EQ(removes.count(), change.removes);
        EXPECT_TRUE(consistent);
        EXPECT_EQ(model.rowCount(), int(change.to.size()));
    }
}

}  // namespace
}  // namespace tunora::app
