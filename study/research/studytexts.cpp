/*
 * Turns a study's raw fields into the Russian texts shown to the user, maps pacing codes to names
 * and groups, and parses single text fields of a signal file's prefix. The functions keep no state
 * between calls. Pacing lookups pass one range check before they index a constant table. The
 * prefix readers clip their input first; the date and time readers then build on PrefixText, while
 * PrefixInt hands the clipped bytes to the prefix class.
 */
#include "study/research/studytexts.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "formats/studyfileprefix.h"
#include "core/codepage.h"
#include "core/format.h"
#include "study/recordingjournal/devicename.h"
#include "study/patient/patient.h"
#include "formats/signalview.h"

namespace {

void appendPart(std::string& text, const char* part)
{
    // The separator goes in only after an earlier part, so callers need not know which part comes
    // first.
    if (!text.empty())
        text += ", ";
    text += part;
}

struct PacingEntry
{
    const char* Name;
    std::int32_t Group;
};

// A code is its position in this table, so moving or inserting a row would rename codes already
// stored in studies. Codes 1 to 3 name a whole group, codes 4 and up a specific mode within one.
constexpr std::array<PacingEntry, kPacingTypeCount> kPacingTypes { {
    { "Нет", 0 },
    { "Предсердная стимуляция", 1 },
    { "Желудочковая стимуляция", 2 },
    { "Двухкамерная стимуляция", 3 },
    { "A00", 1 },
    { "AAI", 1 },
    { "AAT", 1 },
    { "ADI", 1 },
    { "V00", 2 },
    { "VAT", 2 },
    { "VVI", 2 },
    { "VVT", 2 },
    { "VDI", 2 },
    { "VDT", 2 },
    { "VDD", 2 },
    { "D00", 3 },
    { "DAI", 3 },
    { "DAT", 3 },
    { "DVI", 3 },
    { "DVT", 3 },
    { "DDI", 3 },
    { "DDT", 3 },
    { "DDD", 3 },
} };

bool knownPacingCode(std::int32_t code)
{
    return code >= 0 && code < kPacingTypeCount;
}

// The bytes a prefix reader may look at: at most maxCount (and 1023), never past the source.
std::string_view prefixBytes(std::string_view source, int maxCount)
{
    // Clamping before the cast turns a negative maxCount into 0; cast directly, it would become a
    // huge count.
    const std::size_t count = static_cast<std::size_t>(std::clamp(maxCount, 0, 1023));
    return source.substr(0, std::min(count, source.size()));
}

// Takes an unsigned char because CP1251 letters lie above 0x7F; as negative signed values they
// would pass for control characters and be trimmed.
bool isBlankOrControl(unsigned char c)
{
    return c <= ' ' || c == 0x7F;
}

// Hours keep growing past a day: 90061 seconds gives "25:01:01".
std::string formatSeconds(std::int64_t s)
{
    return core::CFormat("%2lld:%2.2lld:%2.2lld", static_cast<long long>(s / 3600),
        static_cast<long long>(s % 3600 / 60), static_cast<long long>(s % 60));
}

} // namespace

std::string StudyCaption(
    bool loaded, const TPatient& patient, TDateTime startTime, std::int64_t emiasSession, bool emiasLoaded)
{
    if (!loaded)
        return "Исследование не загружено";
    std::string caption = patient.GetShortName();
    caption += " [исследование от ";
    caption += core::FormatDateTime("ddddd tt", startTime);
    if (emiasLoaded && emiasSession != 0) {
        caption += ", сессия ЕМИАС ";
        caption += core::IntToText(emiasSession);
    }
    caption += "]";
    return caption;
}

std::string StudyDurationText(const TDurationFields& study)
{
    std::int64_t seconds = 0;
    // ECG flags win over blood pressure, so a combined study is timed by its samples alone.
    if (study.Kind & 0xF00Fu) {
        seconds = std::max<std::int64_t>(study.SampleCount, 0) / kSamplesPerSecond;
    } else if ((study.Kind & 0xF0u) && study.BpCount > 0) {
        // Measured to the millisecond first, so that a span stored as 23:59:59 is not read as
        // 23:59:58.999 and lose the whole-minute correction below.
        const double ms = std::round(std::fabs(study.LastBp - study.FirstBp) * 86400000.0);
        // A NaN or infinite span must not reach the integer cast, whose result would be undefined;
        // seconds then stays at 0.
        if (std::isfinite(ms) && ms < 1e15)
            seconds = static_cast<std::int64_t>(ms) / 1000;
        // Measurements at 10:00:00 and 11:29:59 span 5399 seconds, which leaves 59 over a whole
        // minute, so one second is added and the text is " 1:30:00". A single measurement with
        // equal first and last times gives 0 + 60, " 0:01:00".
        const bool lastSecondCut = seconds % 60 == 59;
        if (study.BpCount == 1)
            seconds += 60;
        if (lastSecondCut)
            seconds += 1;
    }
    return formatSeconds(seconds);
}

