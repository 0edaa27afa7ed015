#include "tools/ecgsynth/truth.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string_view>
#include <vector>

namespace ecgsynth {
namespace {

std::vector<std::string_view> splitFields(std::string_view line)
{
    std::vector<std::string_view> fields;
    std::size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t' || line[at] == '\r'))
            ++at;
        std::size_t end = at;
        while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '\r')
            ++end;
        if (end > at)
            fields.push_back(line.substr(at, end - at));
        at = end;
    }
    return fields;
}

template <typename T> bool parseNumber(std::string_view text, T& value)
{
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    return result.ec == std::errc() && result.ptr == end;
}

bool parseClock(std::string_view text, int& seconds)
{
    int h = 0, m = 0, s = 0;
    if (text.size() != 8 || text[2] != ':' || text[5] != ':' || !parseNumber(text.substr(0, 2), h)
        || !parseNumber(text.substr(3, 2), m) || !parseNumber(text.substr(6, 2), s) || h > 23 || m > 59 || s > 59)
        return false;
    seconds = h * 3600 + m * 60 + s;
    return true;
}

bool parseLine(const std::vector<std::string_view>& f, Truth& truth)
{
    const std::string_view name = f[0];
    if (name == "rate" && f.size() == 2)
        return parseNumber(f[1], truth.Rate);
    if (name == "frames" && f.size() == 2)
        return parseNumber(f[1], truth.Frames);
    if (name == "leads" && f.size() == 2)
        return parseNumber(f[1], truth.Leads);
    if (name == "pacemaker" && f.size() == 2) {
        int flag = 0;
        if (!parseNumber(f[1], flag) || flag < 0 || flag > 1)
            return false;
        truth.Pacemaker = flag == 1;
        return true;
    }
    if (name == "adcbits" && f.size() == 2)
        return parseNumber(f[1], truth.AdcBits);
    if (name == "seed" && f.size() == 2)
        return parseNumber(f[1], truth.Seed);
    if (name == "start" && f.size() == 2)
        return parseClock(f[1], truth.StartSecondOfDay);
    if (name == "episode" && f.size() == 5) {
        TruthEpisode e;
        e.Kind = std::string(f[1]);
        if (!parseNumber(f[2], e.Start) || !parseNumber(f[3], e.End) || !parseNumber(f[4], e.Value) || e.End < e.Start)
            return false;
        truth.Episodes.push_back(std::move(e));
        return true;
    }
    if (name == "beat" && (f.size() == 3 || f.size() == 4)) {
        TruthBeat b;
        if (!parseNumber(f[1], b.Position) || f[2].size() != 1)
            return false;
        b.Class = f[2][0];
        if (f.size() == 4 && !parseNumber(f[3], b.Spike))
            return false;
        truth.Beats.push_back(b);
        return true;
    }
    if (name == "run" && f.size() == 5) {
        TruthRun r;
        if (f[1].size() != 1 || (f[1][0] != 'V' && f[1][0] != 'S') || !parseNumber(f[2], r.First)
            || !parseNumber(f[3], r.Last) || !parseNumber(f[4], r.Beats) || r.Last < r.First || r.Beats < 2)
            return false;
        r.Kind = f[1][0];
        truth.Runs.push_back(r);
        return true;
    }
    if (name == "stepisode" && f.size() == 6) {
        TruthStEpisode e;
        if (!parseNumber(f[1], e.Lead) || e.Lead < 1 || e.Lead > 3 || !parseNumber(f[2], e.Start)
            || !parseNumber(f[3], e.End) || !parseNumber(f[4], e.DepthMv) || e.End < e.Start || f[5].size() != 1
            || std::string_view("HDATC").find(f[5][0]) == std::string_view::npos)
            return false;
        e.Lead -= 1;
        e.Shape = f[5][0];
        truth.StEpisodes.push_back(e);
        return true;
    }
    if (name == "wave" && f.size() >= 9 && f.size() <= 11) {
        TruthWave w;
        if (!parseNumber(f[1], w.Position) || !parseNumber(f[2], w.POnset) || !parseNumber(f[3], w.PApex)
            || !parseNumber(f[4], w.QrsOnset) || !parseNumber(f[5], w.J) || !parseNumber(f[6], w.TApex)
            || !parseNumber(f[7], w.TEnd))
            return false;
        for (std::size_t k = 8; k < f.size(); ++k)
            if (!parseNumber(f[k], w.StMv[k - 8]))
                return false;
        truth.Waves.push_back(w);
        return true;
    }
    return name != "rate" && name != "frames" && name != "leads" && name != "pacemaker" && name != "adcbits"
        && name != "seed" && name != "start" && name != "episode" && name != "beat" && name != "run"
        && name != "stepisode" && name != "wave";
}

} // namespace

