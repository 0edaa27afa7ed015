#include "outside/hevra/hevra.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

namespace {

// A beat list at 250 samples per second whose RR follows 200 samples (75 per minute) plus
// sinusoids at 0.1 Hz and 0.25 Hz and a step halfway; every `ectopicEvery`-th beat is ventricular.
struct Modulation
{
    double Seconds = 300;
    double Slow = 0; // amplitude at 0.1 Hz, samples
    double Fast = 0; // amplitude at 0.25 Hz, samples
    double Step = 0; // samples added from half the series on
    int EctopicEvery = 0;
    double IrregularFrom = 0, IrregularTo = 0; // seconds of an irregular response, up to 400 ms either way
};

class Study
{
public:
    explicit Study(const Modulation& m)
    {
        double t = 250;
        add(t, 'N');
        for (int n = 1;; ++n) {
            const double s = t / 250;
            double rr = 200 + m.Slow * std::sin(2 * std::numbers::pi * 0.1 * s)
                + m.Fast * std::sin(2 * std::numbers::pi * 0.25 * s) + (s >= m.Seconds / 2 ? m.Step : 0);
            if (s >= m.IrregularFrom && s < m.IrregularTo)
                rr += (n * 37) % 201 - 100;
            t += rr;
            if (t >= m.Seconds * 250)
                break;
            add(t, m.EctopicEvery > 0 && n % m.EctopicEvery == 0 ? 'V' : 'N');
        }
        for (const TComplex& c : m_beats)
            m_pointers.push_back(&c);
    }

    std::vector<TComplex>& beats() { return m_beats; }
    int last() const { return static_cast<int>(m_beats.size()) - 1; }

    _vrs_spectr_init_struct setup()
    {
        _vrs_spectr_init_struct s;
        s.Step = 1.0 / 1024;
        s.Complexes = m_pointers.data();
        s.ComplexCount = static_cast<std::int32_t>(m_pointers.size());
        s.Rhythms = m_rhythms.data();
        s.RhythmCount = static_cast<std::int32_t>(m_rhythms.size());
        return s;
    }
    // A base-rhythm segment from `from` to `to` seconds.
    void rhythm(double from, double to, std::int16_t kind)
    {
        m_rhythms.push_back({ static_cast<std::int32_t>(from * 250), static_cast<std::int32_t>(to * 250), kind });
    }
    void init()
    {
        const _vrs_spectr_init_struct s = setup();
        ASSERT_EQ(InitSpectrAnalyzer(&s, {}, 0), 0);
    }

private:
    void add(double t, char cls)
    {
        TComplex c;
        c.Position = static_cast<std::int32_t>(std::lround(t));
        c.Class = cls;
        if (!m_beats.empty())
            c.Rr = static_cast<std::int16_t>(c.Position - m_beats.back().Position);
        m_beats.push_back(c);
    }

