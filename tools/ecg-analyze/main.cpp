// ecg-analyze: runs the automatic analysis on a study signal file (".ecg": the 1024-byte text
// prefix, then interleaved 16-bit frames) the way the program's full analysis does with the
// default settings (the first 10 seconds skipped, every lead analysed, the built-in profile's
// rhythm values), and prints the beats by class, the rhythm events by type and the base rhythm
// by kind.
//
// usage: ecg-analyze FILE.ecg
//
// The analysis takes signals at 250 samples per second with 1 to 3 leads and at most one
// auxiliary channel, which carries the pacemaker spikes; the program converts other signals
// before it analyses them, this tool refuses them. With a pacemaker channel the pacemaker
// analysis is on.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "formats/studyfileprefix.h"
#include "formats/violate.h"
#include "outside/recog/recog.h"
#include "outside/rhythm/rhythm.h"
#include "tests/support/recogsections.h"
#include "tests/support/rhythmrun.h"
#include "core/mappedfile.h"

namespace {

// A view into the mapped file, not a copy: Samples points into the bytes the MappedFile holds, so
// the file object has to outlive the Signal. main declares the file first for that reason.
struct Signal
{
    const std::int16_t* Samples = nullptr;
    std::int64_t Frames = 0;
    int Channels = 0;
    // Channels without the auxiliary one. This is also the index of the pacemaker channel when
    // there is one, because the leads come first in a frame.
    int Leads = 0;
    int AdcBits = 0;
    bool Pacemaker = false;
};

// The prefix fields the analysis needs, read with the signal store's number rule.
bool readSignal(const core::MappedFile& file, Signal& out, std::string& error)
{
    const std::span<const std::uint8_t> bytes = file.Data();
    if (bytes.size() < formats::StudyFilePrefixSize) {
        error = "shorter than the 1024-byte prefix";
        return false;
    }
    const formats::TStudyFilePrefix prefix = formats::TStudyFilePrefix::FromBytes(bytes);
    if (!prefix.HasMagic()) {
        error = "no signal-file prefix";
        return false;
    }
    const int rate = prefix.DigitsNumber(formats::prefixfield::Rate);
    int channels = prefix.DigitsNumber(formats::prefixfield::Channels);
    // A prefix whose channel field reads as zero still gets a count, taken from the text that
    // describes the leads. If that is zero too, the layout check below refuses the file.
    if (channels == 0)
        channels = prefix.FirstDigitsNumber(formats::prefixfield::LeadsText);
    const int aux = prefix.DigitsNumber(formats::prefixfield::AuxChannels);
    const int bits = prefix.DigitsNumber(formats::prefixfield::AdcBits);
    if (rate != 250) {
        error = "the rate is " + std::to_string(rate) + " samples per second, not 250";
        return false;
    }
    // The limits apply to the leads that remain after the auxiliary channel: 4 channels with 1
    // auxiliary leave 3 leads and pass, while 4 channels with none are refused.
    if (channels < 1 || aux < 0 || aux > 1 || channels - aux < 1 || channels - aux > 3) {
        error = "unsupported layout: " + std::to_string(channels) + " channels, " + std::to_string(aux) + " auxiliary";
        return false;
    }
    if (bits < 8 || bits > 16) {
        error = "ADC bits " + std::to_string(bits) + " out of 8..16";
        return false;
    }
    // From here on the caller's struct is being filled, and the check for samples comes after it,
    // so the contents of out count only when the result is true.
    out.Channels = channels;
    out.Leads = channels - aux;
    out.Pacemaker = aux == 1;
    out.AdcBits = bits;
    // The division drops an incomplete frame at the end of the file. With 3 channels a frame is 6
    // bytes, so 20 bytes after the prefix give 3 frames and the last 2 bytes are ignored.
    out.Frames = static_cast<std::int64_t>(
        (bytes.size() - formats::StudyFilePrefixSize) / (2 * static_cast<std::size_t>(channels)));
    // The recognition takes 32-bit positions. Without this cap the cast of Frames - 1 in recognise
    // could overflow on a very large file.
    out.Frames = std::min<std::int64_t>(out.Frames, INT32_MAX);
    out.Samples = reinterpret_cast<const std::int16_t*>(bytes.data() + formats::StudyFilePrefixSize);
    if (out.Frames < 1) {
        error = "no samples";
        return false;
    }
    return true;
}

// Runs the beat recognition over the signal and keeps the beat list in step with the events it
// reports. The list is returned even when failed is set, so the caller has to look at failed
// first.
std::vector<TComplex> recognise(const Signal& signal, bool& failed)
{
    const TRecogSignalSection s
        = testsupport::RecogSignalSection(signal.Samples, signal.Frames, signal.Channels, signal.AdcBits);
    TRecogParamSection p;
    // Last is the index of the final frame, not one past it, which is why a signal needs at least
    // one frame before it gets here.
    p.Last = static_cast<std::int32_t>(signal.Frames - 1);
    // Skips 10 seconds, 2500 frames, but never starts beyond the end: a signal of 1000 frames gets
    // First = Last = 999.
    p.First = std::min<std::int32_t>(10 * 250, p.Last);
    p.MainLead = 255;
    p.PacingGroup = signal.Pacemaker ? 2 : 0;
    for (int ch = 0; ch < signal.Leads; ++ch)
        p.ChannelFlags[ch] = RecogLeadGood | (signal.Pacemaker ? RecogLeadPacedStudy : 0);
    // The slot after the last lead is the auxiliary channel. With 2 leads, slots 0 and 1 carry the
    // lead flags and slot 2 the pacemaker flag.
    if (signal.Pacemaker)
        p.ChannelFlags[signal.Leads] = RecogPacemakerChannel;

    std::vector<TComplex> beats;
    // Room for two beats a second, 120 per minute. It only saves reallocations; a faster rhythm
    // still fits because the vector grows.
    beats.reserve(static_cast<std::size_t>(signal.Frames / 250 * 2));
    RecogAddDataSection(&s, sizeof s, RecogSectionSignal);
    RecogAddDataSection(&p, sizeof p, RecogSectionParams);
    failed = RecogRunAnalysis([&](TRecogEvent* e, TRecogComplexList*) {
        // Finds the first beat at or after the event's position by binary search, which relies on
        // the beats collected so far being in ascending position order.
        const auto at = [&] {
            return std::lower_bound(beats.begin(), beats.end(), e->Complex.Position,
                [](const TComplex& b, std::int32_t pos) { return b.Position < pos; });
        };
        if (e->Kind == RecogEventNewComplex) {
            beats.push_back(e->Complex);
        } else if (e->Kind == RecogEventComplexRevised || e->Kind == RecogEventComplexRemoved) {
            const auto it = at();
            // lower_bound may stop at a later beat or at the end, so only an exact match of the
            // position is replaced or erased. An event for a position not in the list changes
            // nothing.
            if (it != beats.end() && it->Position == e->Complex.Position) {
                if (e->Kind == RecogEventComplexRevised)
                    *it = e->Complex;
                else
                    beats.erase(it);
            }
        }
        return true;
    }) < 0;
    // The beats go on to the rhythm analysis in position order. The stable sort leaves beats at
    // the same position in the order they were reported.
    std::stable_sort(
        beats.begin(), beats.end(), [](const TComplex& a, const TComplex& b) { return a.Position < b.Position; });
    return beats;
}

// Types without a case share the name "other"; main prints the type number in front of the name,
// so they can still be told apart.
const char* eventName(int type)
{
    switch (type) {
    case formats::ViolateVentricularExtrasystole:
        return "ventricular extrasystoles";
    case formats::ViolateVentricularCouplet:
        return "ventricular couplets";
    case formats::ViolateVentricularRun:
        return "ventricular tachycardia runs";
    case formats::ViolateSupraventricularExtrasystole:
        return "supraventricular extrasystoles";
    case formats::ViolateSupraventricularCouplet:
        return "supraventricular couplets";
    case formats::ViolateSupraventricularRun:
        return "supraventricular tachycardia runs";
    case formats::ViolatePause:
        return "pauses";
    case formats::ViolateEscape:
        return "escape beats";
    case formats::ViolateEctopicRhythm:
        return "ectopic rhythms";
    case formats::ViolateParasystole:
        return "parasystolic beats";
    case formats::ViolateMixedCouplet:
        return "mixed couplets";
    case formats::ViolateMixedRun:
        return "mixed tachycardia runs";
    default:
        return "other";
    }
}

// The kind is the index into the table, so the order of the names is significant: 7 has to stay
// atrial fibrillation and 8 atrial flutter. A new name also needs the upper bound of 13 raised.
const char* rhythmName(int kind)
{
    static const char* const names[] = { "sinus rhythm", "sinus tachycardia", "sinus bradycardia", "sinus arrhythmia",
        "atrial rhythm", "junctional rhythm", "wandering pacemaker", "atrial fibrillation", "atrial flutter",
        "idioventricular rhythm", "regular rhythm", "irregular rhythm", "paced rhythm", "other base rhythm" };
    return kind >= 0 && kind <= 13 ? names[kind] : "undetermined";
}

// Formats a sample count at 250 per second as h:mm:ss, dropping the fraction of a second. 925000
// samples are 3700 seconds and give 1:01:40.
std::string clock(std::int64_t samples)
{
    const std::int64_t seconds = samples / 250;
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
        static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
    return text;
}

// Measured on the steady clock, so a change of the system time during a run can't distort the
// figure.
double since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv)
{
    // Help that was asked for goes to stdout with exit code 0; a wrong number of arguments goes to
    // stderr with 2. Code 2 also stands for a file that can't be opened or used, and 1 for an
    // analysis that failed.
    if (argc != 2 || std::string(argv[1]) == "-h" || std::string(argv[1]) == "--help") {
        std::fprintf(argc == 2 ? stdout : stderr, "usage: ecg-analyze FILE.ecg\n");
        return argc == 2 ? 0 : 2;
    }
    const std::string path = argv[1];
    core::MappedFile file;
    if (const int err = file.Open(path); err != 0) {
        std::fprintf(stderr, "%s: cannot open (%s)\n", path.c_str(), std::strerror(err));
        return 2;
    }
    Signal signal;
    std::string error;
    if (!readSignal(file, signal, error)) {
        std::fprintf(stderr, "%s: %s\n", path.c_str(), error.c_str());
        return 2;
    }
    std::printf("%s: %s, %d lead%s, %d ADC bits%s\n", path.c_str(), clock(signal.Frames).c_str(), signal.Leads,
        signal.Leads == 1 ? "" : "s", signal.AdcBits, signal.Pacemaker ? ", pacemaker channel" : "");

    auto start = std::chrono::steady_clock::now();
    bool failed = false;
    const std::vector<TComplex> beats = recognise(signal, failed);
    const double recognition = since(start);
    if (failed) {
        std::fprintf(stderr, "%s: the beat recognition refused the signal\n", path.c_str());
        return 1;
    }
    std::map<char, std::int64_t> byClass;
    for (const TComplex& b : beats)
        ++byClass[b.Class];
    std::printf("beats %zu:", beats.size());
    for (const auto& [cls, count] : byClass)
        std::printf(" %c %lld", cls, static_cast<long long>(count));
    std::printf("\n");

    // The rhythm analysis takes an array of pointers. They point into beats, which therefore must
    // not be changed or moved until the run is over.
    std::vector<const TComplex*> pointers;
    pointers.reserve(beats.size());
    for (const TComplex& b : beats)
        pointers.push_back(&b);
    const TRhythmParams params = testsupport::BuiltInRhythmParams();
    std::map<int, std::int64_t> events;
    std::map<int, std::pair<std::int64_t, std::int64_t>> rhythms; // segments, samples
    bool rhythmError = false;
    // The callback is set before the run and fills events, rhythms and rhythmError by reference,
    // so these have to stay in scope until RhythmRunAnalysis returns.
    RhythmInitAnalysis(
        [&](TRhythmEvent* e) {
            if (e->Kind == RhythmEventViolate) {
                ++events[e->Record.Type];
            } else if (e->Kind == RhythmEventBaseRhythm) {
                auto& r = rhythms[e->Record.Type];
                ++r.first;
                // End belongs to the segment, hence the + 1: a segment from 2500 to 2749 counts
                // 250 samples, one second. Widening End first keeps the arithmetic in 64 bits.
                r.second += static_cast<std::int64_t>(e->Record.End) - e->Record.Start + 1;
            } else if (e->Kind == RhythmEventError) {
                rhythmError = true;
            }
        },
        &params);
    start = std::chrono::steady_clock::now();
    RhythmRunAnalysis(pointers.data(), static_cast<std::int32_t>(pointers.size()), &params);
    const double rhythm = since(start);
    // An error arrives only as an event during the run, so the flag can't be tested earlier. The
    // header and beat lines are already printed by then.
    if (rhythmError) {
        std::fprintf(stderr, "%s: the rhythm analysis reported an error\n", path.c_str());
        return 1;
    }
    std::printf("events:\n");
    for (const auto& [type, count] : events)
        std::printf("  %d %-34s %lld\n", type, eventName(type), static_cast<long long>(count));
    std::printf("base rhythm:\n");
    for (const auto& [kind, r] : rhythms)
        std::printf("  %2d %-34s %lld segment%s, %s\n", kind, rhythmName(kind), static_cast<long long>(r.first),
            r.first == 1 ? "" : "s", clock(r.second).c_str());
    std::printf("time: recognition %.2f s, rhythm %.3f s\n", recognition, rhythm);
    return 0;
}
