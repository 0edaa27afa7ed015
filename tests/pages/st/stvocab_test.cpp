/*
 * Checks the wording helpers for ST episodes and the J offset taken from an etalon quantum. The
 * text functions are called with bare codes, including ones outside their tables, while the offset
 * test builds a synthetic study and picks its beats through a position and a bit mask.
 */
#include "widgets/pagepieces/stvocab.h"

#include <gtest/gtest.h>

#include "formats/stquant.h"
#include "tests/pages/st/ststudy.h"

namespace {

TEST(StVocabulary, EpisodeKindsCharactersAndDynamics)
{
    EXPECT_EQ(EpisodeKindText(1, false), "Ишемическая элевация");
    EXPECT_EQ(EpisodeKindText(4, true), "Значительная депрессия сегмента ST");
    // Codes on both sides of the known range must give the fallback text rather than index past a
    // table, whichever value the second argument has.
    for (int other : { 0, 5, -1 }) {
        EXPECT_EQ(EpisodeKindText(other, false), "Неизвестно");
        EXPECT_EQ(EpisodeKindText(other, true), "Неизвестно");
    }
    EXPECT_EQ(StCharacterText(1), "Горизонтальный");
    EXPECT_EQ(StCharacterText(12), "Приподнятый косонисходящий");
    EXPECT_EQ(StDynamicsText(1), "Нет значимой динамики");
    EXPECT_EQ(StDynamicsText(12), "Косонисходящее нарастание ST");
    for (int other : { 0, 13, -4 }) {
        EXPECT_EQ(StCharacterText(other), "Не определен");
        EXPECT_EQ(StDynamicsText(other), "Не определена");
    }
}

TEST(StVocabulary, CorrelationParametersNeedTheirLeads)
{
    int needing = 0;
    for (const TCorrParam& param : StCorrParams())
        needing += param.Lead > 0 ? 1 : 0;
    // A Lead of 0 marks a parameter that needs no particular lead, so only positive values are
    // counted.
    EXPECT_EQ(needing, 6);
    EXPECT_STREQ(StCorrParams()[7].Hint, "Наклон ST отв. 3|Наклон ST в отведении № 3 (канале Z)");
    EXPECT_STREQ(StCorrParams()[2].Compact, "Смещ ST отв 1");
}

TEST(EtalonJOffset, MeanQrsEndOfTheAveragedBeatsPlusEight)
{
    sttest::StStudy s(20);
    TComplexList& beats = s.Results().Complexes;
    beats[10]->QrsEnd = 16;
    TStQuant etalon;
    etalon.Position = sttest::StStudy::BeatAt(8);
    etalon.ComplexMask = 0b101; // beats 8 and 10
    // Bit 0 of the mask is the beat at Position and bit 2 the one two further on. Beat 8 ends its
    // QRS at 12 and beat 10 at 16, so the result is (12 + 16) / 2 + 8 = 22.
    EXPECT_EQ(EtalonJOffset(beats, etalon), (20 + 24) / 2);
    etalon.ComplexMask = 0;
    // With no beat chosen the mean counts as 0 and only the added 8 remains, with no division by a
    // zero count.
    EXPECT_EQ(EtalonJOffset(beats, etalon), 8);
    // Near the end of the list only the beats that exist count: 16 to 19.
    etalon.Position = sttest::StStudy::BeatAt(16);
    etalon.ComplexMask = 0xF0; // beats 20 to 23, none of them there
    EXPECT_EQ(EtalonJOffset(beats, etalon), 8);
    etalon.ComplexMask = 0xFF;
    EXPECT_EQ(EtalonJOffset(beats, etalon), 20);
}

} // namespace
