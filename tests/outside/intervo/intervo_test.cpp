#include "outside/intervo/intervo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "support/synthetic_ecg.h"

namespace {

const TIntervoApi& qt = IntervoApi();

constexpr int AdcBits = 12; // 400 ADC units per mV: the drawn slopes are whole units per sample

// One lead of the drawn beat: a QRS as a triangle from `QrsOnset` up to 1 mV at the position and
// back down at `QrsEnd`, then a T wave as a triangle from `TStart` to `TApex` (amplitude `TMv`,
// negative for an inverted wave) and straight back to the level at `TEnd`, all on a level of
// `BaseMv`. Optionally a q wave (down to -`QMv` at `QTrough`, then the R upstroke from there), an
// S wave (the R downstroke to -`SMv` at `STrough`, held one sample, then back up at `QrsEnd`), an
// ST segment at `StMv` from the QRS end to `TStart` (the T wave then rises from it), and a late
// wave (a triangle from `LateStart` over `LateApex` to `LateEnd`, amplitude `LateMv`), a T wave
// held at its apex for `TPlateau` samples before it falls, and a P wave (a raised cosine of
// `PMv` from `PStart` to `PEnd`, its apex rounded).
struct LeadShape
{
    std::int32_t QrsOnset = -10;
    std::int32_t QrsEnd = 12;
    std::int32_t TStart = 50;
    std::int32_t TApex = 80;
    std::int32_t TEnd = 120;
    double TMv = 0.3;
    double BaseMv = 0;
    std::int32_t QTrough = 0;
    double QMv = 0;
    std::int32_t STrough = 0;
    double SMv = 0;
    double StMv = 0;
    std::int32_t LateStart = 0, LateApex = 0, LateEnd = 0;
    double LateMv = 0;
    std::int32_t TPlateau = 0;
    std::int32_t PStart = 0, PEnd = 0;
    double PMv = 0;

    double Mv(std::int32_t t) const
    {
        double v = BaseMv;
        if (PMv != 0 && t > PStart && t < PEnd)
            return v + PMv * 0.5 * (1 - std::cos(2 * M_PI * (t - PStart) / (PEnd - PStart)));
        if (TPlateau != 0 && t > TApex && t <= TApex + TPlateau)
            return v + TMv;
        if (TPlateau != 0 && t > TApex + TPlateau && t <= TEnd)
            return v + TMv * (TEnd - t) / (TEnd - TApex - TPlateau);
        if (QMv != 0 && t >= QrsOnset && t <= QTrough)
            v -= QMv * (t - QrsOnset) / (QTrough - QrsOnset);
        else if (QMv != 0 && t > QTrough && t <= 0)
            v += -QMv + (1 + QMv) * (t - QTrough) / -QTrough;
        else if (SMv != 0 && t > 0 && t <= STrough)
            v += 1 - (1 + SMv) * t / STrough;
        else if (SMv != 0 && t > STrough && t <= QrsEnd)
            v -= t == STrough + 1 ? SMv : SMv * (QrsEnd - t) / (QrsEnd - STrough - 1);
        else if (t > QrsEnd && t < TStart)
            v += StMv;
        else if (StMv != 0 && t >= TStart && t <= TApex)
            v += StMv + (TMv - StMv) * (t - TStart) / (TApex - TStart);
        else if (LateMv != 0 && t >= LateStart && t <= LateApex)
            v += LateMv * (t - LateStart) / (LateApex - LateStart);
        else if (LateMv != 0 && t > LateApex && t <= LateEnd)
            v += LateMv * (LateEnd - t) / (LateEnd - LateApex);
        else if (t >= QrsOnset && t <= 0)
            v += static_cast<double>(t - QrsOnset) / -QrsOnset;
        else if (t > 0 && t <= QrsEnd)
            v += static_cast<double>(QrsEnd - t) / QrsEnd;
        else if (t >= TStart && t <= TApex)
            v += TMv * (t - TStart) / (TApex - TStart);
        else if (t > TApex && t <= TEnd)
            v += TMv * (TEnd - t) / (TEnd - TApex);
        return v;
    }
};

// Nine beats every `rr` samples (the ninth closes the eighth's window), each stored with the
// given own RR, drawn with one shape per lead.
class Recording
{
public:
    Recording(const LeadShape (&leads)[3], std::int32_t rr, std::int16_t ownRr)
    {
        const std::int32_t first = 100;
        const std::int64_t frames = first + 9 * static_cast<std::int64_t>(rr) + 300;
        m_samples.assign(static_cast<std::size_t>(frames * 3), 0);
        std::vector<double> mv(m_samples.size(), 0.0);
        for (int b = 0; b < 9; ++b) {
            const std::int32_t position = first + b * rr;
            for (int l = 0; l < 3; ++l)
                for (std::int32_t t = -60; t <= 300; ++t)
                    mv[static_cast<std::size_t>((position + t) * 3 + l)] += leads[l].Mv(t) - leads[l].BaseMv;
            auto c = std::make_unique<TComplex>();
            c->Position = position;
            c->Class = 'N';
            c->QrsOnset = -10;
            c->QrsEnd = 12;
            c->Rr = ownRr;
            m_pointers.push_back(c.get());
            m_beats.push_back(std::move(c));
        }
        for (std::int64_t n = 0; n < frames; ++n)
            for (int l = 0; l < 3; ++l)
                m_samples[static_cast<std::size_t>(n * 3 + l)]
                    = testsupport::StoredSampleMv(mv[static_cast<std::size_t>(n * 3 + l)] + leads[l].BaseMv, AdcBits);
        m_view.Data = m_samples.data();
        m_view.Channels = 3;
        m_view.Leads = 3;
        m_view.Samples = frames;
        m_view.AdcBits = AdcBits;
    }

