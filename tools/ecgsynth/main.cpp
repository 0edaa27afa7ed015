// ecgsynth: writes a synthetic Holter recording (the demo study, the input of benchmarks and
// tests) as the program's signal file, with a text file of what it holds beside it.

#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/datetime.h"
#include "core/format.h"
#include "tools/ecgsynth/studywriter.h"
#include "tools/ecgsynth/truth.h"

namespace {

// The default truth file is shown as the tool names it, so that the help cannot drift from it.
std::string usage()
{
    return "usage: ecgsynth [options] <file.ecg>\n"
           "  --duration <n>[h|m|s]  length, up to 48h (default 24h; a bare number is seconds)\n"
           "  --leads <1..3|8>       leads (default 3); 8: I, II, V1-V6 at 500 per second (the truth\n"
           "                         still counts frames at 250 per second)\n"
           "  --from-foot            with --leads 8: the limbs measured against the left leg (letter A)\n"
           "  --pacemaker            add a pacemaker channel after the leads\n"
           "  --paced                a ventricular demand pacemaker at 60 per minute (adds the channel)\n"
           "  --bits <8..16>         ADC resolution (default 12)\n"
           "  --seed <n>             seed of the random choices (default 1)\n"
           "  --start \"dd.mm.yyyy hh:mm:ss\"  start of the recording (default 04.03.2024 09:00:00)\n"
           "  --qt <relation>        how QT follows RR: fridericia (default), bazett or framingham\n"
           "  --qt-stretch <start>,<length>,<ms>[,<ramp>]\n"
           "                         a QT prolongation of <ms> (up to 120) from <start> for <length>,\n"
           "                         ramping in and out over <ramp> each (default 30s); times as for\n"
           "                         --duration; may be given more than once\n"
           "  --scenario <name>      the rhythm: day (the usual day, default); block-bbb (2:1 block,\n"
           "                         bundle-branch block beside narrow beats); frequent-apb (atrial\n"
           "                         premature beats outnumbering sinus bradycardia); junctional\n"
           "                         (junctional rhythm and premature beats); flutter (atrial flutter\n"
           "                         with variable block, some atrial fibrillation); vflutter\n"
           "                         (ventricular flutter, escape beats, pauses); paroxysmal-af\n"
           "                         (paroxysms of atrial fibrillation between sinus rhythm with\n"
           "                         atrial premature beats); brady-apb (sinus rhythm at 30 per\n"
           "                         minute outnumbered by atrial premature beats and runs);\n"
           "                         junctional-bigeminy (junctional rhythm, atrial bigeminy,\n"
           "                         junctional premature beats); sinus-arrhythmia (marked\n"
           "                         breathing sinus arrhythmia, a few atrial premature beats);\n"
           "                         af-paroxysms (paroxysms of atrial fibrillation, a third of the\n"
           "                         record, and short flutters); flutter-ratio (flutter conducting\n"
           "                         2:1, 3:1 and 4:1 by turns, fibrillation, junctional rhythm);\n"
           "                         slow-af (atrial fibrillation with a slow\n"
           "                         ventricular response, four fifths of the record); slow-block\n"
           "                         (2:1 block throughout, conducted beats at about 40 per minute\n"
           "                         with right bundle-branch block); atrial-bigeminy (sinus rhythm,\n"
           "                         eight minutes of atrial bigeminy, sinus rhythm again);\n"
           "                         blocked-apb-3, blocked-apb-4, blocked-apb-5, blocked-apb-random\n"
           "                         (sinus rhythm swinging with the breath, stretches of atrial\n"
           "                         premature P waves not conducted after every 3rd, 4th, 5th sinus\n"
           "                         beat or at random); flutter-2-2-4, flutter-2-2-2-4,\n"
           "                         flutter-2-random-4 (the same sinus rhythm, stretches of flutter\n"
           "                         conducted 2:1, 2:1, 4:1, or 2:1, 2:1, 2:1, 4:1, or 2:1 with a\n"
           "                         4:1 at random); flutter-av-2, flutter-av-pattern,\n"
           "                         flutter-av-random (the same, the flutter's rate drifting and\n"
           "                         its AV delay following the interval before: 2:1 throughout, a\n"
           "                         repeating sequence of 2:1, 3:1 and 4:1, or 2:1 with a 3:1 or\n"
           "                         4:1 at random); sinus-dropped, sinus-av-dropped (sinus rhythm\n"
           "                         at 60-120 per minute dropping a beat whole, or its QRS after\n"
           "                         a P wave on time); sinus-arrest (the sinus node stopping for\n"
           "                         1.2-2 cycles); blocked-apb-often, blocked-apb-rare (premature\n"
           "                         P waves not conducted at random, 1 in 2-12 or 12-40 cycles);\n"
           "                         slow-af-hidden (short stretches of slow fibrillation with\n"
           "                         small waves); not with --paced\n"
           "  --truth <file>         where the truth goes (default beside the recording, its name with\n"
           "                         \".truth.txt\" in place of the extension: "
        + ecgsynth::TruthPathFor("day.ecg") + " for day.ecg)\n";
}

template <typename T> bool parseWhole(std::string_view text, T& value)
{
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

// A time with an optional unit h, m or s (a bare number is seconds), `least` to MaxSeconds.
bool parseTime(std::string_view text, std::int64_t least, std::int64_t& seconds)
{
    std::int64_t unit = 1;
    if (!text.empty() && (text.back() == 'h' || text.back() == 'm' || text.back() == 's')) {
        unit = text.back() == 'h' ? 3600 : text.back() == 'm' ? 60 : 1;
        text.remove_suffix(1);
    }
    std::int64_t n = 0;
    if (!parseWhole(text, n) || n < least || n > ecgsynth::MaxSeconds || n * unit > ecgsynth::MaxSeconds)
        return false;
    seconds = n * unit;
    return true;
}

bool parseDuration(std::string_view text, std::int64_t& seconds)
{
    return parseTime(text, 1, seconds);
}

bool parseQtRelation(std::string_view text, ecgsynth::QtRelation& relation)
{
    if (text == "fridericia")
        relation = ecgsynth::QtRelation::Fridericia;
    else if (text == "bazett")
        relation = ecgsynth::QtRelation::Bazett;
    else if (text == "framingham")
        relation = ecgsynth::QtRelation::Framingham;
    else
        return false;
    return true;
}

// "<start>,<length>,<ms>[,<ramp>]"; the model's own check judges the values.
bool parseQtStretch(std::string_view text, ecgsynth::QtStretchScript& stretch)
{
    std::vector<std::string_view> parts;
    for (std::size_t from = 0;;) {
        const std::size_t comma = text.find(',', from);
        parts.push_back(text.substr(from, comma == std::string_view::npos ? std::string_view::npos : comma - from));
        if (comma == std::string_view::npos)
            break;
        from = comma + 1;
    }
    const std::size_t count = parts.size();
    std::int64_t start = 0, length = 0, ramp = 30, ms = 0;
    if (count < 3 || count > 4 || !parseTime(parts[0], 0, start) || !parseDuration(parts[1], length)
        || !parseWhole(parts[2], ms) || (count == 4 && !parseTime(parts[3], 0, ramp)))
        return false;
    stretch.StartSeconds = static_cast<double>(start);
    stretch.LengthSeconds = static_cast<double>(length);
    stretch.ExtraSeconds = static_cast<double>(ms) / 1000;
    stretch.RampSeconds = static_cast<double>(ramp);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    ecgsynth::SynthOptions options;
    ecgsynth::StudyTarget target;
    TDateTime start = core::EncodeDateTime(2024, 3, 4, 9, 0, 0, 0);
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const bool hasValue = i + 1 < argc;
        const std::string_view value = hasValue ? argv[i + 1] : "";
        bool ok = true;
        if (arg == "--pacemaker") {
            options.PacemakerChannel = true;
            continue;
        }
        if (arg == "--from-foot") {
            target.LimbsFromFoot = true;
            continue;
        }
        if (arg == "--paced") {
            options.Paced = true;
            options.PacemakerChannel = true;
            continue;
        }
        if (arg == "--help" || arg == "-h") {
            std::fputs(usage().c_str(), stdout);
            return 0;
        }
        if (arg.starts_with("--")) {
            if (!hasValue)
                ok = false;
            else if (arg == "--duration")
                ok = parseDuration(value, options.Seconds);
            else if (arg == "--leads") {
                ok = parseWhole(value, options.Leads);
                target.EightLeads = ok && options.Leads == 8;
                if (target.EightLeads)
                    options.Leads = 3; // the model's three leads make the eight
            } else if (arg == "--bits")
                ok = parseWhole(value, options.AdcBits);
            else if (arg == "--seed")
                ok = parseWhole(value, options.Seed);
            else if (arg == "--scenario")
                ok = ecgsynth::ParseScenarioName(value, options.Scenario);
            else if (arg == "--qt")
                ok = parseQtRelation(value, options.Qt);
            else if (arg == "--qt-stretch") {
                ecgsynth::QtStretchScript stretch;
                ok = parseQtStretch(value, stretch);
                options.QtStretches.push_back(stretch);
            } else if (arg == "--start")
                ok = core::TryStrToDateTime(value, start);
            else if (arg == "--truth")
                target.TruthPath = std::string(value);
            else
                ok = false;
            if (!ok) {
                std::fprintf(
                    stderr, "ecgsynth: bad option %s %s\n%s", argv[i], hasValue ? argv[i + 1] : "", usage().c_str());
                return 2;
            }
            ++i;
            continue;
        }
        if (!target.EcgPath.empty()) {
            std::fprintf(stderr, "ecgsynth: one output file only\n%s", usage().c_str());
            return 2;
        }
        target.EcgPath = std::string(arg);
    }
    if (target.EcgPath.empty()) {
        std::fputs(usage().c_str(), stderr);
        return 2;
    }
    if (!core::DateTimeToSystemTime(start, target.Start)) {
        std::fprintf(stderr, "ecgsynth: bad start time\n");
        return 2;
    }

    std::string error;
    if (!ecgsynth::WriteSyntheticStudy(options, target, error)) {
        std::fprintf(stderr, "ecgsynth: %s\n", error.c_str());
        return 1;
    }
    ecgsynth::Truth truth;
    const std::string truthPath = target.TruthPath.empty() ? ecgsynth::TruthPathFor(target.EcgPath) : target.TruthPath;
    if (ecgsynth::ReadTruthFile(truthPath, truth, error)) {
        int counts[4] = {};
        for (const ecgsynth::TruthBeat& b : truth.Beats)
            ++counts[b.Class == 'N' ? 0 : b.Class == 'S' ? 1 : b.Class == 'V' ? 2 : 3];
        std::printf("%s: %lld frames, %zu beats (N %d, S %d, V %d, P %d), %zu episodes; truth in %s\n",
            target.EcgPath.c_str(), static_cast<long long>(truth.Frames), truth.Beats.size(), counts[0], counts[1],
            counts[2], counts[3], truth.Episodes.size(), truthPath.c_str());
    }
    return 0;
}
