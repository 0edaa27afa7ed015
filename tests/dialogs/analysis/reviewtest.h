#pragma once

// What the tests of the review windows and their models share: marking items as clicks would,
// the table of where a window opens, and the windows' pictures for people to look at.

#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <vector>

#include <QPixmap>
#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

#include "widgets/kit/messagewnd.h"
#include "widgets/pagepieces/reviewmodel.h"
#include "widgets/pagepieces/thumbgrid.h"
#include "support/widgetevents.h"

namespace reviewtest {

// Marks the items as a click on the first and Ctrl-clicks on the others would; the last one is
// current.
inline void Mark(thumbs::TThumbGrid& grid, std::initializer_list<int> items)
{
    grid.SetShift(thumbs::TShift::None);
    bool first = true;
    for (const int i : items) {
        grid.Select(i);
        if (first)
            grid.SetShift(thumbs::TShift::Ctrl);
        first = false;
    }
    grid.SetShift(thumbs::TShift::None);
}

struct OpenCase
{
    const char* what;
    std::int32_t target; // TargetPosition given
    std::int32_t current; // CurrentIndex given
    int opensAt; // the item current and alone marked
};

// Opens the model as the case gives and checks where it stands; then "Перейти" hands that item back.
inline void ExpectOpensAt(TReviewModel& model, const OpenCase& c)
{
    model.TargetPosition = c.target;
    model.CurrentIndex = c.current;
    model.Open();
    EXPECT_EQ(model.Grid.Current(), c.opensAt) << c.what;
    EXPECT_EQ(model.Grid.MarkedIndexes(), std::vector<int> { c.opensAt }) << c.what;
    const std::int32_t position = model.PositionAt(c.opensAt);
    model.Go();
    EXPECT_EQ(model.CurrentIndex, c.opensAt) << c.what;
    EXPECT_EQ(model.TargetPosition, position) << c.what;
}

// The answer to the question before the marked complexes are deleted, as `answer` stands when it
// is asked; `asked` counts the questions, and any other question fails the test.
inline TMessageScript AnswerDeleteQuestion(int& asked, const int& answer)
{
    return [&asked, &answer](const TMessageWnd& box) {
        ++asked;
        EXPECT_EQ(box.MessageText(), "Удалить все выделенные комплексы?");
        EXPECT_EQ(box.windowTitle(), "Удаление");
        EXPECT_EQ(box.Kind(), 3);
        return answer;
    };
}

using testsupport::Snapshot;

} // namespace reviewtest
