/*
 * Carries a recorder's preparation record to and from its file, and builds the names involved.
 * SaveToFile and LoadFromFile wrap WriteTo and ReadFrom, and both pass their name through
 * PreparationFilePath, so the same name leads both to the same file. WriteTo and ReadFrom must
 * keep one field order, because nothing in the bytes says which field comes next. A failed read
 * leaves the object partly filled.
 */
#include "study/recordingjournal/prepare.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/codepage.h"
#include "core/fileio.h"
#include "core/format.h"
#include "core/mappedfile.h"
#include "study/recordingjournal/journalsettings.h"

namespace {

// The text ends at the first zero byte, or at the end of the span when there is none, so the
// comparison never runs past the bytes given.
bool signatureMatches(std::span<const std::uint8_t> bytes)
{
    const auto* text = reinterpret_cast<const char*>(bytes.data());
    const std::size_t length = std::find(text, text + bytes.size(), '\0') - text;
    return core::EqualsNoCase(std::string_view(text, length), TPrepare::SignatureText);
}

} // namespace

TPrepare::TPrepare()
{
    Reset();
}

void TPrepare::Reset()
{
    const TJournalSettings settings = CurrentJournalSettings();
    // The text has 21 characters and the array 22, so the fill leaves the closing zero byte in
    // place.
    Signature.fill('\0');
    std::copy(SignatureText.begin(), SignatureText.end(), Signature.begin());
    FormatWord = CurrentFormat;
    Patient.Clear();
    Journal.Clear();
    SleepStart = settings.BegSleep;
    SleepEnd = settings.EndSleep;
    PacingType = 0;
    Reserved.fill(0);
}

std::string TPrepare::MakeStudyName(const TdvxDesktopInfo& setup) const
{
    SYSTEMTIME start = setup.StudyStart;
    // Done on the copy and before the validity check, so that check and name both see the full
    // year: 24 becomes 2024.
    if (start.wYear < 100)
        start.wYear = static_cast<std::uint16_t>(start.wYear + 2000);
    std::string name = Patient.GetSurname();
    if (core::IsValidSystemTime(start))
        name += core::CFormat(
            "-{%4.4d%2.2d%2.2d-%2.2d%2.2d}", start.wYear, start.wMonth, start.wDay, start.wHour, start.wMinute);
    else
        name += "-{Неизвестно}";
    return name;
}

void TPrepare::WriteTo(core::ByteWriter& out) const
{
    out.bytes(std::span(reinterpret_cast<const std::uint8_t*>(Signature.data()), Signature.size()));
    out.u32(FormatWord);
    Patient.WriteToFile(out);
    Journal.WriteToFile(out);
    out.f64(SleepStart);
    out.f64(SleepEnd);
    out.i32(PacingType);
    out.bytes(Reserved);
}

bool TPrepare::ReadFrom(core::ByteReader& in)
{
    std::array<std::uint8_t, SignatureSize> signature {};
    if (!in.bytes(signature, "preparation signature"))
        return false;
    // Copied before the check, so after a mismatch the object holds the foreign signature.
    std::memcpy(Signature.data(), signature.data(), SignatureSize);
    if (!signatureMatches(signature)) {
        in.fail(core::ByteError::Invalid, "preparation signature");
        return false;
    }
    FormatWord = in.u32("preparation format word");
    if (!Patient.ReadFromFile(in) || !Journal.ReadFromFile(in))
        return false;
    // These three reads need no check of their own: a file ending here has fewer than 64 bytes
    // left, so the reserved block below fails.
    SleepStart = in.f64("preparation sleep start");
    SleepEnd = in.f64("preparation sleep end");
    PacingType = in.i32("preparation pacing type");
    std::array<std::uint8_t, ReservedSize> reserved {};
    if (!in.bytes(reserved, "preparation reserved bytes"))
        return false;
    Reserved = reserved;
    return true;
}

bool TPrepare::SaveToFile(std::string_view name) const
{
    const std::string path = PreparationFilePath(name);
    std::vector<std::uint8_t> bytes;
    core::ByteWriter out(bytes);
    WriteTo(out);
    if (core::WriteFileAtomically(path, bytes))
        return true;
    // A stale file of this name would hand the next receipt another preparation's patient.
    ::unlink(path.c_str());
    return false;
}

bool TPrepare::LoadFromFile(std::string_view name)
{
    core::MappedFile file;
    if (file.Open(PreparationFilePath(name)) != 0)
        return false;
    core::ByteReader in(file.Data());
    return ReadFrom(in);
}

std::string MakeRecorderStudyName(const TdvxDeviceInfo& device, const TdvxDesktopInfo& setup)
{
    if (setup.Valid == 0)
        return {};
    const SYSTEMTIME stamp = setup.NameStamp;
    // The year goes in as stored, without MakeStudyName's shift by 2000. Type 3 stamped 7 March
    // 2024, 09:05 gives "3-{20240307-0905}".
    return core::CFormat("%d-{%4.4d%2.2d%2.2d-%2.2d%2.2d}", device.DeviceType, stamp.wYear, stamp.wMonth, stamp.wDay,
        stamp.wHour, stamp.wMinute);
}

std::string PreparationFilePath(std::string_view name)
{
    std::string folder = CurrentJournalSettings().DataPath;
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    std::string file(name);
    const std::size_t slash = file.rfind('/');
    const std::size_t dot = file.rfind('.');
    // Only a dot after the last slash starts an extension: "a.b/c" stays whole, while "x.old"
    // becomes "x".
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        file.erase(dot);
    return folder + file + std::string(TPrepare::Extension);
}

bool IsPreparationFile(const std::string& path)
{
    const std::filesystem::path p(path);
    std::error_code error;
    // symlink_status does not follow links, so a symbolic link is refused even when its target
    // would qualify. With the error code passed, a missing path yields false instead of an
    // exception.
    if (p.extension() != TPrepare::Extension
        || !std::filesystem::is_regular_file(std::filesystem::symlink_status(p, error)))
        return false;
    std::array<std::uint8_t, TPrepare::SignatureSize> head {};
    const std::size_t got = core::ReadFileHead(path, head);
    // A file shorter than the 22 signature bytes fails on the length alone.
    return got == head.size() && signatureMatches(head);
}
