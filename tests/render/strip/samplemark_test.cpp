/*
 * Checks which colour entry, span and beat GetSampleMark reports for one sample. Five synthetic
 * beats and three events are laid out so that a sample can fall on a beat, in an event or between
 * them. A table of samples then runs against that layout, after calls with empty and null lists
 * have shown the result when there is nothing to find.
 */
#include "render/strip/samplemark.h"

#include <memory>

#include <gtest/gtest.h>

#include "study/recognize/beats/complexlist.h"
#include "study/recognize/events/violatelists.h"

namespace {

// The offsets are relative to the position, so a beat at 100 spans 90 to 150.
std::unique_ptr<TComplex> beat(std::int32_t position, char cls)
{
    auto c = std::make_unique<TComplex>();
    c->Position = position;
    c->Class = cls;
    c->QrsOnset = -10;
    c->QrsEnd = 10;
    c->TEnd = 50;
    return c;
}

TEST(SampleMarkTest, ColoursAndSpans)
{
    TComplexList beats;
    TViolateLists events(beats);
    EXPECT_EQ(render::GetSampleMark(&beats, &events, 5, false).ColorEntry, 26); // empty list
    EXPECT_EQ(render::GetSampleMark(nullptr, nullptr, 5, false).ColorEntry, 26);

    beats.Append(beat(100, 'N'));
    beats.Append(beat(300, 'v'));
    beats.Append(beat(500, 'N'));
    beats.Append(beat(700, 'Q'));
    beats.Append(beat(900, 'N'));
    // This event covers the whole third beat, 490 to 550; the other two lie between beats. Sample
    // 500 thus takes the event's colour but keeps the beat's span.
    events.Single.push_back({ 490, 560, formats::ViolateSupraventricularExtrasystole });
    events.Single.push_back({ 560, 680, formats::ViolatePause });
    events.Single.push_back({ 790, 800, formats::ViolateVentricularRun });

    struct Case
    {
        std::int32_t sample;
        bool gap;
        int colour;
        std::int32_t spanStart, spanEnd;
        std::int32_t index;
    };
    const Case cases[] = {
        { 100, false, 19, 90, 150, 0 }, // a normal beat, its extent
        { 300, false, 20, 290, 350, 1 }, // case ignored
        { 500, false, 21, 490, 550, 2 }, // normal inside a supraventricular event
        { 700, false, 26, 690, 750, 3 }, // an unknown letter
        { 50, false, 26, 50, 50, -1 }, // before the first beat
        { 200, false, 19, 200, 200, -1 }, // between beats
        { 200, true, 26, 200, 200, -1 }, // gap colouring
        { 600, false, 25, 560, 680, -1 }, // the whole pause
        { 795, true, 20, 795, 795, -1 }, // a ventricular event over a gap
        { 1000, false, 26, 1000, 1000, -1 }, // after the last beat
    };
    for (const Case& c : cases) {
        const render::TSampleMark m = render::GetSampleMark(&beats, &events, c.sample, c.gap);
        EXPECT_EQ(m.ColorEntry, c.colour) << c.sample;
        EXPECT_EQ(m.SpanStart, c.spanStart) << c.sample;
        EXPECT_EQ(m.SpanEnd, c.spanEnd) << c.sample;
        EXPECT_EQ(m.Index, c.index) << c.sample;
        // An index of -1 must come with a null beat.
        EXPECT_EQ(m.Complex != nullptr, c.index >= 0) << c.sample;
    }
}

} // namespace
