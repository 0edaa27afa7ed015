#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace core {
class MappedFile;
class TempFolder;
}

// Splicor, the lead-conversion library: turns a recording that the analysis cannot take as it is
// (more than three leads, more than one auxiliary channel, a rate other than 250 per second, the
// EASI lead system, restored leads) into a new signal file of at most three leads, at most one
// auxiliary channel and 250 samples per second. The program loads it at run time by the name
// "Splicor.dll" (libsplicor.so in its library folder); only the C entry below is exported.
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
// Leads. The source's leads are numbered from 1 in their order in the frame, except for:
// - a standard 12-lead recording (not EASI) of 12 leads, I, II, III, aVR, aVL, aVF, V1..V6, or of
//   8 leads, I, II, V1..V6 (the other four derived: III = II - I, aVR = -(I + II) / 2,
//   aVL = I - II / 2, aVF = II - I / 2): numbers 1..12 name the twelve standard leads in that
//   order;
// - an EASI recording (flag bit 0 or the letter 'E'; exactly three leads, in the order E-S, A-S,
//   A-I): numbers 1..12 name the twelve standard leads derived with Dower's published EASI
//   coefficients (lead = a x ES + b x AS + c x AI);
// - restored leads (flag bit 1 or the letter 'C') are taken as ordinary leads. EASI wins when
//   both are given.
//
// The lead choice word (the study's 32-bit `ConversionChoice`):
//   bits 0-4    number of the lead written as output lead 1 (0: none)
//   bits 5-9    output lead 2
//   bits 10-14  output lead 3
//   bits 15-31  reserved, must be 0
// The nonzero fields, in this order, are the output leads (one to three; a lead may repeat). A
// word of 0 asks for the default: V5, V1, aVF (the classic Holter leads CM5, CM1 and the
// inferior lead) for a 12-lead or EASI recording, otherwise the source's first three leads (fewer
// when it has fewer). On success the word is replaced by the choice used, the default spelled
// out, so that the caller can store it; on failure it is left alone.
//
// Output: the source's prefix (patient, start time, every other field) with the rate "250", the
// channel counts, the leads text and a cleared lead-system letter when the source was EASI or had
// restored leads; then frames of the chosen leads and, when the source has auxiliary channels, one
// auxiliary channel in the last place of the frame holding, at each frame, the auxiliary value
// furthest from zero (the pacemaker channels merged). Resolution stays the source's ADC bits; the
// samples are coded offset binary as above, read by the program as unsigned 16-bit codes, so a
// value saturates at code 0 (+M units, 5.12 mV at any resolution: the top of the converter's
// range) and at code 65535.
// Rate: output sample i stands at source position p = i x rate / 250. A lead takes the
// triangle-weighted mean of the source frames within h = max(1, rate / 250) of p (linear
// interpolation when the rate is 250 or less, an anti-alias low-pass when higher; the exact
// sample at 250); the auxiliary channel takes the value furthest from zero among the source
// frames in [p - h/2, p + h/2): from 250 per second up each source frame lands in exactly one
// output sample, so pacemaker spikes narrower than an output sample survive, neither lost nor
// doubled (below 250 a source frame spans two output samples and is shown in both). Output frames:
// floor(source frames x 250 / rate), at least one. The source is memory-mapped and read in place;
// the output is written in blocks, so a day-long 12-lead recording is never held whole.
//
// The output file is new in the process's private temporary folder (core::ProcessTempFolder),
// written under a part name and renamed when complete; it belongs to the caller, who deletes it.
// Nothing is left behind by a failure. The entry never throws and may be called from any thread;
// calls share no state.

extern "C" {

// Results of _EcgRemux. 4 is not used: the program's hook answers 4 when the library or its
// entry cannot be loaded.
enum : std::int32_t
{
    SplicorOk = 0,
    SplicorBadArguments = 1, // a null source, target or choice pointer
    SplicorCannotOpen = 2, // the source is missing or not a regular file
    SplicorBadSource = 3, // the prefix or a count of the source does not check, or no whole frame
    SplicorRetry = 5, // the source cannot be mapped now: release your mapping of it and call again
    SplicorBadChoice = 6, // reserved bits set, or a lead number the recording does not have
    SplicorCannotWrite = 7, // the output file cannot be created or written
    SplicorPathTooLong = 8, // the output path does not fit the 260-byte buffer with its zero
    SplicorInternal = 9, // anything unforeseen (no exception leaves the library)
};

inline constexpr std::int32_t SplicorFlagEasi = 1;
inline constexpr std::int32_t SplicorFlagRestored = 2;
inline constexpr std::size_t SplicorTargetSize = 260; // bytes of the output buffer, zero included

// Converts the recording `source` (UTF-8 path) into a new signal file and writes its path, with a
// terminating zero, into `target` (SplicorTargetSize bytes; a path that does not fit is refused,
// never cut, and `target` is then left empty). `leadChoice` is read and, on success, rewritten as
// above. `mainWindow` stands for the program's window and may be null; it is not used.
__attribute__((visibility("default"))) std::int32_t _EcgRemux(
    const void* mainWindow, const char* source, char* target, std::int32_t* leadChoice, std::int32_t flags);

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
    bool Easi = false;
    bool Restored = false;
    bool TwelveLead = false; // 8 or 12 leads of a standard 12-lead recording (not EASI)
    bool OffsetBinary = false; // the samples' coding (see above)
};

// Reads and checks the prefix against the file's bytes (prefix and frames); SplicorOk or
// SplicorBadSource. The coding is decided from the samples as described above.
std::int32_t ReadSourceLayout(std::span<const std::uint8_t> file, std::int32_t flags, TSourceLayout& layout);

// One output lead as a sum of source leads (0-based lead indexes of the frame).
struct TLeadFormula
{
    struct Term
    {
        std::int32_t Lead;
        double Weight;
    };
    std::vector<Term> Terms;
};

// The leads that numbers 1.. name for this layout (12 for 12-lead and EASI recordings, else one
// per source lead).
std::vector<TLeadFormula> NamedLeads(const TSourceLayout& layout);

// The output leads of a choice word; SplicorOk with `used` the word spelled out, or
// SplicorBadChoice.
std::int32_t ResolveChoice(
    const TSourceLayout& layout, std::int32_t choice, std::vector<TLeadFormula>& leads, std::int32_t& used);

// How the source file is mapped; tests replace it to make the mapping fail. Returns 0 or an
// errno value, as core::MappedFile::Open does.
using TSourceMapper = std::function<int(core::MappedFile& file, const std::string& path)>;

// The whole conversion behind _EcgRemux: on SplicorOk `target` names the new file and `choice`
// holds the choice used. `mapper` empty: core::MappedFile::Open. A mapping that fails for want of
// memory or descriptors gives SplicorRetry. `folder` null: core::ProcessTempFolder().
std::int32_t Remux(const std::string& source, std::int32_t& choice, std::int32_t flags, std::string& target,
    const TSourceMapper& mapper = {}, core::TempFolder* folder = nullptr);

} // namespace splicor
