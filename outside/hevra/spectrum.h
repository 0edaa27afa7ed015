#pragma once

#include <array>
#include <vector>

#include "outside/hevra/estimators.h"
#include "outside/hevra/hevra.h"
#include "outside/hevra/tachogram.h"

namespace hevra {

// The spectra of fragments of one copied beat list (the library's header tells the methods).
class SpectrumAnalyzer
{
public:
    bool init(const _vrs_spectr_init_struct& setup, const TVrsProgress& progress);
    void destroyCopy();

    int stationarity(int first, int last);
    int spectrum(int kind, int first, int last);
    int params(int kind, _vrs_spectra_report& out) const;
    double density(int kind, double frequency) const;
    void destroy(int kind);

private:
    const Tachogram& tachogram(int first, int last);
    const std::vector<double>* kept(int kind) const;

    bool m_copied = false;
    std::vector<BeatCopy> m_beats;
    std::vector<TViolate> m_events;
    std::vector<TViolate> m_episodes; // base-rhythm segments that hold no NN interval, in start order
    int m_window = 4096; // Welch window, points at 4 Hz
    double m_step = VrsDefaultStep;

    int m_first = -1, m_last = -1; // the fragment of m_tachogram
    Tachogram m_tachogram;
    std::array<std::vector<double>, 2> m_spectra; // densities per kind; empty: none
    ArModel m_model; // of the autoregressive spectrum
};

} // namespace hevra
