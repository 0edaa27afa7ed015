#include "study/recognize/beats/complexbounds.h"

#include <memory>

#include <gtest/gtest.h>

#include "tests/study/recognize/recognize_fixture.h"

namespace {

using recognizetest::Beat;

TComplex unset(std::int32_t position, char cls = 'N')
{
    return Beat(position, cls, 0, 0, 0);
}

TEST(ComplexBounds, UnsetPointsGetTheirDefaults)
{
    struct Case
    {
        const char* what;
        char cls;
        std::int32_t previousAt; // distance of the previous beat, 0 for none
        std::int32_t minQt;
        std::int16_t onset, qrsEnd, tEnd, rr;
    };
    const Case cases[] = {
        { "ventricular, first beat: T end from QT minimum", 'V', 0, 75, -20, 20, 55, 0 },
        { "RR 250: 0.4 x 250 + 20", 'N', 250, 75, -10, 20, 120, 250 },
        { "RR 400: capped at 125", 'N', 400, 75, -10, 20, 125, 400 },
        { "QT minimum above the RR rule", 'N', 250, 150, -10, 20, 140, 250 },
        { "RR held at 32767", 'N', 40000, 75, -10, 20, 125, 32767 },
        { "RR 7: 0.4 x 7 + 20 = 22.8 cut to 22, raised to the QT minimum", 'N', 7, 0, -10, 20, 22, 7 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TComplex previous = unset(1000 - c.previousAt);
        TComplex beat = unset(1000, c.cls);
        TComplex next = unset(1300);
        TBoundsLimits limits;
        limits.MinQt = c.minQt;
        FixComplexBounds(c.previousAt > 0 ? &previous : nullptr, beat, &next, limits);
        EXPECT_EQ(beat.QrsOnset, c.onset);
        EXPECT_EQ(beat.QrsEnd, c.qrsEnd);
        EXPECT_EQ(beat.TEnd, c.tEnd);
        EXPECT_EQ(beat.Rr, c.rr);
        EXPECT_EQ(next.Rr, 300);
    }

    // Points that are set stay as they are.
    TComplex set = Beat(1000, 'V', -7, 9, 44);
    FixComplexBounds(nullptr, set, nullptr, TBoundsLimits {});
    EXPECT_EQ(set.QrsOnset, -7);
    EXPECT_EQ(set.QrsEnd, 9);
    EXPECT_EQ(set.TEnd, 44);
}

TEST(ComplexBounds, FixComplexAtKeepsExtentsBetweenNeighboursAndInsideTheSignal)
{
    TComplexList list;
    // A first beat reaching before sample 0, a middle beat overlapping both neighbours, a last
    // beat reaching past the signal's end.
    list.Append(std::make_unique<TComplex>(Beat(5, 'N', -10, 12, 80)));
    TComplex middle = Beat(100, 'N', -40, 12, 90);
    middle.POffset = -50;
    list.Append(std::make_unique<TComplex>(middle));
    list.Append(std::make_unique<TComplex>(Beat(170, 'N', -10, 12, 60)));
    TBoundsLimits limits;
    limits.SignalLength = 200;
    // The middle beat first: its P wave and QRS onset move behind the first beat's end.
    for (std::int32_t i : { 1, 0, 2 })
        FixComplexAt(list, i, limits);

    EXPECT_EQ(formats::ComplexStart(*list[0]), 0);
    EXPECT_EQ(list[0]->TEnd, 80); // ends at 85, before the middle beat's new start
    EXPECT_EQ(list[1]->POffset, -14); // 85 - 100 + 1
    EXPECT_EQ(list[1]->QrsOnset, -14);
    EXPECT_EQ(formats::ComplexEnd(*list[1]), 159); // before the last beat's start at 160
    EXPECT_EQ(formats::ComplexEnd(*list[2]), 199); // the last sample of the signal
    EXPECT_EQ(list[1]->Rr, 95);
    EXPECT_EQ(list[2]->Rr, 70);
    recognizetest::ExpectListInvariants(list);

    // Outside the list nothing happens.
    FixComplexAt(list, 3, limits);
    FixComplexAt(list, -1, limits);
}

TEST(ComplexBounds, ResolveOverlapsSeparatesEveryPair)
{
    TComplexList list;
    list.Append(std::make_unique<TComplex>(Beat(100, 'N', -10, 12, 120)));
    list.Append(std::make_unique<TComplex>(Beat(180, 'V', -30, 20, 100)));
    list.Append(std::make_unique<TComplex>(Beat(400, 'N', -10, 12, 60)));
    TBoundsLimits limits;
    limits.SignalLength = 1000;
    EXPECT_TRUE(ResolveOverlaps(list, limits));
    recognizetest::ExpectListInvariants(list);
    EXPECT_FALSE(ResolveOverlaps(list, limits)); // nothing left to do

    RecalcRR(list);
    EXPECT_EQ(list[0]->Rr, 0);
    EXPECT_EQ(list[1]->Rr, 80);
    EXPECT_EQ(list[2]->Rr, 220);
}

} // namespace
