#include "tools/hrv-eval/reference.h"

#include <vector>

#include <gtest/gtest.h>

#include "tools/hrv-eval/definitions.h"

namespace {

// Normal beats every `rr` samples at 250 per second from sample 250, with annotations added.
struct Record
{
    std::vector<wfdb::Annotation> List;

    Record(int beats, std::int64_t rr)
    {
        for (int k = 0; k < beats; ++k)
            List.push_back({ 250 + k * rr, wfdb::Normal });
    }
    Record& add(std::int64_t time, int type, int subtype = 0, const char* aux = "")
    {
        wfdb::Annotation a;
        a.Time = time;
        a.Type = type;
        a.Subtype = subtype;
        a.Aux = aux;
        auto at = List.begin();
        while (at != List.end() && at->Time <= time)
            ++at;
        List.insert(at, a);
        return *this;
    }
    // Moves every annotation from `from` on by `by` samples.
    Record& shift(std::int64_t from, std::int64_t by)
    {
        for (wfdb::Annotation& a : List)
            a.Time += a.Time >= from ? by : 0;
        return *this;
    }
    std::int64_t nnCount() const
    {
        const hrveval::Series s = hrveval::ReferenceSeries("test", List, 250);
        const std::int64_t direct = hrveval::DirectTimeDomain(s, VrsDefaultSegment).Nn;
        // The library and the definitions agree on which intervals the breaks leave out.
        EXPECT_EQ(hrveval::LibraryTimeDomain(s, VrsDefaultSegment).Nn, direct);
        return direct;
    }
};

// Beats at 250 + 200 k: 20 beats give 19 intervals.
TEST(HrvReference, TheSeriesBreaksWhereTheReferenceSaysTheSignalIsNoRhythm)
{
    struct Case
    {
        const char* what;
        Record record;
        std::int64_t nn;
    };
    const Case cases[] = {
        { "plain rhythm", Record(20, 200), 19 },
        // A rhythm change between two beats leaves out the interval that holds it.
        { "rhythm change", Record(20, 200).add(1150, wfdb::Rhythm), 18 },
        // On a beat it leaves out both of that beat's intervals.
        { "comment on a beat", Record(20, 200).add(1050, wfdb::Note), 17 },
        // Noise from 1100 (noisy) to 1900 (clean): the intervals from 1050 to 1850 and the two that
        // hold the changes.
        { "noise", Record(20, 200).add(1100, wfdb::Noise, 1).add(1900, wfdb::Noise, 0), 14 },
        // A flutter episode: its beats are not reference beats, and no interval runs across it.
        { "ventricular flutter", Record(20, 200).add(1500, wfdb::VfOn).add(1600, wfdb::Flwav).add(2100, wfdb::VfOff),
            15 },
        // Atrial fibrillation or flutter from 1150 to 2150: no interval from the beat at 1050 to the
        // one at 2250 is sinus-to-sinus.
        { "atrial fibrillation", Record(20, 200).add(1150, wfdb::Rhythm, 0, "(AFIB").add(2150, wfdb::Rhythm, 0, "(N"),
            13 },
        { "atrial flutter", Record(20, 200).add(1150, wfdb::Rhythm, 0, "(AFL").add(2150, wfdb::Rhythm, 0, "(N"), 13 },
        // To the end of the record: from the beat at 3050 on.
        { "fibrillation to the end", Record(20, 200).add(3150, wfdb::Rhythm, 0, "(AFIB"), 14 },
        { "another rhythm", Record(20, 200).add(1150, wfdb::Rhythm, 0, "(B").add(2150, wfdb::Rhythm, 0, "(N"), 17 },
        // A beat called normal that comes 50 samples early, and its pause of 230 within a fifth of
        // the cycle: neither interval is sinus-to-sinus.
        { "early beat called normal", Record(20, 200).shift(2250, -50).shift(2300, 30), 17 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.record.nnCount(), c.nn);
    }
}

// The program's list (the same beats, from a later start, without the annotators' marks) and the
// reference's give the same NN intervals once compared: each breaks where the other says so, and
// the reference starts at the program's first beat.
TEST(HrvReference, TheProgramsBeatsAreComparedOverTheReferencesStretches)
{
    // Reference: beats at 250 + 200 k, noise from 1100 to 1900 and a comment on the beat at 3050.
    Record reference(20, 200);
    reference.add(1100, wfdb::Noise, 1).add(1900, wfdb::Noise, 0).add(3050, wfdb::Note);
    // Program: the beats from 650 on, and its own fibrillation mark (a rhythm change) at 2550.
    Record program(20, 200);
    program.List.erase(program.List.begin(), program.List.begin() + 2);
    program.add(2550, wfdb::Rhythm, 0, "(N");

    const hrveval::ComparedSeries compared = hrveval::CompareWithReference("test", reference.List, program.List, 250);
    const hrveval::TimeDomain r = hrveval::DirectTimeDomain(compared.Reference, VrsDefaultSegment);
    const hrveval::TimeDomain p = hrveval::DirectTimeDomain(compared.Program, VrsDefaultSegment);
    // 17 intervals from 650: the noise leaves out the five from 1050 to 2050, the comment the two
    // of its beat, the rhythm change one; the same in both.
    EXPECT_EQ(compared.Reference.Beats.front().Position, 650);
    EXPECT_EQ(compared.Reference.Beats.front().Rr, 0);
    EXPECT_EQ(r.Nn, p.Nn);
    EXPECT_EQ(hrveval::NnBeats(compared.Reference), hrveval::NnBeats(compared.Program));
    EXPECT_EQ(p.Nn, 17 - 5 - 2 - 1);
    // Each list alone breaks only where it says so itself.
    EXPECT_GT(
        hrveval::DirectTimeDomain(hrveval::ReferenceSeries("program", program.List, 250), VrsDefaultSegment).Nn, p.Nn);
}

} // namespace