    const TSignalView& View() const { return m_view; }
    TComplex* const* Beats() const { return m_pointers.data(); }
    TComplex& Beat(int k) { return *m_beats[static_cast<std::size_t>(k)]; }

private:
    std::vector<std::int16_t> m_samples;
    std::vector<std::unique_ptr<TComplex>> m_beats;
    std::vector<TComplex*> m_pointers;
    TSignalView m_view;
};

TQtInitialize settings(std::uint16_t minComplexes = 4, std::uint16_t minRr = 100)
{
    TQtInitialize init;
    init.Correlation = 90;
    init.LeadUsed[0] = init.LeadUsed[1] = init.LeadUsed[2] = true;
    init.LeadCount = 3;
    init.MinComplexes = minComplexes;
    init.MinRr = minRr;
    return init;
}

QTQuant measure(const Recording& recording, const TQtInitialize& init)
{
    qt.QTInitialize(&init);
    qt.SetEcgMap(&recording.View());
    QTQuant quant;
    quant.Qt = 12345; // the library zeroes the quantum itself
    qt.FillQuant(&quant, recording.Beats(), 8, 0);
    return quant;
}

LeadShape withT(double tMv, double baseMv = 0)
{
    LeadShape shape;
    shape.TMv = tMv;
    shape.BaseMv = baseMv;
    return shape;
}

// `lead` with the late wave, a triangle from sample 200 over 215 to 222 of height `mv`.
LeadShape withLateWave(LeadShape lead, double mv)
{
    lead.LateStart = 200;
    lead.LateApex = 215;
    lead.LateEnd = 222;
    lead.LateMv = mv;
    return lead;
}

struct WaveCase
{
    const char* Name;
    LeadShape Leads[3];
    std::int32_t QOnset, J, TApex, TEnd;
    std::uint32_t TLead;
};

TEST(IntervoQuant, FindsQOnsetJTApexAndTangentTEndOnTheAveragedComplex)
{
    LeadShape earlyQ = withT(0.1);
    earlyQ.QrsOnset = -14;
    earlyQ.QrsEnd = 8;
    LeadShape lateJ = withT(0.1, -0.5);
    lateJ.QrsEnd = 16;
    LeadShape laterT = withT(0.35);
    laterT.TStart = 60;
    laterT.TApex = 100;
    laterT.TEnd = 135;
    const WaveCase cases[] = {
        { "upright T in lead 1", { withT(0.3), withT(0.15), withT(0.1) }, -10, 12, 80, 120, 0 },
        { "inverted T wins in lead 2", { withT(0.2), withT(-0.4), withT(0.1) }, -10, 12, 80, 120, 1 },
        { "levels off zero", { withT(0.2, 0.4), withT(0.1, -0.3), withT(-0.3, 0.25) }, -10, 12, 80, 120, 2 },
        { "earliest onset and latest end of the leads", { earlyQ, lateJ, laterT }, -14, 16, 100, 135, 2 },
    };
    for (const WaveCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const Recording recording(c.Leads, 250, 250);
        const QTQuant quant = measure(recording, settings());
        EXPECT_EQ(quant.ComplexCount, 8);
        EXPECT_EQ(quant.LongestRun, 8);
        EXPECT_EQ(quant.ComplexMask, 0xFFu);
        EXPECT_EQ(quant.Qt, c.TEnd - c.QOnset);
        EXPECT_EQ(quant.Jt, c.TEnd - c.J);
        EXPECT_EQ(quant.QtM, c.TApex - c.QOnset);
        EXPECT_EQ(quant.RtM, c.TApex);
        EXPECT_EQ(quant.Rr, 250);
        EXPECT_EQ(quant.Reserved48, c.TLead);
        EXPECT_EQ(quant.Position, 0); // the program's
    }
}

// What a threshold on the slope alone, or the largest deviation alone, would take for the waves:
// the trough of a q wave for the QRS onset and of an S wave for its end, a depressed ST segment
// larger than the T wave for its apex, and the steeper falling limb of a later wave in a long
// window for the T wave's.
TEST(IntervoQuant, DelineatesAcrossQAndSWavesADepressedStSegmentAndALaterWave)
{
    LeadShape q = withT(0.3);
    q.QrsOnset = -14;
    q.QTrough = -8;
    q.QMv = 0.1;
    LeadShape sWave = withT(0.3);
    sWave.STrough = 6;
    sWave.SMv = 0.5;
    sWave.QrsEnd = 14;
    LeadShape depressed = withT(0.3);
    depressed.StMv = -0.4;
    const LeadShape late = withLateWave(withT(0.3), 0.15);
    struct Case
    {
        const char* Name;
        LeadShape Lead;
        std::int32_t Rr;
        std::int32_t QOnset, J, TApex, TEnd;
    };
    const Case cases[] = {
        { "q wave", q, 250, -14, 12, 80, 120 },
        { "S wave", sWave, 250, -10, 14, 80, 120 },
        { "ST depression larger than the T wave", depressed, 250, -10, 13, 80, 120 },
        { "a later wave with a steeper limb", late, 300, -10, 12, 80, 120 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const LeadShape leads[3] = { c.Lead, withT(0.1), withT(0.1) };
        const Recording recording(leads, c.Rr, static_cast<std::int16_t>(c.Rr));
        const QTQuant quant = measure(recording, settings());
        ASSERT_EQ(quant.ComplexCount, 8);
        EXPECT_EQ(quant.RtM, c.TApex);
        EXPECT_EQ(quant.RtM - quant.QtM, c.QOnset);
        EXPECT_EQ(quant.Qt, c.TEnd - c.QOnset);
        EXPECT_EQ(quant.Jt, c.TEnd - c.J);
        EXPECT_EQ(quant.Reserved48, 0u);
    }
}

// The day's fault at 110 a minute: the P wave runs into the QRS, so that its rounded apex was the
// flattest stretch before the QRS and became the isoelectric level. Measured from that level the
// small inverted T wave of lead 2 was the largest, and its limb, never back at that level, ended
// the T wave deep in the next beat (a QT of 476 ms for 340). And a flat-topped T wave, no turning
// point, gave way to the small next P wave of a long window, which then ended the T wave.
TEST(IntervoQuant, TakesTheLevelBeforeTheQrsAndTheTWaveApexBeforeALaterSmallerWave)
{
    LeadShape fastT = withT(0.3);
    fastT.TStart = 30;
    fastT.TApex = 50;
    fastT.TEnd = 70;
    fastT.PStart = -52;
    fastT.PEnd = -10;
    fastT.PMv = 0.15;
    LeadShape fastInverted = fastT;
    fastInverted.TMv = -0.2;
    LeadShape flatTop = withT(0.3);
    flatTop.TPlateau = 12;
    flatTop.TEnd = 132;
    flatTop = withLateWave(flatTop, 0.1);
    struct Case
    {
        const char* Name;
        LeadShape Leads[3];
        std::int32_t Rr;
        std::int32_t QOnset, TApex, TEnd;
    };
    const Case cases[] = {
        { "P wave running into the QRS at RR 135", { fastT, fastInverted, fastInverted }, 135, -10, 50, 70 },
        { "flat-topped T wave, a small later wave", { flatTop, withT(0.1), withT(0.1) }, 300, -10, 80, 132 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const Recording recording(c.Leads, c.Rr, static_cast<std::int16_t>(c.Rr));
        const QTQuant quant = measure(recording, settings());
        ASSERT_EQ(quant.ComplexCount, 8);
        EXPECT_EQ(quant.Reserved48, 0u);
        EXPECT_EQ(quant.RtM, c.TApex);
        // The end of a P wave that reaches the QRS lifts the level a little: the onset comes early.
        const std::int32_t qOnset = quant.RtM - quant.QtM;
        EXPECT_NEAR(qOnset, c.QOnset, 2);
        EXPECT_NEAR(qOnset + quant.Qt, c.TEnd, 1);
    }
}

TEST(IntervoQuant, CorrectsByBazettInTenthsOfASample)
{
    const LeadShape leads[3] = { withT(0.3), withT(0.1), withT(0.1) };
    struct Case
    {
        std::int32_t Rr;
        std::int16_t OwnRr;
        double Factor; // 1 / sqrt(RR in seconds)
    };
    for (const Case& c : { Case { 250, 250, 1.0 }, Case { 250, 0, 1.0 }, Case { 200, 200, 1 / std::sqrt(0.8) } }) {
        SCOPED_TRACE(c.OwnRr);
        const Recording recording(leads, c.Rr, c.OwnRr);
        const QTQuant quant = measure(recording, settings(4, 0));
        ASSERT_EQ(quant.Qt, 130);
        EXPECT_EQ(quant.Rr, c.OwnRr);
        EXPECT_EQ(quant.Qtc, static_cast<std::int32_t>(std::trunc(10 * 130 * c.Factor)));
        EXPECT_EQ(quant.Jtc, static_cast<std::int32_t>(std::trunc(10 * 108 * c.Factor)));
        EXPECT_EQ(quant.QtMc, static_cast<std::int32_t>(std::trunc(10 * 90 * c.Factor)));
        EXPECT_EQ(quant.RtMc, static_cast<std::int32_t>(std::trunc(10 * 80 * c.Factor)));
    }
}

TEST(IntervoQuant, LeavesTheQuantumZeroWhenItCannotBeMeasured)
{
    const LeadShape upright[3] = { withT(0.3), withT(0.1), withT(0.1) };
    const LeadShape flat[3] = { withT(0.04), withT(-0.04), withT(0.02) };
    LeadShape longLimb = withT(0.8);
    longLimb.TApex = 70;
    longLimb.TEnd = 150; // the tangent meets the level past the window (130 samples at RR 160)
    const LeadShape unended[3] = { longLimb, withT(0.1), withT(0.1) };
    const Recording regular(upright, 250, 250);
    const Recording flatT(flat, 250, 250);
    const Recording shortWindow(unended, 160, 160);
    struct Case
    {
        const char* Name;
        const Recording& Signal;
        TQtInitialize Init;
    };
    const Case cases[] = {
        { "fewer beats than MinComplexes", regular, settings(9) },
        { "every RR below MinRr", regular, settings(4, 251) },
        { "flat T wave", flatT, settings() },
        { "T end past the averaged window", shortWindow, settings(4, 100) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(measure(c.Signal, c.Init), QTQuant {});
    }
}

TEST(IntervoQuant, TakesOnlyNormalBeatsWithTheirOwnRrAtLeastMinRr)
{
    const LeadShape leads[3] = { withT(0.3), withT(0.1), withT(0.1) };
    Recording recording(leads, 250, 250);
    recording.Beat(2).Rr = 150;
    recording.Beat(5).Class = 'V';
    const QTQuant quant = measure(recording, settings(4, 200));
    EXPECT_EQ(quant.ComplexMask, 0b11011011u);
    EXPECT_EQ(quant.ComplexCount, 6);
    EXPECT_EQ(quant.LongestRun, 2);
    EXPECT_EQ(quant.Qt, 130);
}

TEST(IntervoImage, PaintsTheAverageAgainstTheLevelWithMarksFromTheQuantumsIntervals)
{
    const LeadShape leads[3] = { withT(0.3, 0.5), withT(-0.2), withT(0.1) };
    const Recording recording(leads, 250, 250);
    const QTQuant quant = measure(recording, settings());
    ASSERT_EQ(quant.Qt, 130);

    // The library's own view points elsewhere: the picture reads the view it is given.
    const TSignalView none;
    qt.SetEcgMap(&none);
    TQtQuantPicture picture;
    qt.FillImage(&quant, recording.Beats(), 8, &picture, &recording.View());
    EXPECT_EQ(picture.Picture.Origin, 40);
    EXPECT_EQ(picture.Picture.Count, 40 + 220);
    // Stored convention: a larger value is a lower voltage.
    EXPECT_EQ(picture.Picture.Samples[0][0], 0);
    EXPECT_EQ(picture.Picture.Samples[0][40], -400);
    EXPECT_EQ(picture.Picture.Samples[0][40 + 80], -120);
    EXPECT_EQ(picture.Picture.Samples[1][40 + 80], 80);
    const std::int16_t marks[] = { 30, 40, 52, 120, 160 }; // Q, R, J, Tm, T
    for (int m = 0; m < TQtQuantPicture::MarkCount; ++m)
        EXPECT_EQ(picture.Marks[m], marks[m]) << m;

    QTQuant unmeasured;
    unmeasured.ComplexMask = 0xFF;
    qt.FillImage(&unmeasured, recording.Beats(), 8, &picture, &recording.View());
    EXPECT_EQ(picture.Picture.Count, 0);
    for (const std::int16_t mark : picture.Marks)
        EXPECT_EQ(mark, 0);
}

TEST(IntervoEntries, NullArgumentsDoNothing)
{
    qt.QTInitialize(nullptr);
    qt.SetEcgMap(nullptr);
    qt.FillQuant(nullptr, nullptr, 8, 0);
    QTQuant quant;
    quant.Qt = 5;
    qt.FillQuant(&quant, nullptr, 8, 0);
    EXPECT_EQ(quant, QTQuant {});
    qt.FillImage(nullptr, nullptr, 8, nullptr, nullptr);
}

} // namespace
