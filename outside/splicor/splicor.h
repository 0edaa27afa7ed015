#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "formats/plugindata.h"

namespace core {
class MappedFile;
class TempFolder;
}
class IProgress;

// Splicor, the lead-conversion library, with the 12-lead view (_EcgView, at the end of the C
// entries). Its conversion turns a recording that the analysis cannot take as it is
// (more than three leads, more than one auxiliary channel, a rate other than 250 per second) or
// whose leads the physician chose among derived ones into a new signal file of at most three
// leads, at most one auxiliary channel and 250 samples per second. The program loads it at run
// time by the name "Splicor.dll" (libsplicor.so in its library folder); only the C entries below
// are exported.
//
// Source: a signal file of ours, the 1024-byte text prefix "QOR Prefix V 3.0" then frames of one
// little-endian 16-bit sample per channel, the leads first and the auxiliary channels after them.
// The prefix is read by the signal store's rules: channels at 21 (the first digits of the leads
// text when that gives 0), auxiliary channels at 25, the rate at 17 (a rate outside 16, 31, 63,
// 125, 250, 500, 1000, 2000, 4000, 8000 counts as 250), the lead-system letter at 29, ADC bits at
// 53 (outside 8..16 counts as 10). Every count is checked against the file: 1..64 channels, at
// least one and at most 31 leads, at least one whole frame; a partial frame at the end is ignored.
//
// Sample coding. A file of at most three leads and one auxiliary channel stores offset binary
// around M = 2^(bits - 1) with upright values inverted (code = M - value), as every writer of the
// program does. A wider file is written by the importers as plain signed values and by the
// recorders as offset binary, and its prefix does not tell which: the library looks at the leads'
// samples at up to 64 places spread over the recording and takes offset binary when most of them
// lie nearer M than 0 (16-bit codes compared around the circle of 65536). An ECG's baseline sits
// within a few millivolts of zero, far below M (5 mV at 10 bits, more at higher resolutions).
//
// Which recording it is, from the lead count, the caller's flags and the letter at 29:
// - a standard 12-lead recording: a file of 12 leads, I, II, III, aVR, aVL, aVF, V1..V6, or of
//   8 leads, I, II, V1..V6, whatever its letter or flags. In an 8-lead file with the letter 'A'
//   the first two channels are measured against the left-leg electrode (A = -II, B = -III). The
//   limb leads an 8-lead file does not store come from formats::LeadsFromTwoLimbs32;
// - EASI: a file of 3 leads with flag bit 0 or the letter 'E', its leads A-I, A-S, E-S in that
//   order. A file of another lead count (but 8 or 12) with the flag or the letter is refused;
// - restored leads: flag bit 1 or the letter 'C' (EASI wins when both are given). The restoring
//   transform of that electrode placement is not known here, so the leads are used as recorded;
// - any other file: its leads as recorded.
//
// The lead choice (the study's 32-bit `ConversionChoice`) is a 12-bit mask:
// - standard 12-lead and EASI recordings: bit j = the j-th of I, II, III, aVR, aVL, aVF, V1..V6
//   (EASI leads derived with Dower's coefficients, below);
// - other recordings of more than 3 leads but restored-lead ones: bit j = the file's lead j (its
//   first 12 can be chosen);
// - restored-lead recordings and recordings of 1 to 3 leads offer no choice: the mask is ignored
//   and 0 is written back.
// The output leads are the chosen ones in bit order, 1 to 3. More than 3 bits, a bit above 11 (a
// negative mask included) or a bit for a lead the recording lacks answers SplicorBadChoice and
// leaves the mask alone. A mask of 0 takes the default: aVF, V1, V5 for standard 12-lead
// recordings, the file's leads 1..3 for the other recordings of more than 3 leads but restored-
// lead ones, the leads as recorded (the first three) otherwise. On success the mask used is
// written back: the default spelled out, 0 where there is no choice and for an EASI recording's
// leads as recorded.
//
// EASI leads (Dower GE, Yakush A, Nazzal SB, Jutzy RV, Ruiz CE. Deriving the 12-lead
// electrocardiogram from four (EASI) electrodes. J Electrocardiol 1988;21 Suppl:S182-S187; the
// coefficients of its table, lead = a x ES + b x AS + c x AI):
//            ES      AS      AI
//   I      0.026  -0.174   0.701
//   II    -0.002   1.098  -0.763
//   III   -0.028   1.272  -1.464
//   aVR   -0.012  -0.462   0.031
//   aVL    0.027  -0.723   1.082
//   aVF   -0.015   1.185  -1.114
//   V1     0.641  -0.391   0.080
//   V2     1.229  -1.050   1.561
//   V3     0.947  -0.539   1.922
//   V4     0.525   0.004   1.896
//   V5     0.179   0.278   1.097
//   V6    -0.043   0.431   0.546
//
// Nothing to convert: a recording of at most 3 leads and one auxiliary channel at 250 per second
// whose output leads would be its leads as recorded (EASI with a mask of 0, restored leads, any
// other such file) answers SplicorAsRecorded and writes no file: the program keeps the signal
// open as recorded.
//
// Output: the source's prefix (patient, start time, every other field) with the rate "250", the
// channel counts, the leads text and the lead-system letter 'E' for an EASI recording, 'C' for a
// restored-lead one and none otherwise (an 'A' is cleared: the output leads are standard leads);
// then frames of the output leads and, when the source has auxiliary channels, one auxiliary
// channel in the last place of the frame holding, at each frame, the auxiliary value furthest from
// zero (the pacemaker channels merged). Resolution stays the source's ADC bits; the samples are
// coded offset binary as above, read by the program as unsigned 16-bit codes, so a value
// saturates at code 0 (+M units, the top of the converter's range) and at code 65535.
//
// Rate: output sample i stands at source position p = i x rate / 250; output frames:
// floor(source frames x 250 / rate), at least one. At 250 per second the samples pass unchanged.
// Otherwise a lead takes the source through a linear-phase low-pass centred on p (a Kaiser-
// windowed sinc, 60 dB design, no delay): flat within 0.1 dB up to 40 Hz and at least 40 dB down
// from 125 Hz when downsampling; when upsampling (16 to 125 per second) flat up to 40 Hz or 0.32 x
// the source rate, whichever is lower, and at least 40 dB down from half the source rate, so that
// the images of the source's band are removed. Near the ends of the recording the first and last
// frames stand for the frames beyond them. The auxiliary channel takes the value furthest from
// zero among the source frames in [p - h/2, p + h/2), h = max(1, rate / 250): from 250 per second
// up each source frame lands in exactly one output sample, so pacemaker spikes narrower than an
// output sample keep their full height, neither lost nor doubled (below 250 a source frame spans
// two output samples and is shown in both). The source is memory-mapped and read in place; the
// output is written in blocks, so a day-long 12-lead recording is never held whole.
//
// The output file is new in the process's private temporary folder (core::ProcessTempFolder),
// written under a part name and renamed when complete; it belongs to the caller, who deletes it.
// Nothing is left behind by a failure. The entry never throws and may be called from any thread;
// calls share no state.

