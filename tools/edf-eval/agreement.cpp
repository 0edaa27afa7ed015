#include "tools/edf-eval/agreement.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "formats/violate.h"
#include "study/recognize/recognize.h"
#include "study/research/research.h"

namespace edfeval {
namespace {

constexpr std::int64_t TicksPerSample = TicksPerSecond / SamplesPerSecond;
constexpr std::int64_t MatchWindow = TicksPerSecond * 150 / 1000;
constexpr std::size_t ExamplesKept = 20;

void note(Agreement& a, const Disagreement& d)
{
    if (a.Examples.size() < ExamplesKept)
        a.Examples.push_back(d);
}

// The single events whose beats of normal shape come from above the ventricles ahead of the sinus
// rhythm, by what each event is: supraventricular extrasystoles, couplets and runs of tachycardia
// are made of such beats; mixed couplets and runs hold them beside ventricular ones, told apart by
// their shape; an accelerated ectopic rhythm is a run of an ectopic focus faster than the sinus,
// whose normal-shaped beats are supraventricular. Not so an escape complex, which comes late, nor a
// pause, parasystole or an event of the user's, which tell nothing of where the beats arise. The
// group events and tachycardia lie in other lists: they span the sinus beats around the
// extrasystoles, each of which has its own single event.
bool OfSupraventricularBeats(std::int16_t type)
{
    switch (type) {
    case formats::ViolateSupraventricularExtrasystole:
    case formats::ViolateSupraventricularCouplet:
    case formats::ViolateSupraventricularRun:
    case formats::ViolateMixedCouplet:
    case formats::ViolateMixedRun:
    case formats::ViolateEctopicRhythm:
        return true;
    default:
        return false;
    }
}

// The class a reader of WFDB's or EDF+'s beat labels gives the beat, by its class letter (in either
// case): a paced or undefined beat is unclassifiable, an artefact no beat at all (0).
char ReaderClass(char letter, bool supraventricular)
{
    switch (std::toupper(static_cast<unsigned char>(letter))) {
    case 'N':
        return supraventricular ? 'S' : 'N';
    case 'V':
        return 'V';
    case 'F':
        return 'F';
    case 'A':
        return 0;
    default:
        return 'Q';
    }
}

} // namespace

std::vector<ExpectedBeat> ExpectedBeats(std::span<TComplex* const> beats, std::span<const TViolate> events)
{
    // The stretches of the supraventricular events, joined where they overlap or touch, in order.
    std::vector<std::pair<std::int32_t, std::int32_t>> stretches;
    for (const TViolate& event : events)
        if (OfSupraventricularBeats(event.Type) && event.Start <= event.End)
            stretches.emplace_back(event.Start, event.End);
    std::sort(stretches.begin(), stretches.end());
    std::vector<std::pair<std::int32_t, std::int32_t>> joined;
    for (const auto& stretch : stretches)
        if (!joined.empty() && stretch.first <= joined.back().second + 1)
            joined.back().second = std::max(joined.back().second, stretch.second);
        else
            joined.push_back(stretch);

    std::vector<ExpectedBeat> expected;
    expected.reserve(beats.size());
    std::size_t next = 0; // the first stretch not ended before the beat
    for (const TComplex* beat : beats) {
        while (next < joined.size() && joined[next].second < beat->Position)
            ++next;
        const bool covered = next < joined.size() && joined[next].first <= beat->Position;
        expected.push_back({ beat->Position, ReaderClass(beat->Class, covered) });
    }
    return expected;
}

std::vector<ExpectedBeat> StudyBeats(const TResearch& study)
{
    return ExpectedBeats(study.Results->Complexes.View(), study.Results->Violates.Single);
}

char ClassOfText(const std::string& text)
{
    static const std::string normal[] = { "N", "L", "R", "e", "j", "B" };
    static const std::string supraventricular[] = { "A", "a", "J", "S" };
    static const std::string ventricular[] = { "V", "E", "r" };
    static const std::string unknown[] = { "/", "f", "Q" };
    auto among = [&](const auto& set) { return std::find(std::begin(set), std::end(set), text) != std::end(set); };
    if (among(normal))
        return 'N';
    if (among(supraventricular))
        return 'S';
    if (among(ventricular))
        return 'V';
    if (text == "F")
        return 'F';
    if (among(unknown))
        return 'Q';
    if (text == "|")
        return 0;
    return '?';
}

Agreement Compare(std::span<const ExpectedBeat> beats, const EdfPlusFile& file)
{
    Agreement a;
    a.FileRead = file.Ok;
    a.Error = file.Error;
    if (!file.Ok)
        return a;
    a.Annotations = static_cast<std::int64_t>(file.Annotations.size());
    a.RecordStartsKept = static_cast<std::int64_t>(file.RecordStarts.size()) == file.Records;
    for (std::size_t r = 0; r < file.RecordStarts.size(); ++r)
        a.RecordStartsKept
            = a.RecordStartsKept && file.RecordStarts[r] == static_cast<std::int64_t>(r) * file.RecordTicks;

    // Readers order a file's annotations by onset, whichever record and signal hold them.
    std::vector<const EdfPlusAnnotation*> written;
    written.reserve(file.Annotations.size());
    for (const EdfPlusAnnotation& annotation : file.Annotations)
        written.push_back(&annotation);
    std::stable_sort(written.begin(), written.end(),
        [](const EdfPlusAnnotation* x, const EdfPlusAnnotation* y) { return x->Onset < y->Onset; });

    const std::int64_t end = file.Records * file.RecordTicks;
    std::size_t j = 0;
    auto extra = [&](const EdfPlusAnnotation& w) {
        ++a.Extra;
        note(a, { -1, '-', w.Text, w.Onset });
    };
    for (const ExpectedBeat& beat : beats) {
        const std::int64_t time = beat.Position * TicksPerSample;
        if (time >= end) {
            ++a.LeftOut;
            continue;
        }
        ++a.Beats;
        ++a.Classes[beat.Class == 0 ? '|' : beat.Class];
        while (j < written.size() && written[j]->Onset < time - MatchWindow)
            extra(*written[j++]);
        // The annotation nearest the beat within the window, the ones before it unmatched.
        std::size_t best = written.size();
        for (std::size_t k = j; k < written.size() && written[k]->Onset <= time + MatchWindow; ++k)
            if (best == written.size() || std::abs(written[k]->Onset - time) < std::abs(written[best]->Onset - time))
                best = k;
        if (best == written.size()) {
            ++a.Missing;
            note(a, { beat.Position, beat.Class == 0 ? '|' : beat.Class, "-", 0 });
            continue;
        }
        for (; j < best; ++j)
            extra(*written[j]);
        const EdfPlusAnnotation& w = *written[j++];
        ++a.Matched;
        const std::int64_t offset = w.Onset - time;
        a.LargestOffsetTicks = std::max(a.LargestOffsetTicks, std::abs(offset));
        const bool labelAgrees = ClassOfText(w.Text) == beat.Class;
        if (!labelAgrees)
            ++a.LabelDisagreements;
        if (offset != 0)
            ++a.TimeDisagreements;
        if (!labelAgrees || offset != 0)
            note(a, { beat.Position, beat.Class == 0 ? '|' : beat.Class, w.Text, w.Onset });
    }
    for (; j < written.size(); ++j)
        extra(*written[j]);
    return a;
}

std::string AgreementText(const Agreement& a)
{
    if (!a.FileRead)
        return "the file breaks the EDF+ definition: " + a.Error + "\n";
    char line[512];
    std::string text;
    std::snprintf(line, sizeof line,
        "beats compared %lld (left out after the last whole record %lld), annotations %lld\n"
        "matched %lld, label disagreements %lld, time disagreements %lld (largest offset %.4f ms), "
        "beats without annotation %lld, annotations without beat %lld\n"
        "time-keeping: %s\n",
        static_cast<long long>(a.Beats), static_cast<long long>(a.LeftOut), static_cast<long long>(a.Annotations),
        static_cast<long long>(a.Matched), static_cast<long long>(a.LabelDisagreements),
        static_cast<long long>(a.TimeDisagreements), static_cast<double>(a.LargestOffsetTicks) * 1000 / TicksPerSecond,
        static_cast<long long>(a.Missing), static_cast<long long>(a.Extra),
        a.RecordStartsKept ? "every record at its start" : "a record's start is wrong");
    text += line;
    text += "compared beats by class:";
    for (const auto& [cls, count] : a.Classes) {
        std::snprintf(line, sizeof line, " %c %lld", cls, static_cast<long long>(count));
        text += line;
    }
    text += "\n";
    for (const Disagreement& d : a.Examples) {
        std::snprintf(line, sizeof line, "  beat at sample %lld (%c) / annotation \"%s\" at %.4f s\n",
            static_cast<long long>(d.Position), d.Expected, d.Written.c_str(),
            static_cast<double>(d.Onset) / TicksPerSecond);
        text += line;
    }
    return text;
}

} // namespace edfeval
