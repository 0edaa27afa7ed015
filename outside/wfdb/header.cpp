/*
 * Turns the text of a ".hea" file into a Header. ParseHeader walks the lines: the first one that
 * is neither blank nor a comment is the record line, and the counts it declares decide how many
 * segment or signal lines are taken after it. The line parsers cut a line into blank-separated
 * tokens from left to right and convert each token as a whole, so trailing rubbish in a number is
 * an error. Optional fields go by position, and a missing one leaves the default of the structure.
 * The first error ends the parse with its line number.
 */
#include "outside/wfdb/wfdb.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/mappedfile.h"

namespace wfdb {
namespace {

// Unlike std::isspace this does not depend on the locale and is defined for negative char values.
// It includes '\r', so trimming a line also removes the rest of a CRLF end.
bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string_view trim(std::string_view s)
{
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// Splits off the next whitespace-separated token.
std::string_view nextToken(std::string_view& rest)
{
    // An empty result means that the line is used up; the parsers rely on this to detect missing
    // optional fields.
    while (!rest.empty() && isBlank(rest.front()))
        rest.remove_prefix(1);
    std::size_t n = 0;
    while (n < rest.size() && !isBlank(rest[n]))
        ++n;
    std::string_view token = rest.substr(0, n);
    rest.remove_prefix(n);
    return token;
}

// Succeeds only when the whole token is a number that fits T, so "12a" and an overflow both fail.
// On "12a" `out` may already hold 12, so callers must not use it after a failure.
template <typename T> bool parseInt(std::string_view s, T& out)
{
    // from_chars does not accept a leading plus sign. A lone "+" becomes empty and is refused
    // below.
    if (!s.empty() && s.front() == '+')
        s.remove_prefix(1);
    if (s.empty())
        return false;
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && ptr == s.data() + s.size();
}

// Parses a whole token as a finite double ("2963.77", "1.052e+04").
bool parseDouble(std::string_view s, double& out)
{
    // strtod needs a terminating zero, which a view lacks, so the token is copied; the limit keeps
    // it and its zero inside the buffer.
    if (s.empty() || s.size() > 64)
        return false;
    char buffer[80];
    s.copy(buffer, s.size());
    buffer[s.size()] = '\0';
    char* end = nullptr;
    // strtod sets errno on a range error but never resets it, so an older value would look like a
    // failure.
    errno = 0;
    double v = std::strtod(buffer, &end);
    // The end check refuses "200mV"; isfinite refuses "inf" and "nan", which strtod itself
    // accepts.
    if (end != buffer + s.size() || errno != 0 || !std::isfinite(v))
        return false;
    out = v;
    return true;
}

// "name[/nseg] [nsig [fs[/cfreq[(base)]] [nsamp [time [date]]]]]"
Status parseRecordLine(std::string_view line, std::int64_t lineNo, Header& h)
{
    std::string_view rest = line;
    std::string_view name = nextToken(rest);
    // "rec/3" gives three segments and the name "rec". Without a slash SegmentCount stays 0, the
    // mark of a single-segment record.
    if (auto slash = name.find('/'); slash != std::string_view::npos) {
        int segments = 0;
        if (!parseInt(name.substr(slash + 1), segments) || segments < 1)
            return Status::Fail(StatusCode::BadRecordLine, lineNo, "bad segment count");
        if (segments > MaxSegments)
            return Status::Fail(StatusCode::TooLarge, lineNo, "too many segments");
        h.SegmentCount = segments;
        name = name.substr(0, slash);
    }
    if (name.empty())
        return Status::Fail(StatusCode::BadRecordLine, lineNo, "no record name");
    h.RecordName = std::string(name);

    std::string_view token = nextToken(rest);
    // The line may stop after any field. A line with only "100" is valid and leaves 0 signals, 250
    // frames per second and an unknown length of -1.
    if (token.empty())
        return Status {};
    if (!parseInt(token, h.SignalCount) || h.SignalCount < 0)
        return Status::Fail(StatusCode::BadRecordLine, lineNo, "bad signal count");
    if (h.SignalCount > MaxSignals)
        return Status::Fail(StatusCode::TooLarge, lineNo, "too many signals");

    token = nextToken(rest);
    if (token.empty())
        return Status {};
    {
        std::string_view fs = token;
        std::string_view counter;
        // "360/720(10)" is cut into the sampling frequency 360, the counter frequency 720 and the
        // base counter 10.
        if (auto slash = fs.find('/'); slash != std::string_view::npos) {
            counter = fs.substr(slash + 1);
            fs = fs.substr(0, slash);
        }
        double f = 0;
        if (!parseDouble(fs, f) || f < 0)
            return Status::Fail(StatusCode::BadRecordLine, lineNo, "bad sampling frequency");
        // A frequency of 0 is accepted and keeps the default of 250.
        if (f > 0)
            h.SamplingFrequency = f;
        if (!counter.empty()) {
            std::string_view base;
            if (auto open = counter.find('('); open != std::string_view::npos) {
                // With '(' found and ')' last, the length computed below cannot fall under zero.
                // For "720(10)" it is 7 - 3 - 2 = 2, which gives "10".
                if (counter.back() != ')')
                    return Status::Fail(StatusCode::BadRecordLine, lineNo, "bad base counter");
                base = counter.substr(open + 1, counter.size() - open - 2);
                counter = counter.substr(0, open);
            }
            if (!parseDouble(counter, h.CounterFrequency) || h.CounterFrequency < 0)
                return Status::Fail(StatusCode::BadRecordLine, lineNo, "bad counter frequency");
            // Empty parentheses are allowed and leave BaseCounter at 0.
            if (!base.empty() && !parseDouble(base, h.BaseCounter))
                return Status::Fail(StatusCode::BadRecordLine, lineNo, "bad base counter");
        }
    }

    token = nextToken(rest);
    if (token.empty())
        return Status {};
    if (!parseInt(token, h.SamplesPerSignal) || h.SamplesPerSignal < 0)
        return Status::Fail(StatusCode::BadRecordLine, lineNo, "bad sample count");

    // Time and date are kept as written and not checked; whatever follows them on the line is
    // ignored.
    h.BaseTime = std::string(nextToken(rest));
    h.BaseDate = std::string(nextToken(rest));
    return Status {};
}

// "file format[xspf][:skew][+offset] [gain[(baseline)][/units] [res [zero [init [sum [block [desc]]]]]]]"
Status parseSignalLine(std::string_view line, std::int64_t lineNo, SignalInfo& s)
{
    std::string_view rest = line;
    std::string_view file = nextToken(rest);
    std::string_view format = nextToken(rest);
    if (file.empty() || format.empty())
        return Status::Fail(StatusCode::BadSignalLine, lineNo, "signal line without file or format");
    s.FileName = std::string(file);

    {
        // "212x2:5+512" gives format 212, 2 samples per frame, a skew of 5 frames and a byte
        // offset of 512.
        std::size_t n = 0;
        while (n < format.size() && format[n] >= '0' && format[n] <= '9')
            ++n;
        if (n == 0 || !parseInt(format.substr(0, n), s.Format))
            return Status::Fail(StatusCode::BadSignalLine, lineNo, "bad format");
        std::string_view mods = format.substr(n);
        // Modifiers may come in any order, and a repeated one replaces the earlier value. Each
        // round consumes a tag and at least one digit, so the loop ends.
        while (!mods.empty()) {
            char tag = mods.front();
            mods.remove_prefix(1);
            std::size_t m = 0;
            while (m < mods.size() && mods[m] >= '0' && mods[m] <= '9')
                ++m;
            std::int64_t value = 0;
            // Only digits reach parseInt, so the value cannot be negative; one too large for 64
            // bits fails here.
            if (m == 0 || !parseInt(mods.substr(0, m), value))
                return Status::Fail(StatusCode::BadSignalLine, lineNo, "bad format modifier");
            mods.remove_prefix(m);
            if (tag == 'x') {
                if (value < 1 || value > MaxSamplesPerFrame)
                    return Status::Fail(StatusCode::TooLarge, lineNo, "bad samples per frame");
                s.SamplesPerFrame = static_cast<int>(value);
            } else if (tag == ':') {
                // The bound makes the cast to int below lossless.
                if (value > 1000000000)
                    return Status::Fail(StatusCode::TooLarge, lineNo, "skew too large");
                s.Skew = static_cast<int>(value);
            } else if (tag == '+') {
                s.ByteOffset = value;
            } else {
                return Status::Fail(StatusCode::BadSignalLine, lineNo, "bad format modifier");
            }
        }
    }

    bool baselineGiven = false;
    std::string_view token = nextToken(rest);
    if (!token.empty()) {
        std::string_view gain = token;
        // The units must come off first: in "200(-5)/mV" the part before them has to end in ')'
        // for the baseline check. The first slash splits, so units such as "mV/s" stay whole.
        if (auto slash = gain.find('/'); slash != std::string_view::npos) {
            s.Units = std::string(gain.substr(slash + 1));
            gain = gain.substr(0, slash);
        }
        if (auto open = gain.find('('); open != std::string_view::npos) {
            if (gain.back() != ')')
                return Status::Fail(StatusCode::BadSignalLine, lineNo, "bad baseline");
            if (!parseInt(gain.substr(open + 1, gain.size() - open - 2), s.Baseline))
                return Status::Fail(StatusCode::BadSignalLine, lineNo, "bad baseline");
            baselineGiven = true;
            gain = gain.substr(0, open);
        }
        double g = 0;
        // Once the field is present it needs a number: "(0)/mV" leaves an empty gain and is
        // refused.
        if (!parseDouble(gain, g))
            return Status::Fail(StatusCode::BadSignalLine, lineNo, "bad gain");
        // A gain of 0 stands for "not calibrated": the default of 200 stays for calculations and
        // GainGiven remains false.
        if (g != 0) {
            s.Gain = g;
            s.GainGiven = true;
        }
    }

    // From here on a field can be absent only when all later ones are too. After the last token
    // nextToken keeps answering empty, so each step falls through to its default.
    token = nextToken(rest);
    if (!token.empty() && (!parseInt(token, s.AdcResolution) || s.AdcResolution < 0 || s.AdcResolution > 64))
        return Status::Fail(StatusCode::BadSignalLine, lineNo, "bad ADC resolution");
    token = nextToken(rest);
    if (!token.empty() && !parseInt(token, s.AdcZero))
        return Status::Fail(StatusCode::BadSignalLine, lineNo, "bad ADC zero");
    token = nextToken(rest);
    if (!token.empty()) {
        if (!parseInt(token, s.InitialValue))
            return Status::Fail(StatusCode::BadSignalLine, lineNo, "bad initial value");
        s.HasInitialValue = true;
    } else {
        // Depends on AdcZero having been read just above.
        s.InitialValue = s.AdcZero;
    }
    token = nextToken(rest);
    if (!token.empty()) {
        if (!parseInt(token, s.Checksum))
            return Status::Fail(StatusCode::BadSignalLine, lineNo, "bad checksum");
        s.HasChecksum = true;
    }
    token = nextToken(rest);
    if (!token.empty() && !parseInt(token, s.BlockSize))
        return Status::Fail(StatusCode::BadSignalLine, lineNo, "bad block size");
    // Takes the whole remainder, so a description may contain blanks.
    s.Description = std::string(trim(rest));
    // The ADC zero stands after the baseline on the line, so this default can be set only now:
    // "200/mV 11 1024" ends with a baseline of 1024.
    if (!baselineGiven)
        s.Baseline = s.AdcZero;
    return Status {};
}

Status parseSegmentLine(std::string_view line, std::int64_t lineNo, SegmentInfo& seg)
{
    std::string_view rest = line;
    std::string_view name = nextToken(rest);
    std::string_view samples = nextToken(rest);
    // A missing sample count leaves an empty token, which parseInt refuses, so both fields are
    // mandatory.
    if (name.empty() || !parseInt(samples, seg.Samples) || seg.Samples < 0)
        return Status::Fail(StatusCode::BadSegmentLine, lineNo, "bad segment line");
    seg.Name = std::string(name);
    return Status {};
}

// Parses a signal or segment line into a new last entry of `list`; the list is unchanged on failure.
template <class Info>
Status appendParsed(std::vector<Info>& list, Status (*parse)(std::string_view, std::int64_t, Info&),
    std::string_view line, std::int64_t lineNo)
{
    Info info;
    Status st = parse(line, lineNo, info);
    if (st.Ok())
        list.push_back(std::move(info));
    return st;
}

} // namespace

Status ParseHeader(std::string_view text, Header& out)
{
    // Old contents never mix with new ones. After a failure `out` holds what was parsed before the
    // bad line.
    out = Header {};
    if (text.size() > MaxHeaderBytes)
        return Status::Fail(StatusCode::TooLarge, 0, "header too large");

    bool haveRecord = false;
    std::int64_t lineNo = 0;
    while (!text.empty()) {
        std::size_t eol = text.find('\n');
        std::string_view raw = text.substr(0, eol);
        // The last line may lack its line end; then everything left is consumed. Each round
        // shortens `text`, which ends the loop.
        text.remove_prefix(eol == std::string_view::npos ? text.size() : eol + 1);
        // Blank and comment lines count too, so the number in an error matches the file.
        ++lineNo;

        std::string_view line = trim(raw);
        if (!line.empty() && line.front() == '#') {
            // Comments ahead of the record line are dropped; only later ones become info strings.
            if (haveRecord)
                out.Info.emplace_back(trim(line.substr(1)));
            continue;
        }
        if (line.empty())
            continue;

        if (!haveRecord) {
            Status st = parseRecordLine(line, lineNo, out);
            if (!st.Ok())
                return st;
            haveRecord = true;
            continue;
        }
        // In a multi-segment header the lines after the record line name segments. Its SignalCount
        // is only a number there, and Signals stays empty.
        if (static_cast<int>(out.Segments.size()) < out.SegmentCount) {
            if (Status st = appendParsed(out.Segments, parseSegmentLine, line, lineNo); !st.Ok())
                return st;
            continue;
        }
        if (out.SegmentCount == 0 && static_cast<int>(out.Signals.size()) < out.SignalCount) {
            if (Status st = appendParsed(out.Signals, parseSignalLine, line, lineNo); !st.Ok())
                return st;
            continue;
        }
        // Extra specification lines past the declared counts are ignored, as WFDB does.
    }
    if (!haveRecord)
        return Status::Fail(StatusCode::Empty, lineNo, "no record line");
    // Too few lines is an error. The signal check below applies only to single-segment records, as
    // the others have no signal lines.
    if (static_cast<int>(out.Segments.size()) < out.SegmentCount)
        return Status::Fail(StatusCode::BadSegmentLine, lineNo, "fewer segment lines than declared");
    if (out.SegmentCount == 0 && static_cast<int>(out.Signals.size()) < out.SignalCount)
        return Status::Fail(StatusCode::BadSignalLine, lineNo, "fewer signal lines than declared");
    return Status {};
}

Status ReadHeaderFile(const std::string& path, Header& out)
{
    core::MappedFile file;
    if (int err = file.Open(path); err != 0)
        return Status::Fail(StatusCode::CannotOpen, 0, "cannot open " + path);
    // Only a view of the file's bytes. ParseHeader copies what it keeps into strings, so nothing
    // in `out` depends on `file` after the return.
    auto bytes = file.Data();
    return ParseHeader(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), out);
}

} // namespace wfdb