extern "C" {

// Results of _EcgRemux.
enum : std::int32_t
{
    SplicorOk = 0,
    SplicorBadArguments = 1, // a null source, target or choice pointer
    SplicorCannotOpen = 2, // the source is missing or not a regular file
    SplicorBadSource = 3, // the prefix or a count of the source does not check, no lead, no whole frame
    SplicorAsRecorded = 4, // nothing to convert (above): no file; also the program's answer without
                           // the library
    SplicorRetry = 5, // the source cannot be mapped now: release your mapping of it and call again
    SplicorBadChoice = 6, // more than 3 leads chosen, a bit above 11, or a lead the recording lacks
    SplicorCannotWrite = 7, // the output file cannot be created or written
    SplicorPathTooLong = 8, // the output path does not fit the 260-byte buffer with its zero
    SplicorInternal = 9, // anything unforeseen (no exception leaves the library)
    SplicorCancelled = 10, // a progress report asked to stop: no file
};

inline constexpr std::int32_t SplicorFlagEasi = 1;
inline constexpr std::int32_t SplicorFlagRestored = 2;
inline constexpr std::size_t SplicorTargetSize = 260; // bytes of the output buffer, zero included

// Converts the recording `source` (UTF-8 path) into a new signal file and writes its path, with a
// terminating zero, into `target` (SplicorTargetSize bytes; a path that does not fit is refused,
// never cut, and `target` is then left empty, as on every result but SplicorOk). `leadChoice` is
// read and, on success, rewritten as above. `host` is the program's table of host functions that
// stands for its main window; it may be null and is not used.
__attribute__((visibility("default"))) std::int32_t _EcgRemux(
    const void* host, const char* source, char* target, std::int32_t* leadChoice, std::int32_t flags);

// _EcgRemux with its progress, as the program calls it: `progress` (may be null) gets
// Report(`step`, output frames written, output frames in all) as the output is written: the
// first at once, then at the pace of core::ProgressPacer, and all done as the last whatever the
// outcome (so that a window the first report opened closes). A report that answers true stops
// the conversion: SplicorCancelled, no file. Called on the thread that runs the progress.
__attribute__((visibility("default"))) std::int32_t _EcgRemuxProgress(const void* host, const char* source,
    char* target, std::int32_t* leadChoice, std::int32_t flags, IProgress* progress, std::int32_t step);

// ---- The 12-lead view ----------------------------------------------------------------------------
//
// Shows the recording `signalPath` (UTF-8: the file the program's signal was opened from, before
// any conversion) in a modal window over the program's active top-level window, and lets the
// physician choose the leads for the analysis. The window is captioned as the program's command
// for that recording: "Реконструкция 12 отведений" (EASI: study-kind bit 0x1000 of `data` or the
// letter 'E'), "Восстановленные отведения" (restored leads: bit 0x2000 or 'C'), "Просмотр исходной
// ЭКГ" (a recording the program converts, of other than 8 or 12 leads), else "Просмотр ЭКГ в 12
// отведениях".
// - Standard 12-lead and EASI recordings show I, II, III, aVR, aVL, aVF, V1..V6, derived as the
//   conversion derives them; any other recording shows its leads as recorded. Everything at the
//   file's own rate, 25 mm/s and 10 mm/mV, each lead labelled.
// - The view opens centred on `data->Position` (a sample at 250 per second, taken to the file's
//   rate as the program's signal store does: x rate / 250, rounded to the nearest sample with
//   halves up, then kept within the recording) and scrolls from the first sample to the last.
// - Where the recording offers a choice (standard 12-lead and EASI recordings, other recordings of
//   more than 3 leads but restored-lead ones) the physician checks 1 to 3 leads, starting from
//   `*leadChoice`, or from the default above when that is 0 or not a valid choice for the
//   recording; a fourth is refused. An EASI recording may be left with none checked: its leads as
//   recorded, mask 0. Other recordings are shown without a choice and the mask written is 0.
// Answers 1 when the physician confirmed: `*leadChoice` holds the mask chosen (bits as above) and
// `data->Position` the view's centre brought back to 250 per second (rounded as above; the
// position passed in, unchanged, when the view was not scrolled). Answers 0 and changes nothing
// when the physician cancelled, for a null `data`, `signalPath` or `leadChoice`, for a recording
// that cannot be read (after telling the physician), without a QApplication, off its thread, or
// while another view is open.
//
// `host` is the program's table of host functions that stands for its main window; it may be null
// and is not used. `data` and `leadChoice` belong to the caller and are used during the call only;
// of `data` only Position, StudyKind and Start (the clock time shown, none when its year is 0) are
// read. User-interface thread only; modal (runs its own event loop until the window closes); not
// re-entrant. No exception leaves it. The library links Qt Widgets and stays loaded once loaded
// (it is linked with -z nodelete), so that freeing it after the call never unmaps code that Qt
// still refers to.
__attribute__((visibility("default"))) std::uint8_t _EcgView(
    const THostInterface* host, TPluginData* data, const char* signalPath, std::int32_t* leadChoice);
typedef std::uint8_t (*TEcgViewEntry)(
    const THostInterface* host, TPluginData* data, const char* signalPath, std::int32_t* leadChoice);

} // extern "C"

