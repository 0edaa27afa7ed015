/*
 * Computes power spectra of beat-interval fragments from its own copy of the caller's lists.
 * init() takes the copy and fixes the frequency grid; spectrum() then builds a fragment's
 * tachogram, detrends it and keeps one density per kind, which params() and density() read until
 * destroy() or the next spectrum() of that kind. The latest tachogram is cached and shared by
 * stationarity() and both kinds of spectrum. Before a completed init() these methods have nothing
 * to work on and return -1 or 0.
 */
#include "outside/hevra/spectrum.h"

#include <algorithm>
#include <cmath>

#include "outside/hevra/estimators.h"

namespace hevra {
namespace {

// The Welch window for a grid step: 4 Hz / step points, the nearest power of two.
int windowFor(double step)
{
    // Written as a negation so that a NaN step takes the default too, like zero and negative ones.
    if (!(step > 0))
        step = VrsDefaultStep;
    // The clamp holds the exponent between 8 and 15. A step of 0.01 Hz gives 400 points, log2 of
    // about 8.64, rounded to 9: a window of 512.
    const double points = std::clamp(VrsResampleRate / step, 256.0, 32768.0);
    return 1 << static_cast<int>(std::lround(std::log2(points)));
}

struct Band
{
    double Power = 0;
    double Peak = 0;
};

// The band's power as the sum of density x step (or, given a model, its density's integral) and
// the grid frequency of its highest density.
Band bandOf(const std::vector<double>& density, double step, double lower, double upper, const ArModel* model)
{
    Band band;
    // Below zero, so that a band whose densities are all zero still reports its first grid
    // frequency as the peak.
    double highest = -1;
    for (std::size_t j = 0; j < density.size(); ++j) {
        const double f = static_cast<double>(j) * step;
        // Half-open, so that a grid point on the border of two bands counts in the upper one
        // alone.
        if (f < lower || f >= upper)
            continue;
        band.Power += density[j] * step;
        if (density[j] > highest) {
            highest = density[j];
            band.Peak = f;
        }
    }
    // The model's integral replaces the grid sum; the peak still comes from the grid.
    if (model != nullptr)
        band.Power = model->power(lower, upper);
    band.Power *= 1e4; // s² to hundreds of ms²
    return band;
}

} // namespace

bool SpectrumAnalyzer::init(const _vrs_spectr_init_struct& setup, const TVrsProgress& progress)
{
    destroyCopy();
    const std::int32_t count = setup.Complexes != nullptr ? std::max(setup.ComplexCount, 0) : 0;
    m_beats.resize(static_cast<std::size_t>(count));
    std::int32_t position = 0;
    for (std::int32_t i = 0; i < count; ++i) {
        const TComplex* c = setup.Complexes[i];
        BeatCopy& b = m_beats[static_cast<std::size_t>(i)];
        if (c != nullptr) {
            position = c->Position;
            b.Rr = c->Rr;
            // Class 0 is kept for null entries, so a real beat without a class is stored as 'U'.
            b.Class = c->Class != 0 ? c->Class : 'U';
            b.Marks = MarksOf(*c);
        }
        // A null entry takes the position of the last real beat before it, so that it does not
        // throw the times back to 0.
        b.Position = position;
    }
    const std::int32_t events = setup.Events != nullptr ? std::max(setup.EventCount, 0) : 0;
    m_events.reserve(static_cast<std::size_t>(events));
    for (std::int32_t i = 0; i < events; ++i)
        if (setup.Events[i] != nullptr)
            m_events.push_back(*setup.Events[i]);
    const std::int32_t rhythms = setup.Rhythms != nullptr ? std::max(setup.RhythmCount, 0) : 0;
    for (std::int32_t i = 0; i < rhythms; ++i)
        if (VrsLeavesOut(setup.Rhythms[i].Type) || VrsNotSinusRhythm(setup.Rhythms[i].Type))
            m_episodes.push_back(setup.Rhythms[i]);
    m_window = windowFor(setup.Step);
    // The step that the rounded window really gives: 4 / 512 = 0.0078125 Hz where 0.01 was asked
    // for. Densities are read back with this one.
    m_step = VrsResampleRate / m_window;
    if (progress) {
        bool cancel = false;
        progress(count, count, cancel);
        if (cancel) {
            destroyCopy();
            return false;
        }
    }
    m_copied = true;
    return true;
}

void SpectrumAnalyzer::destroyCopy()
{
    *this = SpectrumAnalyzer {};
}

const Tachogram& SpectrumAnalyzer::tachogram(int first, int last)
{
    // The key is the pair as asked for, before clamping. Beats change only through init(), which
    // also resets the key, so a match is never stale. The returned reference is overwritten by the
    // next call for another fragment.
    if (first != m_first || last != m_last) {
        m_tachogram = BuildTachogram(m_beats, m_events, m_episodes, first, last);
        m_first = first;
        m_last = last;
    }
    return m_tachogram;
}

int SpectrumAnalyzer::stationarity(int first, int last)
{
    if (!m_copied)
        return -1;
    const Tachogram& t = tachogram(first, last);
    if (!t.Analysable)
        return -1;
    const int s = Stationarity(t.Values);
    return s >= VrsNotStationary ? -1 : s;
}

int SpectrumAnalyzer::spectrum(int kind, int first, int last)
{
    if (kind != VrsBurgKind && kind != VrsFourierKind)
        return -1;
    std::vector<double>& out = m_spectra[static_cast<std::size_t>(kind)];
    // Cleared before the checks, so that a failed call leaves no spectrum of an earlier fragment
    // behind.
    out.clear();
    if (!m_copied)
        return -1;
    const Tachogram& t = tachogram(first, last);
    if (!t.Analysable)
        return -1;
    // Detrending works on a copy: the cached tachogram must stay as built for stationarity().
    std::vector<double> values = t.Values;
    Detrend(values);
    if (kind == VrsBurgKind) {
        m_model = BurgModel(values, VrsBurgOrder, VrsResampleRate);
        out = ArDensity(m_model, m_window);
    } else {
        out = WelchDensity(values, VrsResampleRate, m_window);
    }
    return 0;
}

const std::vector<double>* SpectrumAnalyzer::kept(int kind) const
{
    if (kind != VrsBurgKind && kind != VrsFourierKind)
        return nullptr;
    const std::vector<double>& d = m_spectra[static_cast<std::size_t>(kind)];
    // An empty density stands for none, so callers may rely on at least one entry.
    return d.empty() ? nullptr : &d;
}

int SpectrumAnalyzer::params(int kind, _vrs_spectra_report& out) const
{
    out = _vrs_spectra_report {};
    const std::vector<double>* d = kept(kind);
    if (d == nullptr)
        return -1;
    const ArModel* model = kind == VrsBurgKind ? &m_model : nullptr;
    const Band vlf = bandOf(*d, m_step, VrsVlfLower, VrsLfLower, model);
    const Band lf = bandOf(*d, m_step, VrsLfLower, VrsHfLower, model);
    const Band hf = bandOf(*d, m_step, VrsHfLower, VrsHfUpper, model);
    out.Vlf = vlf.Power;
    out.Lf = lf.Power;
    out.Hf = hf.Power;
    out.Total = vlf.Power + lf.Power + hf.Power;
    // VLF stays out of the normalised powers: LF 6 and HF 4 give 60 and 40, with a ratio of 1.5.
    // Without LF and HF they stay 0.
    if (lf.Power + hf.Power > 0) {
        out.LfNorm = 100 * lf.Power / (lf.Power + hf.Power);
        out.HfNorm = 100 * hf.Power / (lf.Power + hf.Power);
    }
    out.LfHf = hf.Power > 0 ? lf.Power / hf.Power : 0;
    out.VlfPeak = vlf.Peak;
    out.LfPeak = lf.Peak;
    out.HfPeak = hf.Peak;
    out.LfLower = VrsLfLower;
    out.HfLower = VrsHfLower;
    return 0;
}

double SpectrumAnalyzer::density(int kind, double frequency) const
{
    const std::vector<double>* d = kept(kind);
    if (d == nullptr || !(frequency >= 0) || frequency > VrsMaxFrequency)
        return 0;
    const double x = frequency / m_step;
    // Linear between grid points: 0.01 Hz on a step of 0.0078125 is x = 1.28, so entry 1 plus 0.28
    // of the way to entry 2. Past the last pair the last entry stands.
    const auto j = std::min(static_cast<std::size_t>(x), d->size() - 1);
    if (j + 1 >= d->size())
        return (*d)[j];
    const double w = x - static_cast<double>(j);
    return (*d)[j] + w * ((*d)[j + 1] - (*d)[j]);
}

void SpectrumAnalyzer::destroy(int kind)
{
    if (kind == VrsBurgKind || kind == VrsFourierKind)
        m_spectra[static_cast<std::size_t>(kind)].clear();
}

} // namespace hevra