    std::vector<TComplex> m_beats;
    std::vector<const TComplex*> m_pointers;
    std::vector<TViolate> m_rhythms;
};

_vrs_spectra_report reportOf(int kind, int first, int last)
{
    _vrs_spectra_report r;
    const int answer = kind == VrsBurgKind ? GetBergSpectrum(first, last, 0) : GetFFTSpectrum(first, last, 0);
    EXPECT_EQ(answer, 0) << kind;
    EXPECT_EQ(GetSpectralParams(kind, &r), 0) << kind;
    return r;
}

class SpectrumTest : public ::testing::Test
{
protected:
    void TearDown() override { DestroyRRs(); }
};

TEST_F(SpectrumTest, LowFrequencyModulationByBothMethods)
{
    // 50 ms at 0.1 Hz: A²/2 = 1,250 ms², reported as 12.5 hundreds of ms².
    Study study({ .Slow = 12.5 });
    study.init();
    EXPECT_GE(GetStationarity(0, study.last(), 0), 0);
    for (const int kind : { VrsBurgKind, VrsFourierKind }) {
        const _vrs_spectra_report r = reportOf(kind, 0, study.last());
        EXPECT_NEAR(r.LfPeak, 0.1, 0.005) << kind;
        EXPECT_NEAR(r.Lf, 12.5, 1.25) << kind;
        EXPECT_LT(r.Hf, 0.1) << kind;
        EXPECT_DOUBLE_EQ(r.Total, r.Vlf + r.Lf + r.Hf) << kind;
        EXPECT_NEAR(r.LfNorm + r.HfNorm, 100, 1e-9) << kind;
        EXPECT_DOUBLE_EQ(r.LfHf, r.Lf / r.Hf) << kind;
        EXPECT_DOUBLE_EQ(r.LfLower, 0.04) << kind;
        EXPECT_DOUBLE_EQ(r.HfLower, 0.15) << kind;
        EXPECT_GT(GetAmpByFreq(kind, 0.1), 100 * GetAmpByFreq(kind, 0.3)) << kind;
        // Densities in s²/Hz: a Hann window of 300 s spreads the tone's 0.00125 s² over an
        // equivalent bandwidth of 1.5 / 300 Hz, a peak of about 0.25 s²/Hz.
        if (kind == VrsFourierKind) {
            EXPECT_NEAR(GetAmpByFreq(kind, r.LfPeak), 0.25, 0.05) << kind;
        }
        DestroySpectrum(kind);
    }
}

TEST_F(SpectrumTest, HighFrequencyModulationGoesToHf)
{
    Study study({ .Fast = 12.5 });
    study.init();
    for (const int kind : { VrsBurgKind, VrsFourierKind }) {
        const _vrs_spectra_report r = reportOf(kind, 0, study.last());
        EXPECT_NEAR(r.HfPeak, 0.25, 0.005) << kind;
        EXPECT_NEAR(r.Hf, 12.5, 1.25) << kind;
        EXPECT_LT(r.Lf, 0.1) << kind;
        EXPECT_GT(r.HfNorm, 99) << kind;
    }
}

// A breathing sinus arrhythmia of 160 ms at 0.25 Hz, five beats a breath: the cycle jumps by more
// than a fifth from one beat to the next, and the tachogram keeps every interval of it.
TEST_F(SpectrumTest, ASinusArrhythmiaThatJumpsByMoreThanAFifthKeepsItsHf)
{
    Study study({ .Fast = 40 });
    study.init();
    int jumps = 0;
    for (std::size_t n = 2; n < study.beats().size(); ++n)
        jumps += std::abs(study.beats()[n].Rr - study.beats()[n - 1].Rr) * 5 > study.beats()[n - 1].Rr ? 1 : 0;
    ASSERT_GT(jumps, 50);
    const _vrs_spectra_report r = reportOf(VrsFourierKind, 0, study.last());
    // A²/2 = 12,800 ms².
    EXPECT_NEAR(r.Hf, 128, 12.8);
}

TEST_F(SpectrumTest, StationarityOfSteadyAndSteppedSeries)
{
    Study steady({ .Fast = 12.5 });
    steady.init();
    const int s = GetStationarity(0, steady.last(), 0);
    EXPECT_GE(s, 0);
    EXPECT_LT(s, 20);

    Study stepped({ .Fast = 12.5, .Step = 25 });
    stepped.init();
    EXPECT_EQ(GetStationarity(0, stepped.last(), 0), -1);

    // A series that does not vary is stationary.
    Study constant({});
    constant.init();
    EXPECT_EQ(GetStationarity(0, constant.last(), 0), 0);
}

TEST_F(SpectrumTest, FragmentsThatAreNotAnalysable)
{
    Study study({ .Slow = 12.5 });
    study.init();
    struct Case
    {
        const char* what;
        int first, last;
    };
    // 40 seconds; 60 seconds but only 49 intervals is not possible at 75 per minute, so a
    // reversed and a one-beat fragment stand beside it.
    const Case cases[] = { { "40 seconds", 10, 60 }, { "reversed", 60, 10 }, { "one beat", 5, 5 },
        { "beyond the list", study.last() + 1, study.last() + 100 } };
    for (const Case& c : cases) {
        EXPECT_EQ(GetStationarity(c.first, c.last, 0), -1) << c.what;
        EXPECT_EQ(GetBergSpectrum(c.first, c.last, 0), -1) << c.what;
        EXPECT_EQ(GetFFTSpectrum(c.first, c.last, 0), -1) << c.what;
        _vrs_spectra_report r;
        EXPECT_EQ(GetSpectralParams(VrsFourierKind, &r), -1) << c.what << ": a failed spectrum keeps none";
    }
    EXPECT_EQ(GetFFTSpectrum(0, 80, 0), 0) << "80 beats over 64 s are enough";

    // Every fifth beat ventricular: two of five intervals are not NN (60 % NN).
    Study ectopic({ .Slow = 12.5, .EctopicEvery = 5 });
    ectopic.init();
    EXPECT_EQ(GetStationarity(0, ectopic.last(), 0), -1);
    EXPECT_EQ(GetBergSpectrum(0, ectopic.last(), 0), -1);
    // Every eleventh: 82 % NN.
    Study fewer({ .Slow = 12.5, .EctopicEvery = 11 });
    fewer.init();
    EXPECT_EQ(GetFFTSpectrum(0, fewer.last(), 0), 0);
}

// Twenty seconds of irregular response in five minutes of sinus rhythm: as fibrillation or
// flutter they are bridged with the margin around the episode like any interval that is not NN,
// and the HF band keeps what the sinus rhythm with that stretch bridged gives; read as sinus
// rhythm, the NN rule finds them irregular and bridges them all the same, where taking them in
// would multiply it.
TEST_F(SpectrumTest, FibrillationAndFlutterAreBridged)
{
    Study bridged({ .Slow = 12.5, .Fast = 6 });
    for (TComplex& c : bridged.beats())
        if (c.Position > (140 - 15) * 250 && c.Position < (160 + 15) * 250)
            c.Class = 'U';
    bridged.init();
    const double hf = reportOf(VrsFourierKind, 0, bridged.last()).Hf;

    for (const std::int16_t kind : { formats::RhythmAtrialFibrillation, formats::RhythmAtrialFlutter }) {
        Study study({ .Slow = 12.5, .Fast = 6, .IrregularFrom = 140, .IrregularTo = 160 });
        study.rhythm(0, 139.9, formats::RhythmSinus);
        study.rhythm(139.9, 160.1, kind);
        study.rhythm(160.1, 300, formats::RhythmSinus);
        study.init();
        EXPECT_NEAR(reportOf(VrsFourierKind, 0, study.last()).Hf, hf, 0.1 * hf) << kind;
    }
    Study sinus({ .Slow = 12.5, .Fast = 6, .IrregularFrom = 140, .IrregularTo = 160 });
    sinus.rhythm(0, 300, formats::RhythmSinusArrhythmia);
    sinus.init();
    EXPECT_LT(reportOf(VrsFourierKind, 0, sinus.last()).Hf, 1.5 * hf);
}

TEST_F(SpectrumTest, SpectraNoLongerReadTheCallersArrays)
{
    Study study({ .Slow = 12.5, .Fast = 6 });
    study.init();
    const _vrs_spectra_report before = reportOf(VrsFourierKind, 0, study.last());

    Study same({ .Slow = 12.5, .Fast = 6 });
    same.init();
    for (TComplex& c : same.beats()) {
        c.Class = 'V';
        c.Rr = 0;
    }
    same.beats().clear();
    same.beats().shrink_to_fit();
    EXPECT_GE(GetStationarity(0, study.last(), 0), 0);
    const _vrs_spectra_report after = reportOf(VrsFourierKind, 0, study.last());
    EXPECT_DOUBLE_EQ(after.Lf, before.Lf);
    EXPECT_DOUBLE_EQ(after.Hf, before.Hf);
    EXPECT_DOUBLE_EQ(after.LfPeak, before.LfPeak);
}

TEST_F(SpectrumTest, CallsOutOfOrderAnswerZerosOrMinusOne)
{
    DestroyRRs();
    _vrs_spectra_report r;
    r.Lf = 5;
    EXPECT_EQ(GetStationarity(0, 100, 0), -1);
    EXPECT_EQ(GetBergSpectrum(0, 100, 0), -1);
    EXPECT_EQ(GetFFTSpectrum(0, 100, 0), -1);
    EXPECT_EQ(GetSpectralParams(VrsBurgKind, &r), -1);
    EXPECT_EQ(r.Lf, 0);
    EXPECT_EQ(GetAmpByFreq(VrsFourierKind, 0.1), 0);
    EXPECT_EQ(InitSpectrAnalyzer(nullptr, {}, 0), -1);
    EXPECT_EQ(GetSpectralParams(VrsFourierKind, nullptr), -1);
    DestroySpectrum(0);
    DestroySpectrum(7);

    Study study({ .Slow = 12.5 });
    study.init();
    EXPECT_EQ(GetSpectralParams(VrsBurgKind, &r), -1) << "a report before a spectrum";
    reportOf(VrsBurgKind, 0, study.last());
    reportOf(VrsFourierKind, 0, study.last());
    EXPECT_EQ(GetAmpByFreq(VrsFourierKind, -0.1), 0);
    EXPECT_EQ(GetAmpByFreq(VrsFourierKind, 2.01), 0);
    EXPECT_EQ(GetAmpByFreq(7, 0.1), 0);
    EXPECT_EQ(GetSpectralParams(7, &r), -1);
    DestroySpectrum(VrsFourierKind);
    EXPECT_EQ(GetSpectralParams(VrsFourierKind, &r), -1);
    EXPECT_EQ(GetAmpByFreq(VrsFourierKind, 0.1), 0);
    EXPECT_EQ(GetSpectralParams(VrsBurgKind, &r), 0) << "the other kind stays";
    DestroyRRs();
    EXPECT_EQ(GetSpectralParams(VrsBurgKind, &r), -1);
}

TEST_F(SpectrumTest, ProgressIsToldAndCanCancel)
{
    Study study({ .Slow = 12.5 });
    _vrs_spectr_init_struct s = study.setup();
    int calls = 0;
    EXPECT_EQ(InitSpectrAnalyzer(
                  &s,
                  [&](int done, int total, bool&) {
                      ++calls;
                      EXPECT_EQ(done, total);
                  },
                  0),
        0);
    EXPECT_GE(calls, 1);
    EXPECT_EQ(InitSpectrAnalyzer(
                  &s, [](int, int, bool& cancel) { cancel = true; }, 0),
        -1);
    EXPECT_EQ(GetStationarity(0, study.last(), 0), -1) << "nothing is kept of a cancelled copy";
}

} // namespace