// ---- The building blocks, for the library's own tests ------------------------------------------
namespace splicor {

// What the prefix and the file size say, after every check.
struct TSourceLayout
{
    std::int32_t Rate = 250; // through the rate table
    std::int32_t Channels = 0; // per frame
    std::int32_t AuxChannels = 0;
    std::int32_t Leads = 0; // Channels - AuxChannels
    std::int32_t AdcBits = 10;
    std::int64_t Frames = 0;
    bool Standard = false; // a standard 12-lead recording: 8 or 12 leads
    bool FromFoot = false; // 8 leads with the letter 'A': the limbs against the left leg
    bool Easi = false; // 3 leads A-I, A-S, E-S
    bool Restored = false; // restored leads (not 8 or 12 leads, not EASI)
    bool EasiMarked = false; // the caller's EASI flag or the letter 'E', whatever the lead count
    bool RestoredMarked = false; // the caller's restored-lead flag or the letter 'C'
    bool OffsetBinary = false; // the samples' coding (see above)
};

// The source's samples as upright values relative to the converter's zero, read in place.
class TSourceSamples
{
public:
    TSourceSamples(std::span<const std::uint8_t> frames, const TSourceLayout& layout);

    std::int32_t Value(std::int64_t frame, std::int32_t channel) const
    {
        const std::uint8_t* p = m_frames + 2 * (frame * m_channels + channel);
        const std::int32_t code = p[0] | (p[1] << 8);
        return m_offsetBinary ? m_zero - code : static_cast<std::int16_t>(code);
    }
    // Every channel of one frame into `out` (Channels values).
    void Frame(std::int64_t frame, std::int32_t* out) const;

private:
    const std::uint8_t* m_frames;
    std::int64_t m_channels;
    std::int32_t m_zero;
    bool m_offsetBinary;
};

// Reads and checks the prefix against the file's bytes (prefix and frames); SplicorOk or
// SplicorBadSource. The coding is decided from the samples as described above.
std::int32_t ReadSourceLayout(std::span<const std::uint8_t> file, std::int32_t flags, TSourceLayout& layout);

// The output leads of one recording for one mask: how a source frame's upright channel values
// become the values of the chosen leads.
class TLeadSelection
{
public:
    std::size_t Count() const { return m_picks.size(); }
    // True when the output leads are the source's first leads as recorded, in order.
    bool AsRecorded() const;
    // The chosen leads' values of one frame (`channels`: every channel's upright value).
    void Values(const std::int32_t* channels, double* out) const;

private:
    friend std::int32_t ResolveMask(const TSourceLayout&, std::int32_t, TLeadSelection&, std::int32_t&);
    friend TLeadSelection ShownLeads(const TSourceLayout&);
    // Picks that name standard leads, derived from the recording's channels.
    void deriveFrom(const TSourceLayout& layout);
    enum class TFrom
    {
        Channels, // the pick is a channel
        Limbs, // the pick is a standard lead of an 8-lead file
        Easi, // the pick is a standard lead derived from A-I, A-S, E-S
    };
    TFrom m_from = TFrom::Channels;
    bool m_fromFoot = false;
    std::vector<std::int32_t> m_picks;
};

// How many leads a mask may choose among (bit j = lead j): the 12 standard leads of standard
// 12-lead and EASI recordings, the first 12 leads of other recordings of more than 3 leads but
// restored-lead ones; 0 for the recordings that offer no choice.
std::int32_t OfferedLeads(const TSourceLayout& layout);

// The output leads of a mask; SplicorOk with `used` the mask to write back, or SplicorBadChoice.
std::int32_t ResolveMask(const TSourceLayout& layout, std::int32_t mask, TLeadSelection& leads, std::int32_t& used);

// Every lead the 12-lead view shows: I .. V6 of a standard 12-lead or EASI recording, else the
// recording's leads as recorded.
TLeadSelection ShownLeads(const TSourceLayout& layout);

// The low-pass that brings one lead to 250 per second (above): output sample i of a source of
// `rate` per second is the weighted sum of the source frames From(i) .. From(i) + Taps() - 1
// with the weights Weights(i), which sum to 1.
class TRateFilter
{
public:
    explicit TRateFilter(std::int32_t rate);
    std::int32_t Taps() const { return m_taps; }
    std::int64_t From(std::int64_t i) const;
    const double* Weights(std::int64_t i) const;

private:
    std::int32_t m_rate;
    std::int32_t m_phases; // distinct fractional positions of the output samples
    std::int32_t m_reach; // source frames each side of the position
    std::int32_t m_taps;
    std::vector<double> m_weights; // [phase][tap]
};

// How the source file is mapped; tests replace it to make the mapping fail. Returns 0 or an
// errno value, as core::MappedFile::Open does.
using TSourceMapper = std::function<int(core::MappedFile& file, const std::string& path)>;

// The whole conversion behind _EcgRemux and _EcgRemuxProgress: on SplicorOk `target` names the
// new file and `choice` holds the mask used. `mapper` empty: core::MappedFile::Open. A mapping
// that fails for want of memory or descriptors gives SplicorRetry. `folder` null:
// core::ProcessTempFolder(). `progress` and `step` as _EcgRemuxProgress takes them.
std::int32_t Remux(const std::string& source, std::int32_t& choice, std::int32_t flags, std::string& target,
    const TSourceMapper& mapper = {}, core::TempFolder* folder = nullptr, IProgress* progress = nullptr,
    std::int32_t step = 0);

} // namespace splicor
