#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "formats/complex.h"

namespace rhythm {

// The profile's values as the analysis uses them, in samples.
struct Limits
{
    std::int32_t MinPause = 350; // shortest pause
    std::int32_t MaxRr = 2500; // longest interval that is still an interval between beats
    std::int32_t MaxPreEctopic = 0; // longest interval before an extrasystole; 0 no limit
};

// Where the beat recognition leaves its atrial likeness in TComplex::Reserved80 (its header,
// which this library does not include, names it RecogAtrialLikenessByte; the rhythm tests check
// that they agree).
inline constexpr std::size_t AtrialLikenessByte = 0;
// Where it leaves whether the beat lies in noise (RecogNoiseByte): 1 in noise, 0 not or not known.
inline constexpr std::size_t NoiseByte = 2;

// One beat of the analysed series (artefact marks removed).
struct Beat
{
    std::int32_t Position = 0;
    std::int32_t Lo = 0; // extent, clamped so that neighbours never overlap: Lo <= Position <= Hi
    std::int32_t Hi = 0;
    std::int32_t Rr = 0; // samples from the beat before (0 for the first)
    char Class = 'U'; // 'N', 'V', 'P', 'U' or 'F'
    // Rr is a measured interval: no artefact mark inside, at most MaxRr, and when at least MinPause
    // long, no refused stretch right beside it (BuildBeats)
    bool Measured = false;
    // Rr tells the beat's timing: measured, or in noise at most MaxRr apart, the artefact marks
    // between being the noise's own peaks (the prematurity pass reads it where noise hides P waves)
    bool Timed = false;
    std::int16_t POffset = 0; // P wave, as the beat carries it; 0 none
    std::uint8_t PConfidence = 0;
    std::int16_t PAmplitude = 0; // P amplitude on the first lead that has one
    std::int16_t QrsOnset = 0;
    std::int16_t QrsWidth = 0; // QRS end - QRS onset; 0 when either is not set
    std::int16_t TEnd = 0; // T end after the position, as the beat carries it; 0 not set
    // The recognition's atrial likeness (recog.h): how much the stretch before the beat where its
    // P wave lies looks like that of the sinus beats, as a correlation in hundredths;
    // AtrialKnown false when the beat does not carry it.
    bool AtrialKnown = false;
    std::int16_t AtrialLikeness = 0;
    // The recognition found the beat in noise, which may blur its P wave: its likeness may be low
    // with a sinus P wave under it.
    bool InNoise = false;
};

// Builds the series from the caller's beats: null entries skipped, put in position order (on the
// copy) when needed, a second beat at a position dropped, artefact marks dropped (the interval
// across one is not measured, nor an interval of pause length right beside a run of two or more
// of them or a gap longer than MaxRr), extents clamped.
std::vector<Beat> BuildBeats(const TComplex* const* complexes, std::int32_t count, const Limits& limits);

} // namespace rhythm
