/*
 * Checks that codes 101 to 118 each have their own text and that codes outside that range give an
 * empty one.
 */
#include "foundation/diaryevents.h"

#include <set>
#include <string>

#include <gtest/gtest.h>

namespace {

TEST(DiaryEventText, NamesOnlyTheDiaryCodes)
{
    EXPECT_EQ(DiaryEventText(101), "Физическая нагрузка");
    EXPECT_EQ(DiaryEventText(106), "Сон");
    EXPECT_EQ(DiaryEventText(118), "Другое (см. дневник пациента)");
    // 65536 + 101 would pass for 101 if the code were cut to 16 bits.
    for (const uint32_t code : { 0u, 1u, 100u, 119u, 65536u + 101u, 0xFFFFFFFFu })
        EXPECT_EQ(DiaryEventText(code), "") << code;

    std::set<std::string> texts;
    for (uint32_t code = 101; code <= 118; ++code)
        texts.insert(DiaryEventText(code));
    EXPECT_EQ(texts.size(), 18u);
    EXPECT_FALSE(texts.contains(""));
}

} // namespace
