/*
 * Checks the list of events behind a view: which record it opens at, how sorting reorders it and
 * what it hands back. The caller fills Events and TargetPosition, then calls Open(), which picks
 * the current row; Sort() keeps that record current, and Go() writes its position back to
 * TargetPosition. No widgets are involved.
 */
#include "dialogs/analysis/eventviewmodel.h"

#include <vector>

#include <gtest/gtest.h>

#include "reviewtest.h"
#include "support/studybuilder.h"

namespace {

// Position, class, onset, heart rate, duration.
std::vector<TEventViewItem> records()
{
    // The records are out of position order, so an index can't be mistaken for a rank. Two share
    // heart rate 80 and two share duration 100, which gives the sorts their ties.
    return {
        { 1000, 'V', 990, 80, 30 },
        { 5000, 'V', 4990, 120, 0 },
        { 3000, 0, 2950, 80, 100 },
        { 7000, 'A', 6900, 60, 100 },
    };
}

std::vector<std::int32_t> positionsOf(const TEventViewModel& model)
{
    const auto span = model.Positions();
    return std::vector<std::int32_t>(span.begin(), span.end());
}

TEST(EventViewModel, EmptyListOpensWithNothingToGoTo)
{
    testsupport::BuiltStudy built;
    TEventViewModel model(*built.Study);
    model.TargetPosition = 1234;
    model.Open();
    EXPECT_EQ(model.Count(), 0);
    EXPECT_EQ(model.Grid.MarkedCount(), 0);
    EXPECT_FALSE(model.GoEnabled());
    EXPECT_EQ(model.Grid.RowCount(), 2); // one empty item row
}

TEST(EventViewModel, OpensAtTheRecordHoldingTheTarget)
{
    testsupport::BuiltStudy built;
    // After the name come the target, the caller's index and the expected index. The record at
    // 3000 starts at 2950 and lasts 100, so it holds 2950 to 3049 and no longer 3050. A target in
    // no record opens the first one, whatever the caller's index; only -1 makes that index count.
    const std::vector<reviewtest::OpenCase> cases = {
        { "inside a span", 3049, 0, 2 },
        { "one past a span's end: in no record, the first", 3050, 2, 0 },
        { "a span's onset", 6900, 0, 3 },
        { "a record of duration 0 holds its position", 5000, 0, 1 },
        { "nor its onset", 4990, 3, 0 },
        { "-1: the caller's index", -1, 3, 3 },
    };
    for (const reviewtest::OpenCase& c : cases) {
        TEventViewModel model(*built.Study);
        model.Events = records();
        reviewtest::ExpectOpensAt(model, c);
    }
}

TEST(EventViewModel, EachSortKeepsTheCurrentRecord)
{
    testsupport::BuiltStudy built;
    struct Case
    {
        const char* what;
        TEventSort order;
        std::vector<std::int32_t> positions;
    };
    // By heart rate, 120 comes first, then the two 80s with onsets 990 and 2950, then 60.
    const std::vector<Case> cases = {
        { "by onset", TEventSort::Onset, { 1000, 3000, 5000, 7000 } },
        { "by heart rate, descending, ties by onset", TEventSort::HeartRate, { 5000, 1000, 3000, 7000 } },
        { "by duration, descending, ties by onset", TEventSort::Duration, { 3000, 7000, 1000, 5000 } },
    };
    for (const Case& c : cases) {
        TEventViewModel model(*built.Study);
        model.Events = records();
        model.TargetPosition = 3000; // the record at 3000 is current
        model.Open();
        ASSERT_EQ(model.PositionAt(model.Grid.Current()), 3000);
        model.Sort(c.order);
        // The current record starts at index 2 and moves to 0 in the duration order, so a kept row
        // number would fail the next check.
        EXPECT_EQ(positionsOf(model), c.positions) << c.what;
        EXPECT_EQ(model.PositionAt(model.Grid.Current()), 3000) << c.what;
        EXPECT_EQ(model.Grid.MarkedCount(), 1) << c.what;
        model.Go();
        EXPECT_EQ(model.TargetPosition, 3000) << c.what;
    }
}

TEST(EventViewModel, CornerLetterIsTheRecordsOwn)
{
    testsupport::BuiltStudy built;
    TEventViewModel model(*built.Study);
    model.Events = records();
    model.Open();
    EXPECT_EQ(model.CornerLetter(0), "V");
    // The record's class is 0, which shows as no letter.
    EXPECT_EQ(model.CornerLetter(2), "");
    // Time of day of the position, from the study's 9:30 start: 7000 samples are 28 s.
    EXPECT_EQ(model.TimeLabel(3), "09:30:28");
}

} // namespace
