#pragma once

#include <cstdint>
#include <vector>

#include "tools/hrv-eval/annotated.h"
#include "tools/hrv-eval/nnfigures.h"
#include "tools/hrv-eval/series.h"

namespace hrveval {

// Percent of the truth's value; none (NaN) when the truth has none and the program has some.
double RelativeDifference(double program, double truth);

// How far a stretch's SDNN, RMSSD and HF may lie from the truth's, in percent of the truth's.
inline constexpr double ShortTermTolerance = 5;

// What a five-minute stretch shows on both sides. A figure on one side only fails, as does one
// on both sides more than ShortTermTolerance from the truth's; a stretch with no figure on either
// side is not judged.
enum class StretchJudgement
{
    Neither, // no spectrum and fewer than MinStretchNn NN intervals on both sides
    SpectrumOneSided,
    FiguresOneSided, // no spectrum on either side, SDNN and RMSSD on one only
    Within,
    Outside,
};

struct StretchComparison
{
    double Begin = 0; // seconds
    std::vector<NnInterval> ProgramNn; // the NN intervals the library picks in the stretch
    std::vector<NnInterval> TruthNn; // the truth's whose two beats lie in it
    NnFigures Program, Truth;
    double HfProgram = 0, HfTruth = 0; // ms², this tool's own estimate on both sides; NaN without a spectrum
    // SDNN, RMSSD and HF in percent of the truth's, where the stretch is Within or Outside (HF 0
    // without spectra).
    double Difference[3] = {};
    StretchJudgement Judgement = StretchJudgement::Neither;

    bool spectra() const; // a spectrum on both sides
    bool fails() const;
};

struct ShortTermComparison
{
    std::vector<StretchComparison> Stretches; // every stretch from time 0, judged or not
    int Spectra = 0; // judged with a spectrum on both sides
    int TimeDomain = 0; // judged by SDNN and RMSSD alone
    int Neither = 0;
    int OneSided = 0; // failures: a spectrum, or SDNN and RMSSD, on one side only
    int Outside = 0; // failures: more than ShortTermTolerance apart
    double Largest[3] = {}; // SDNN, RMSSD, HF over the judged stretches, percent (1e9 for none)

    int failures() const { return OneSided + Outside; }
    bool passes() const { return failures() == 0; }
};

// Five minutes by five minutes up to `seconds`, as the HRV page's summary table asks the library
// for each stretch alone: the program's SDNN, RMSSD and HF over the NN intervals the library picks
// in the stretch (unrounded) against the truth's over its own NN series, HF by this tool's own
// estimate on both sides (AnnotatedHf) over each stretch cut alike, so that what differs is which
// intervals count. Without a spectrum on either side (NN intervals too few or too scattered for
// one), SDNN and RMSSD are compared where both sides hold MinStretchNn NN intervals or more.
ShortTermComparison CompareShortTerm(const Series& program, const AnnotatedSeries& truth, std::int64_t seconds);

} // namespace hrveval
