/*
 * Pins down the exact text, numbers and dates that the study helpers produce, mostly by comparing
 * literal inputs with literal results. The prefix tests feed fixed-width fields in a single-byte
 * Cyrillic encoding and expect trimmed UTF-8 or parsed values, with empty or zero results for bad
 * input. Test data is local to each test, except for the device-name callback, which must be
 * installed before the recorder lookup and is cleared afterwards.
 */
#include "study/research/studytexts.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/datetime.h"
#include "study/recordingjournal/devicename.h"
#include "study/patient/patient.h"

namespace {

TEST(StudyTexts, ChannelSetTextJoinsTheChannelsInTheirOrder)
{
    struct Case
    {
        std::uint32_t kind;
        bool fullForm;
        std::uint32_t flags;
        const char* text;
    };
    // Rows combine bits to fix precedence as well as names. In 0x1033 the bits 0x1, 0x2 and 0x1000
    // are all set, yet only the chest variant is named. The last row shows that the output order
    // is not bit order: the breathing channel precedes motion although its bit is higher.
    const Case cases[] = {
        { 0x1033, true, 1, "ЭКГ (груд), ЭКС, АД (осц+аус)" },
        { 0x1033, false, 1, "ЭКГ, ЭКС, АД (осц+аус)" },
        { 0x1013, true, 1, "ЭКГ (груд), ЭКС, АД (осц)" }, // 0x13 holds the oscillometric bit only
        { 0x300, true, 0, "Рео, Двж" },
        { 0, true, 0, "" },
        { 0, true, 1, "ЭКС" },
        { 0x2, true, 0, "ЭКГ (орт)" },
        { 0x1000, true, 0, "ЭКГ (EASI)" },
        { 0x1004, true, 0, "ЭКГ (EASI)" }, // EASI is named before the 12 leads
        { 0x4, true, 0, "ЭКГ (12 отв)" },
        { 0x8, true, 0, "ЭКГ" },
        { 0x2000, true, 0, "ЭКГ" },
        { 0x20, true, 0, "АД (аус)" },
        { 0x40, true, 0, "АД" },
        { 0xF01, true, 0, "ЭКГ (груд), Рео, Дых, Двж, SpO2" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChannelSetText(c.kind, c.fullForm, c.flags), c.text) << std::hex << c.kind << ' ' << c.flags;
}

TEST(StudyTexts, PacingTypesHaveNamesAndGroupsAndAnUnknownCodeIsOther)
{
    EXPECT_EQ(PacingTypeName(0), "Нет");
    EXPECT_EQ(PacingTypeName(4), "A00");
    EXPECT_EQ(PacingTypeName(22), "DDD");
    EXPECT_EQ(PacingTypeName(-1), "Другой");
    EXPECT_EQ(PacingTypeName(23), "Другой");
    EXPECT_EQ(PacingGroup(0), 0);
    EXPECT_EQ(PacingGroup(1), 1);
    EXPECT_EQ(PacingGroup(14), 2);
    EXPECT_EQ(PacingGroup(15), 3);
    EXPECT_EQ(PacingGroup(-1), -1);
    EXPECT_EQ(PacingGroup(23), -1);
}

TEST(StudyTexts, FillPacingTypesListsTheModesBeforeTheChambersAndReplacesTheList)
{
    // The stale entry proves that the list is cleared first; appending would give 24 entries
    // instead of 23.
    std::vector<TCodedText> list { { "old", 99 } };
    FillPacingTypes(list, false);
    // ASSERT rather than EXPECT, because the indexing below would run past the end of a shorter
    // list.
    ASSERT_EQ(list.size(), 23u);
    // The parentheses keep the macro from splitting the braced initializer at its comma.
    EXPECT_EQ(list[0], (TCodedText { "Нет", 0 }));
    EXPECT_EQ(list[1], (TCodedText { "A00", 4 }));
    // Codes 4 to 22 follow the zero entry, so a mode sits at its code minus 3: 22 lands at index
    // 19.
    EXPECT_EQ(list[19], (TCodedText { "DDD", 22 }));
    EXPECT_EQ(list[20], (TCodedText { "Предсердная стимуляция", 1 }));
    EXPECT_EQ(list[22], (TCodedText { "Двухкамерная стимуляция", 3 }));

    FillPacingTypes(list, true);
    ASSERT_EQ(list.size(), 24u);
    EXPECT_EQ(list[23], (TCodedText { "Уточните тип стимуляции...", -1 }));
}

TEST(StudyTexts, DurationOfAnEcgStudyCountsWholeSeconds)
{
    TDurationFields study;
    study.Kind = 0x1;
    // At 250 samples per second this is 86400 seconds. Below, 249 samples give no whole second,
    // and 93750 give 375 seconds, or 6:15.
    study.SampleCount = 21600000;
    EXPECT_EQ(StudyDurationText(study), "24:00:00");
    study.SampleCount = 249;
    EXPECT_EQ(StudyDurationText(study), " 0:00:00");
    study.SampleCount = 93750;
    EXPECT_EQ(StudyDurationText(study), " 0:06:15");
    study.Kind = 0;
    study.SampleCount = 21600000;
    EXPECT_EQ(StudyDurationText(study), " 0:00:00");
}

TEST(StudyTexts, DurationOfABloodPressureStudyRoundsUpTheLastMinute)
{
    TDurationFields study;
    study.Kind = 0x10;
    study.FirstBp = core::EncodeDateTime(2024, 3, 5, 9, 0, 0, 0);
    study.BpCount = 0;
    EXPECT_EQ(StudyDurationText(study), " 0:00:00");

    // A single measurement has no span but still counts as one minute. A span of exact minutes
    // gains nothing, as 23:30:00 shows below.
    study.BpCount = 1;
    study.LastBp = study.FirstBp;
    EXPECT_EQ(StudyDurationText(study), " 0:01:00");

    study.BpCount = 50;
    study.LastBp = core::EncodeDateTime(2024, 3, 6, 8, 59, 59, 0); // 23:59:59 later
    EXPECT_EQ(StudyDurationText(study), "24:00:00");
    study.LastBp = core::EncodeDateTime(2024, 3, 6, 8, 30, 0, 0);
    EXPECT_EQ(StudyDurationText(study), "23:30:00");
}

TEST(StudyTexts, CaptionNamesThePatientTheStartAndTheSession)
{
    TPatient patient;
    patient.SetName("Образцов Иван Петрович");
    const TDateTime start = core::EncodeDateTime(2024, 3, 5, 9, 7, 3, 0);
    EXPECT_EQ(StudyCaption(false, patient, start, 12, true), "Исследование не загружено");
    EXPECT_EQ(StudyCaption(true, patient, start, 0, true), "Образцов И. П. [исследование от 05.03.2024 09:07:03]");
    // The session number exceeds 32 bits, so a narrower type would corrupt it. Zero, or a false
    // last argument, drops the session part.
    EXPECT_EQ(StudyCaption(true, patient, start, 12345678901, true),
        "Образцов И. П. [исследование от 05.03.2024 09:07:03, сессия ЕМИАС 12345678901]");
    EXPECT_EQ(StudyCaption(true, patient, start, 12, false), "Образцов И. П. [исследование от 05.03.2024 09:07:03]");
}

TEST(StudyTexts, PrefixTextStopsAtZeroAndTrimsBlanksAndControls)
{
    // The explicit length keeps the bytes after the embedded zero, which a plain literal would
    // lose.
    const std::string field("\t \xCE\xE1\xF0\xE0\xE7\xE5\xF6 \r\0garbage", 14);
    EXPECT_EQ(PrefixText(field, 14), "Образец");
    // The count applies to source bytes before trimming: tab, blank and two letters, which become
    // four bytes in UTF-8.
    EXPECT_EQ(PrefixText(field, 4), "\xD0\x9E\xD0\xB1"); // at most the count: "Об"
    EXPECT_EQ(PrefixText(field, 0), "");
    EXPECT_EQ(PrefixText(field, -5), "");
    EXPECT_EQ(PrefixText("abc", 1000), "abc"); // never past the source
}

TEST(StudyTexts, PrefixIntReadsALeadingSignedNumber)
{
    EXPECT_EQ(PrefixInt(" 250", 4), 250);
    EXPECT_EQ(PrefixInt("    ", 4), 0);
    EXPECT_EQ(PrefixInt("-12x5", 5), -12);
    EXPECT_EQ(PrefixInt("12345", 3), 123);
    // Overflow saturates at the largest 32-bit signed value instead of wrapping.
    EXPECT_EQ(PrefixInt("99999999999", 11), 2147483647);
    // The literal is split because \05 would be read as one octal escape, leaving no zero byte
    // followed by a digit.
    EXPECT_EQ(PrefixInt(std::string("7\0"
                                    "5",
                            3),
                  3),
        7);
    EXPECT_EQ(PrefixInt("", 4), 0);
}

TEST(StudyTexts, PrefixDatesAndTimesGiveZeroWhenNotOne)
{
    EXPECT_EQ(PrefixDate("05.03.2024", 10), core::EncodeDate(2024, 3, 5));
    EXPECT_EQ(PrefixDate("32.13.2024", 10), 0);
    EXPECT_EQ(PrefixDate(std::string("05.03.2024\0\0", 12), 12), core::EncodeDate(2024, 3, 5));
    EXPECT_EQ(PrefixTime("09:07:03", 8), core::EncodeTime(9, 7, 3, 0));
    EXPECT_EQ(PrefixTime("25:07:03", 8), 0);
    EXPECT_EQ(PrefixDateTime("05.03.2024 09:07:03", 19), core::EncodeDateTime(2024, 3, 5, 9, 7, 3, 0));
    EXPECT_EQ(PrefixDateTime("", 19), 0);
}

// The caller supplies the buffer, which needs at least 8 bytes for the longest name and its
// terminator.
char* fakeDeviceName(std::uint8_t type, char* buffer)
{
    const char* name = type == 7 ? "Qor-300" : type == 9 ? "\xCA\xE0\xF0\xE4\xE8\xEE" : "Unknown"; // 9: "Кардио"
    std::strcpy(buffer, name);
    return buffer;
}

TEST(StudyTexts, RecorderTypeByNameFindsTheFirstCodeIgnoringCase)
{
    SetDvxDeviceNameProc(&fakeDeviceName);
    EXPECT_EQ(RecorderTypeByName("qor-300"), 7);
    // The argument is UTF-8 while the callback returns single-byte text, so a match needs
    // conversion as well as Cyrillic case folding.
    EXPECT_EQ(RecorderTypeByName("КАРДИО"), 9);
    EXPECT_EQ(RecorderTypeByName("Nothing"), 0);
    // Clearing the callback tests the lookup without a name source and keeps the fake from leaking
    // into later tests.
    SetDvxDeviceNameProc(nullptr);
    EXPECT_EQ(RecorderTypeByName("qor-300"), 0);
}

} // namespace
