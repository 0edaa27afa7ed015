#include "tools/hrv-eval/shortterm.h"

#include <cmath>

#include "tools/hrv-eval/definitions.h"
#include "tools/hrv-eval/spectra.h"

namespace hrveval {

double RelativeDifference(double program, double truth)
{
    if (truth == 0)
        return program == 0 ? 0 : std::nan("");
    return 100 * (program - truth) / truth;
}

bool StretchComparison::spectra() const
{
    return !std::isnan(HfProgram) && !std::isnan(HfTruth);
}

bool StretchComparison::fails() const
{
    return Judgement == StretchJudgement::SpectrumOneSided || Judgement == StretchJudgement::FiguresOneSided
        || Judgement == StretchJudgement::Outside;
}

ShortTermComparison CompareShortTerm(const Series& program, const AnnotatedSeries& truth, std::int64_t seconds)
{
    const double length = ShortTermStretch / Rate;
    const auto stretches = static_cast<std::size_t>(std::ceil(static_cast<double>(seconds) / length));
    ShortTermComparison out;
    out.Stretches.reserve(stretches);
    std::size_t next = 0; // the truth's first NN interval not before the stretch
    std::size_t nextBeat = 0; // the truth's first beat not before the stretch
    for (std::size_t k = 0; k < stretches; ++k) {
        StretchComparison& s = out.Stretches.emplace_back();
        const double begin = static_cast<double>(k) * length, end = begin + length;
        s.Begin = begin;
        const auto from = static_cast<std::int64_t>(k) * ShortTermStretch;
        const Series window = Window(program, from, from + ShortTermStretch);
        AnnotatedSeries picked;
        picked.Nn = NnIntervalsOf(window);
        for (const TComplex& c : window.Beats)
            picked.Beats.push_back(c.Position / Rate);
        // The truth's stretch cut as the program's is: its beats within it, and the NN intervals
        // between two of them, so that both sides' spectra ask the same share of the same time.
        AnnotatedSeries cut;
        std::vector<NnInterval>& nt = cut.Nn;
        while (next < truth.Nn.size() && truth.Nn[next].Time < begin)
            ++next;
        for (std::size_t i = next; i < truth.Nn.size() && truth.Nn[i].Time < end; ++i)
            if (truth.Nn[i].Time - truth.Nn[i].Rr / 1000 >= begin - 1e-9)
                nt.push_back({ truth.Nn[i].Time, truth.Nn[i].Rr, truth.Nn[i].FollowsNn && !nt.empty() });
        while (nextBeat < truth.Beats.size() && truth.Beats[nextBeat] < begin)
            ++nextBeat;
        for (std::size_t i = nextBeat; i < truth.Beats.size() && truth.Beats[i] < end; ++i)
            cut.Beats.push_back(truth.Beats[i]);
        s.HfTruth = AnnotatedHf(cut, begin, end);
        s.HfProgram = AnnotatedHf(picked, begin, end);
        s.Program = FiguresOf(picked.Nn);
        s.Truth = FiguresOf(nt);
        s.ProgramNn = std::move(picked.Nn);
        s.TruthNn = std::move(nt);
        const auto minNn = static_cast<std::int64_t>(MinStretchNn);
        const bool figuresP = s.Program.Nn >= minNn, figuresT = s.Truth.Nn >= minNn;
        if (std::isnan(s.HfTruth) && std::isnan(s.HfProgram) && !figuresP && !figuresT) {
            ++out.Neither;
            continue;
        }
        if (std::isnan(s.HfTruth) != std::isnan(s.HfProgram)) {
            ++out.OneSided;
            s.Judgement = StretchJudgement::SpectrumOneSided;
            continue;
        }
        // Without a spectrum on either side (NN intervals too few or too scattered for one: a
        // focus firing every few beats), SDNN and RMSSD still stand on both, or fail on one only.
        const bool spectra = s.spectra();
        if (!spectra && figuresP != figuresT) {
            ++out.OneSided;
            s.Judgement = StretchJudgement::FiguresOneSided;
            continue;
        }
        ++(spectra ? out.Spectra : out.TimeDomain);
        s.Difference[0] = RelativeDifference(s.Program.Sdnn, s.Truth.Sdnn);
        s.Difference[1] = RelativeDifference(s.Program.Rmssd, s.Truth.Rmssd);
        s.Difference[2] = spectra ? RelativeDifference(s.HfProgram, s.HfTruth) : 0;
        bool within = true;
        for (int f = 0; f < 3; ++f) {
            // NaN is never within.
            within = within && std::fabs(s.Difference[f]) <= ShortTermTolerance;
            if (!(std::fabs(s.Difference[f]) <= std::fabs(out.Largest[f])))
                out.Largest[f] = std::isnan(s.Difference[f]) ? 1e9 : s.Difference[f];
        }
        s.Judgement = within ? StretchJudgement::Within : StretchJudgement::Outside;
        out.Outside += within ? 0 : 1;
    }
    return out;
}

} // namespace hrveval