std::string ChannelSetText(std::uint32_t kind, bool fullForm, std::uint32_t flags)
{
    std::string text;
    if (kind & 0xF00Fu) {
        appendPart(text, "ЭКГ");
        if (fullForm) {
            // At most one remark is added, the first that matches: a kind with both 0x1 and 0x4
            // reads " (груд)".
            if (kind & 0x1u)
                text += " (груд)";
            else if (kind & 0x2u)
                text += " (орт)";
            else if (kind & 0x1000u)
                text += " (EASI)";
            else if (kind & 0x4u)
                text += " (12 отв)";
        }
    }
    if (flags & 0x1u)
        appendPart(text, "ЭКС");
    if (kind & 0xF0u) {
        appendPart(text, "АД");
        const bool osc = (kind & 0x10u) != 0;
        const bool aus = (kind & 0x20u) != 0;
        // A kind with only 0x40 or 0x80 of the pressure bits still shows "АД", but without
        // brackets.
        if (osc || aus) {
            text += " (";
            if (osc)
                text += "осц";
            if (osc && aus)
                text += "+";
            if (aus)
                text += "аус";
            text += ")";
        }
    }
    if (kind & 0x200u)
        appendPart(text, "Рео");
    if (kind & 0x400u)
        appendPart(text, "Дых");
    if (kind & 0x100u)
        appendPart(text, "Двж");
    if (kind & 0x800u)
        appendPart(text, "SpO2");
    return text;
}

std::string PacingTypeName(std::int32_t code)
{
    return knownPacingCode(code) ? kPacingTypes[static_cast<std::size_t>(code)].Name : "Другой";
}

std::int32_t PacingGroup(std::int32_t code)
{
    return knownPacingCode(code) ? kPacingTypes[static_cast<std::size_t>(code)].Group : -1;
}

void FillPacingTypes(std::vector<TCodedText>& list, bool withUnspecified)
{
    list.clear();
    auto add = [&list](std::int32_t code) { list.push_back({ PacingTypeName(code), code }); };
    add(0);
    for (std::int32_t code = 4; code < kPacingTypeCount; ++code)
        add(code);
    for (std::int32_t code = 1; code <= 3; ++code)
        add(code);
    if (withUnspecified)
        list.push_back({ "Уточните тип стимуляции...", kPacingTypeUnspecified });
}

std::uint8_t RecorderTypeByName(std::string_view name)
{
    // A result of 0 is ambiguous for the caller: either type 0 has this name or no type does.
    for (int type = 0; type < 255; ++type) {
        if (core::EqualsNoCase(DvxDeviceNameText(static_cast<std::uint8_t>(type)), name))
            return static_cast<std::uint8_t>(type);
    }
    return 0;
}

std::string PrefixText(std::string_view source, int maxCount)
{
    std::string_view bytes = prefixBytes(source, maxCount);
    // The cut at the zero byte comes before the trimming, so that leftovers behind the terminator
    // cannot hide trailing blanks. Without a zero byte, find gives npos and substr keeps
    // everything.
    bytes = bytes.substr(0, bytes.find('\0'));
    std::size_t begin = 0, end = bytes.size();
    while (begin < end && isBlankOrControl(static_cast<unsigned char>(bytes[begin])))
        ++begin;
    while (end > begin && isBlankOrControl(static_cast<unsigned char>(bytes[end - 1])))
        --end;
    return core::Cp1251ToUtf8(bytes.substr(begin, end - begin));
}

std::int32_t PrefixInt(std::string_view source, int maxCount)
{
    const std::string_view bytes = prefixBytes(source, maxCount);
    const auto prefix
        = formats::TStudyFilePrefix::FromBytes({ reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size() });
    return prefix.LeadingNumber({ 0, bytes.size() });
}

TDateTime PrefixDate(std::string_view source, int maxCount)
{
    TDateTime value = 0;
    // A failed parse returns a literal 0, so nothing the parser may have left in value gets out.
    return core::TryStrToDate(PrefixText(source, maxCount), value) ? value : 0;
}

TDateTime PrefixTime(std::string_view source, int maxCount)
{
    TDateTime value = 0;
    return core::TryStrToTime(PrefixText(source, maxCount), value) ? value : 0;
}

TDateTime PrefixDateTime(std::string_view source, int maxCount)
{
    TDateTime value = 0;
    return core::TryStrToDateTime(PrefixText(source, maxCount), value) ? value : 0;
}
