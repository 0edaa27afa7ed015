#pragma once

// Baseline filter of the ECG: removes the slow wander of the isoelectric line (breathing,
// electrode drift, movement) from every lead of a recording while leaving the P wave, the QRS
// complex, the ST segment and the T wave in place. A static library linked into the program;
// this header is its whole interface.
//
// Use (one pass over a recording):
//   PurixFilter filter;
//   InitFilter(filter, init);                  // lead count and ADC resolution
//   for the first 1024 frames:  FilterPutSample(filter, frame);
//   for every further frame:    FilterPutSample(filter, frame); FilterPopSample(filter, out);
//   1024 times:                 FilterPopSample(filter, out);      // flush
// Every pop returns the filtered frame that was put exactly PurixDelay (1024) frames earlier;
// after the last put, the pops return the remaining frames in the order they were put. So n puts
// and n pops give back n frames, frame i of the output belonging to frame i of the input.
//
// Response. Linear phase (a symmetric kernel centred on the delay), so no wave is shifted or
// bent out of shape by the filter. The output is the input minus its baseline, the baseline
// being a low-pass of the input built from cascaded moving averages (exact integer running sums,
// so there is no drift over a 48-hour recording):
//   - wander is removed below about 0.5 Hz: what is left of it is under 1 % at 0.1 Hz, under
//     10 % at 0.2 Hz, under a third at 0.3 Hz; the half-power point lies near 0.45 Hz; a
//     constant offset is removed exactly;
//   - from 0.67 Hz up (heart rates of 40 per minute and faster, and every wave of the complex)
//     the gain is 1 within 1 %; the level of the ST segment against the PR segment moves by
//     less than a microvolt on a clean beat train at 40 to 150 beats per minute.
// Near the two ends of the recording the missing signal is taken as the mirror image of the
// signal inside, so the first and last seconds are filtered as well as the rest.
//
// Units and ranges. Samples are in the ADC units of the recording (100 x 2^(AdcBits - 10) per
// mV), relative to the rest level the caller subtracted (the signal store subtracts
// 2^(AdcBits - 1) - 1); either polarity. Outputs are in the same units and saturated, never
// wrapped, to [1 - 2^(AdcBits - 1), min(2^(AdcBits - 1), 32767)]: exactly the values that give
// back a stored sample inside the ADC's range 0 .. 2^AdcBits - 1 when the store adds its rest
// level again. Only entries 0 .. Leads - 1 of a frame are read and written; the others are left
// as they are (the store keeps the pacemaker channel outside the filter).
//
// Ownership and threading. A PurixFilter is the whole state of one pass; it holds no pointer to
// the caller's data (frames are copied in and out), and the library has no global state. One
// filter is used by one thread at a time; separate filters may run on separate threads. The
// memory of a filter is at most about 100 kilobytes, allocated by InitFilter; puts and pops
// never allocate. Cost: a constant number of integer operations per sample and lead, whatever
// the kernel's length (about a second for a 24-hour three-lead recording). Nothing throws out
// of these entries.

#include <cstdint>
#include <memory>

// The fixed delay between a put and the pop that returns the same frame.
inline constexpr std::int32_t PurixDelay = 1024;

// The most leads one frame carries.
inline constexpr std::int32_t PurixMaxLeads = 5;

// Set-up of a pass.
struct BBInitStruct
{
    std::uint8_t Leads = 0; // leads per frame, 1 .. PurixMaxLeads
    std::uint8_t Reserved1 = 0; // not read
    std::uint16_t AdcBits = 0; // resolution of the samples, 8 .. 16
    std::uint16_t Reserved4 = 0; // not read (the store passes 0)
};

// One frame: entry j is lead j.
struct SamplesPull
{
    std::int16_t Samples[PurixMaxLeads] = {};
};

// The state of one pass. Not copyable; movable.
class PurixFilter
{
public:
    PurixFilter();
    ~PurixFilter();
    PurixFilter(PurixFilter&&) noexcept;
    PurixFilter& operator=(PurixFilter&&) noexcept;
    PurixFilter(const PurixFilter&) = delete;
    PurixFilter& operator=(const PurixFilter&) = delete;

    struct State;

private:
    std::unique_ptr<State> m_state;

    friend bool InitFilter(PurixFilter& filter, const BBInitStruct& init);
    friend bool FilterPutSample(PurixFilter& filter, const SamplesPull& samples);
    friend bool FilterPopSample(PurixFilter& filter, SamplesPull& samples);
};

// Starts a new pass: forgets every frame of an earlier one. Returns false (and leaves the filter
// unusable until a successful InitFilter) when Leads is outside 1 .. PurixMaxLeads, AdcBits is
// outside 8 .. 16 or the memory cannot be had.
bool InitFilter(PurixFilter& filter, const BBInitStruct& init);

// Hands the next frame of the recording to the filter (entries 0 .. Leads - 1 are read). Returns
// false and takes nothing when the filter is not initialised, when the pass is in its flush (a
// pop has already had to look past the last frame put: see FilterPopSample; a new pass then
// needs InitFilter), or when 2 x PurixDelay frames already wait to be popped.
bool FilterPutSample(PurixFilter& filter, const SamplesPull& samples);

// Writes the filtered leads of the oldest frame put and not yet popped into `samples` and
// returns true. The frame is filtered as if the recording ended with the last frame put so far:
// in the pattern above that is only so in the flush, and from the first pop that finds fewer
// than PurixDelay later frames on, the pass is in its flush and takes no more puts. Returns
// false and leaves `samples` untouched when no frame is waiting (or the filter is not
// initialised).
bool FilterPopSample(PurixFilter& filter, SamplesPull& samples);
