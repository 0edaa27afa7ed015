#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "outside/recog/signal.h"

namespace recog {

// The stretch before a beat where its P wave lies (from 272 ms to 40 ms before the fiducial
// point: a PR interval up to about 230 ms with a P wave up to about 110 ms), kept per shape
// lead with two more samples on each side for alignment.
inline constexpr int AtrialFrom = Ms(272);
inline constexpr int AtrialTo = Ms(40);
inline constexpr int AtrialShift = 2; // alignment of a window to the template, samples
inline constexpr int AtrialLength = AtrialFrom - AtrialTo + 1;
inline constexpr int AtrialRead = AtrialLength + 2 * AtrialShift;

struct AtrialWindow
{
    // Lead[l][k] is the smoothed signal at Position - AtrialFrom - AtrialShift + k.
    std::array<std::array<float, AtrialRead>, 3> Lead {};
    int Leads = 0;
};

// The patient's usual atrial wave and how much a beat's wave is like it.
//
// The template is the running mean of the windows of sinus beats: beats of the normal family
// that come no earlier than 90 % of the longer normal intervals (LongCycles, so that atrial
// premature beats of the normal shape teach nothing even where they outnumber the sinus beats)
// and no later than 160 % (so that the beats after a compensatory pause count and escape
// beats do not), so that the P wave of the sinus node, and not the T wave of the beat before an
// early one, is what is averaged; after a beat of another shape, only at 120 % or later (a
// ventricular beat's T wave reaches into the window of a sinus beat that follows it sooner).
// A window with far less in it than those learnt (a quarter of their mean energy) holds no P wave
// and teaches nothing; nor, once the template has settled (learnt from the longer cycles of a
// full memory, a template's worth of windows in a row like it: fibrillation waves never are),
// does one less alike than a sinus wave is (a junctional rhythm's retrograde wave), unless such
// windows go on for a thousand sinus beats.
// Each window is detrended per lead (a straight line fitted by least squares is taken away),
// which removes the baseline and its slow wander and keeps the shape.
//
// A beat's likeness is the correlation of its detrended window with the template over all shape
// leads together, at the best of a few sample shifts. A premature
// beat from an ectopic atrial focus has a P wave of another shape, or one hidden in the T wave
// before it, or none: its likeness is low while that of the sinus beats around it stays high.
class AtrialTemplate
{
public:
    // Members averaged into the template, and members needed before it is used.
    static constexpr int Memory = 32;
    static constexpr int Needed = 8;
    // A window less alike than this teaches nothing (BeatRun), unless this many in a row are.
    static constexpr float Unlike = 0.7f;
    static constexpr int Relearn = 1024;

    // The likeness of a window to the template: a correlation in [-1, 1]. False while the
    // template is not yet known.
    bool Compare(const AtrialWindow& window, float& correlation) const;

    // Averages a sinus beat's window into the template.
    void Learn(const AtrialWindow& window);

    bool Known() const { return m_count >= Needed; }

private:
    // A window with less than 1 / FlatShare of the mean energy of those learnt holds no wave.
    static constexpr double FlatShare = 4;

    std::array<std::array<float, AtrialLength>, 3> m_template {};
    double m_energy = 0; // running mean of the learnt windows' detrended energy
    int m_leads = 0;
    int m_count = 0;
};

// The longer cycles of the normal beats over their last 64: the cycle that sinus beats end. A
// shorter memory (the classifier's last 16 intervals) is overrun by a run of atrial premature
// beats of the normal shape, which then teach their own P wave as the sinus one; and where atrial
// beats outnumber the sinus beats of a slow sinus rhythm, only the upper eighth of the intervals
// is still sinus.
class LongCycles
{
public:
    void Add(std::int64_t rr);
    // The interval seven eighths of the way up those kept; 0 while none is known.
    double Long() const { return m_long; }
    // The memory is full: Long() no longer leans on the first intervals.
    bool Full() const { return m_count == Memory; }

private:
    static constexpr std::size_t Memory = 64;
    std::array<std::int32_t, Memory> m_values {};
    std::size_t m_next = 0;
    std::size_t m_count = 0;
    double m_long = 0;
};

// The likeness as the beat record carries it (a byte of TComplex::Reserved80, see recog.h).
std::uint8_t AtrialLikenessCode(bool known, float correlation);

} // namespace recog
