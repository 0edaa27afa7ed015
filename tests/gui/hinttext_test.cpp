/*
 * Checks that ShortHint and LongHint divide a hint at its first bar, and that a hint without a bar
 * comes back whole from both.
 */
#include "gui/hinttext.h"

#include <gtest/gtest.h>

namespace {

struct HintCase
{
    const char* text;
    const char* shortPart;
    const char* longPart;
};

TEST(HintText, SplitsAtTheFirstBarOrGivesTheWholeTextTwice)
{
    const HintCase cases[] = {
        { "Сегмент ST|Смещение ST", "Сегмент ST", "Смещение ST" },
        { "|", "", "" },
        { "Нарушения ритма|", "Нарушения ритма", "" },
        { "|Только строка состояния", "", "Только строка состояния" },
        { "Дисперсия D(QT)", "Дисперсия D(QT)", "Дисперсия D(QT)" },
        { "a|b|c", "a", "b|c" },
        { "", "", "" },
    };
    for (const HintCase& c : cases) {
        // The literals hold Cyrillic as UTF-8 bytes, so both the input and the expected parts are
        // decoded explicitly.
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(ShortHint(text), QString::fromUtf8(c.shortPart)) << c.text;
        EXPECT_EQ(LongHint(text), QString::fromUtf8(c.longPart)) << c.text;
    }
}

} // namespace