std::string FormatTruth(const Truth& truth)
{
    std::string text;
    text.reserve(64 * 1024 + truth.Beats.size() * 16);
    char line[160];
    auto add = [&](int length) {
        if (length > 0)
            text.append(line, static_cast<std::size_t>(std::min<int>(length, sizeof line - 1)));
    };
    text += "# Synthetic Holter recording: what it holds (samples at the rate below, intervals inclusive)\n";
    add(std::snprintf(line, sizeof line, "rate %d\nframes %lld\nleads %d\npacemaker %d\nadcbits %d\nseed %llu\n",
        truth.Rate, static_cast<long long>(truth.Frames), truth.Leads, truth.Pacemaker ? 1 : 0, truth.AdcBits,
        static_cast<unsigned long long>(truth.Seed)));
    const int clock = ((truth.StartSecondOfDay % 86400) + 86400) % 86400;
    add(std::snprintf(line, sizeof line, "start %02d:%02d:%02d\n", clock / 3600, clock / 60 % 60, clock % 60));
    for (const TruthEpisode& e : truth.Episodes)
        add(std::snprintf(line, sizeof line, "episode %s %lld %lld %.3f\n", e.Kind.c_str(),
            static_cast<long long>(e.Start), static_cast<long long>(e.End), e.Value));
    for (const TruthBeat& b : truth.Beats) {
        if (b.Spike >= 0)
            add(std::snprintf(line, sizeof line, "beat %lld %c %lld\n", static_cast<long long>(b.Position), b.Class,
                static_cast<long long>(b.Spike)));
        else
            add(std::snprintf(line, sizeof line, "beat %lld %c\n", static_cast<long long>(b.Position), b.Class));
    }
    for (const TruthRun& r : truth.Runs)
        add(std::snprintf(line, sizeof line, "run %c %lld %lld %d\n", r.Kind, static_cast<long long>(r.First),
            static_cast<long long>(r.Last), r.Beats));
    for (const TruthWave& w : truth.Waves) {
        int length = std::snprintf(line, sizeof line, "wave %lld %d %d %d %d %d %d", static_cast<long long>(w.Position),
            w.POnset, w.PApex, w.QrsOnset, w.J, w.TApex, w.TEnd);
        for (int lead = 0; lead < std::clamp(truth.Leads, 1, 3) && length > 0; ++lead)
            length
                += std::snprintf(line + length, sizeof line - static_cast<std::size_t>(length), " %.4f", w.StMv[lead]);
        if (length > 0 && static_cast<std::size_t>(length) + 1 < sizeof line) {
            line[length++] = '\n';
            line[length] = 0;
        }
        add(length);
    }
    for (const TruthStEpisode& e : truth.StEpisodes)
        add(std::snprintf(line, sizeof line, "stepisode %d %lld %lld %.3f %c\n", e.Lead + 1,
            static_cast<long long>(e.Start), static_cast<long long>(e.End), e.DepthMv, e.Shape));
    return text;
}

std::vector<TruthRun> RunsOf(const std::vector<TruthBeat>& beats)
{
    std::vector<TruthRun> runs;
    for (std::size_t k = 0; k < beats.size();) {
        std::size_t end = k + 1;
        while (end < beats.size() && beats[end].Class == beats[k].Class)
            ++end;
        if ((beats[k].Class == 'V' || beats[k].Class == 'S') && end - k >= 2)
            runs.push_back({ beats[k].Class, beats[k].Position, beats[end - 1].Position, static_cast<int>(end - k) });
        k = end;
    }
    return runs;
}

bool WriteTruthFile(const std::string& path, const Truth& truth)
{
    const std::string temporary = path + ".part";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out)
            return false;
        const std::string text = FormatTruth(truth);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        out.flush();
        if (!out) {
            out.close();
            std::remove(temporary.c_str());
            return false;
        }
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

bool ParseTruth(const std::string& text, Truth& truth, std::string& error)
{
    truth = Truth();
    std::string_view rest(text);
    int number = 0;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        ++number;
        const std::vector<std::string_view> fields = splitFields(line);
        if (fields.empty() || fields[0].front() == '#')
            continue;
        if (!parseLine(fields, truth)) {
            error = "line " + std::to_string(number) + ": " + std::string(line.substr(0, 80));
            return false;
        }
    }
    return true;
}

bool ReadTruthFile(const std::string& path, Truth& truth, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open " + path;
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return ParseTruth(text.str(), truth, error);
}

} // namespace ecgsynth
