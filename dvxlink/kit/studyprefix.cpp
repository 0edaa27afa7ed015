/*
 * Turns a device record and a study set-up into the prefix at the head of a study file, and into
 * the base name of the study's files. StudyPrefixBuild first gathers numbers, dates and composed
 * texts into a content record for the prefix codec, then lays the record's own text bytes over the
 * finished prefix. UpdatePrefix runs the same build on an existing file, but takes the device
 * facts from the old prefix and puts the geometry fields back before writing. PrepareName stands
 * apart and shares just the bounded field reader with the rest.
 */
#include "dvxlink/kit/studyprefix.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <string_view>
#include <fcntl.h>
#include <unistd.h>

#include "core/fileio.h"
#include "core/codepage.h"
#include "core/format.h"

namespace DVX {

namespace {

namespace f = formats::prefixfield;

constexpr std::uint8_t kMale = 0xCC; // CP1251 'М'
constexpr std::uint8_t kFemale = 0xC6; // CP1251 'Ж'

// A text field of a border record: its bytes up to the first zero.
std::string_view fieldText(const char* field, std::size_t size)
{
    // A field filled to its last byte has no zero, so the search stops at the field's size and the
    // whole field counts. The view points into the record and is valid only while the record
    // lives.
    const auto* end = static_cast<const char*>(std::memchr(field, 0, size));
    return { field, end ? static_cast<std::size_t>(end - field) : size };
}

std::string_view trimBlanks(std::string_view text)
{
    // The bytes are compared as unsigned because Cyrillic CP1251 letters lie above 0x7F and would
    // be negative, so below a blank, where char is signed.
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ')
        text.remove_prefix(1);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ')
        text.remove_suffix(1);
    return text;
}

// The rates the prefix knows, nearby values of the old recorders mapped to their nominal rate.
std::optional<int> prefixRate(int rate)
{
    // The nominal value is not always the larger one: 15 becomes 16 and 62 becomes 63, but 32
    // becomes 31. A rate outside the list, such as 100, yields no value instead of a guess.
    switch (rate) {
    case 15:
    case 16:
        return 16;
    case 31:
    case 32:
        return 31;
    case 62:
    case 63:
        return 63;
    case 125:
    case 250:
    case 500:
    case 1000:
    case 2000:
    case 4000:
    case 8000:
        return rate;
    default:
        return std::nullopt;
    }
}

std::string studyKinds(const TdvxDesktopInfo& s)
{
    // The channel count is tested before the lead flags, so a set-up with 8 or more channels reads
    // "(12)" even when EasiLeads is set. An ECG of 12 channels with oscillometric pressure gives
    // "ЭКГ (12), АД (Осц)"; with neither recorded the text stays empty.
    std::string text;
    if (s.EcgRecorded) {
        text = "ЭКГ";
        if (s.ChannelCount >= 8)
            text += " (12)";
        else if (s.EasiLeads)
            text += " (EASI)";
        else if (s.OrthogonalLeads)
            text += " (Орт)";
        else
            text += " (Груд)";
    }
    const bool osc = s.OscillometricBp != 0, aus = s.AuscultatoryBp != 0;
    if (!text.empty() && (osc || aus))
        text += ", ";
    if (osc && aus)
        text += "АД (О+А)";
    else if (osc)
        text += "АД (Осц)";
    else if (aus)
        text += "АД (Аус)";
    return text;
}

bool isZeroDate(const SYSTEMTIME& t)
{
    return t.wYear == 0 && t.wMonth == 0 && t.wDay == 0;
}

} // namespace

formats::TStudyFilePrefix StudyPrefixBuild(
    const TdvxDeviceInfo& device, const TdvxDesktopInfo& setup, int adcBits, TDateTime now)
{
    formats::StudyPrefixContent c;
    c.Rate = prefixRate(setup.EcgRate);
    const int channels = setup.ChannelCount;
    // A set-up can have the pacemaker switch on and a count of zero; that counts as one channel.
    // With the switch off the count is ignored.
    const int pace = setup.PacemakerChannel ? (setup.PacemakerChannels != 0 ? setup.PacemakerChannels : 1) : 0;
    c.Channels = channels;
    c.AuxChannels = pace;
    c.LeadSystem = setup.LeadSystemA ? 'A' : setup.EasiLeads ? 'E' : 0;
    if (setup.PrefixFlag)
        c.LeadSystemDigit = static_cast<char>('0' + setup.PrefixDigit);
    // The channel count includes the pacemaker channels, which have no lead text: 4 channels with
    // 1 pacemaker channel leave 3.
    c.LeadsTextCount = channels - pace;
    c.AdcBits = adcBits;

    const SYSTEMTIME birth = setup.BirthDate;
    TDateTime birthDate = 0;
    if (core::TrySystemTimeToDateTime(birth, birthDate)) {
        c.BirthDate = birthDate;
        // Dates are in days, so the quotient is in years and the fraction is dropped: 10000 days
        // give 27.38, stored as 27.
        c.Age = static_cast<int>(std::trunc((now - birthDate) / 365.25));
    } else if (isZeroDate(birth)) {
        // A wholly empty birth date gives age 0 and no date. A date that is filled in but invalid
        // sets neither field.
        c.Age = 0;
    }
    TDateTime start = 0;
    if (core::TrySystemTimeToDateTime(setup.StudyStart, start))
        c.Start = start;
    c.RecorderType = device.DeviceType;
    c.DurationMinutes = static_cast<int>(setup.DurationMinutes);
    c.ChannelSet = studyKinds(setup);
    c.OptionValue = setup.BpProgram;
    // Bits 0 and 1 become two separate values, so switches of 2 give 0 and 1.
    c.BpSignal = std::array<int, 2> { setup.BpSwitches2 & 1, (setup.BpSwitches2 >> 1) & 1 };
    c.BpIndicate = std::array<int, 2> { setup.BpSwitches & 1, (setup.BpSwitches >> 1) & 1 };
    if (setup.OscillometricBp || setup.AuscultatoryBp)
        c.Site = setup.HfMark ? "HF" : "H";
    // The period times are scaled by 60, so 420 becomes 25200. Day and night share their borders:
    // the day ends where the night starts and the night ends where the day starts.
    c.DayStart = setup.DayStart * 60LL;
    c.DayEnd = setup.NightStart * 60LL;
    c.DayInterval = static_cast<int>(setup.DayInterval);
    c.NightStart = setup.NightStart * 60LL;
    c.NightEnd = setup.DayStart * 60LL;
    c.NightInterval = static_cast<int>(setup.NightInterval);
    c.Extra1Start = setup.ExtraPeriods[0] * 60LL;
    c.Extra1End = setup.ExtraPeriods[1] * 60LL;
    c.Extra1Interval = static_cast<int>(setup.ExtraPeriods[2]);
    c.Extra2Start = setup.ExtraPeriods[3] * 60LL;
    c.Extra2End = setup.ExtraPeriods[4] * 60LL;
    c.Extra2Interval = static_cast<int>(setup.ExtraPeriods[5]);

    auto prefix = formats::WriteStudyPrefix(c, formats::RecorderPrefixOptions());

    // The record texts are CP1251 already: copied byte for byte, as a bounded string copy does.
    prefix.SetBytes(f::Surname, fieldText(setup.Surname, sizeof setup.Surname));
    prefix.SetBytes(f::FirstName, fieldText(setup.FirstName, sizeof setup.FirstName));
    prefix.SetBytes(f::Patronymic, fieldText(setup.Patronymic, sizeof setup.Patronymic));
    // Only the two letters the record knows: an erased byte (0xFF) would read as a letter too.
    const bool sexKnown = setup.Sex == kMale || setup.Sex == kFemale;
    prefix.SetBytes(
        f::Sex, sexKnown ? std::string_view(reinterpret_cast<const char*>(&setup.Sex), 1) : std::string_view());
    prefix.SetBytes(f::SerialNumber, trimBlanks(fieldText(device.SerialNumber, sizeof device.SerialNumber)));
    // The drug names lie in consecutive 20-byte slots of one prefix field, so the third name
    // starts 40 bytes into it.
    for (std::size_t i = 0; i < 4; ++i)
        prefix.SetBytes({ f::Drugs.Offset + 20 * i, 20 }, fieldText(setup.Drugs[i].Name, sizeof setup.Drugs[i].Name));
    prefix.SetBytes(f::Identifier, fieldText(setup.StudyNumber, sizeof setup.StudyNumber));
    return prefix;
}

formats::TStudyFilePrefix StudyPrefixBuild(const TdvxDeviceInfo& device, const TdvxDesktopInfo& setup, int adcBits)
{
    return StudyPrefixBuild(device, setup, adcBits, core::Now());
}

int UpdatePrefix(const std::string& path, const TdvxDesktopInfo& setup)
{
    constexpr int kFileError = -3;
    int fd;
    do
        fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return kFileError;
    std::uint8_t bytes[formats::StudyFilePrefixSize];
    int result = kFileError;
    // Nothing is written before the full prefix has been read and its signature matched, so a
    // short or foreign file keeps its bytes.
    if (core::ReadAllAt(fd, bytes, 0) && std::memcmp(bytes, "QOR Prefix", 10) == 0) {
        const auto old = formats::TStudyFilePrefix::FromBytes(bytes);
        TdvxDeviceInfo device {};
        const auto serial = fieldText(reinterpret_cast<const char*>(bytes) + f::SerialNumber.Offset, 8);
        // The device record was zeroed, so a serial number shorter than 8 bytes stays
        // zero-terminated for the build that reads it back.
        std::memcpy(device.SerialNumber, serial.data(), serial.size());
        device.DeviceType = static_cast<std::uint8_t>(old.LeadingNumber(f::RecorderType));
        const int adcBits = old.LeadingNumber(f::AdcBits);
        auto prefix = StudyPrefixBuild(device, setup, adcBits);
        // The frames of the file have the layout its prefix gave them (the unpacker may have
        // merged pacemaker channels, a motion file has its own rate): the set-up cannot relabel it.
        for (const auto field : { f::Rate, f::Channels, f::AuxChannels, f::LeadsText })
            prefix.SetBytes(field, std::string_view(reinterpret_cast<const char*>(bytes) + field.Offset, field.Size));
        if (core::WriteAllAt(fd, prefix.Bytes(), 0))
            result = 0;
    }
    // A failed close can report a write that did not reach the file, so it turns success into the
    // error code. An earlier error is kept.
    if (::close(fd) != 0 && result == 0)
        result = kFileError;
    return result;
}

std::string PrepareName(const TdvxDeviceInfo& device, const TdvxDesktopInfo& setup)
{
    std::string serial = core::Cp1251ToUtf8(fieldText(device.SerialNumber, sizeof device.SerialNumber));
    // Runs after the conversion to UTF-8. Bytes of multi-byte characters are above 0x7F and,
    // compared as unsigned, pass unchanged.
    for (auto& ch : serial)
        if (ch == '/' || (static_cast<unsigned char>(ch) < ' '))
            ch = '_';
    if (serial.empty())
        serial = "xxx";
    // Type 5, serial 1234 and a stamp of 7 March 2024, 09:05 give "{5_1234_20240307_0905}".
    const SYSTEMTIME t = setup.NameStamp;
    return core::CFormat("{%d_%s_%4.4d%2.2d%2.2d_%2.2d%2.2d}", device.DeviceType, serial.c_str(), t.wYear, t.wMonth,
        t.wDay, t.wHour, t.wMinute);
}

} // namespace DVX
