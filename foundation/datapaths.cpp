/*
 * Converts stored setting codes to physical units and colours, and works out the full names of the
 * program's data files. The conversions are pure functions in which an unlisted code falls to a
 * default. The file-name functions come in pairs: one works on locations passed in, the other
 * fills these from the running system and calls the first.
 */
#include "foundation/datapaths.h"

#include <climits>
#include <cstdint>
#include <filesystem>
#include <system_error>

#include <sys/stat.h>

#include "foundation/fileutils.h"

namespace {

bool fileExists(const std::string& path)
{
    struct stat st
    {
    };
    // stat follows symbolic links, so a link to a regular file counts, while a folder of that name
    // does not.
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The running program's file, resolved through /proc like core::ProgramFolder().
std::string programFile()
{
    std::error_code error;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    // An empty name here makes CommonDataFileName answer with an empty string.
    return error ? std::string() : exe.string();
}

} // namespace

int ScreenSizeCm(int code)
{
    if (code < 0) {
        // In hundredths of a centimetre, so that a half rounds up exactly.
        const int64_t hundredths = static_cast<int64_t>(code) * -254;
        // For -17 this is (4318 + 50) / 100 = 43. The 64-bit type matters for the largest codes,
        // whose result passes INT_MAX and is capped below.
        const int64_t cm = (hundredths + 50) / 100;
        return cm > INT_MAX ? INT_MAX : static_cast<int>(cm);
    }
    switch (code) {
    case 0:
        return 36;
    case 1:
        return 37;
    case 3:
        return 43;
    case 4:
        return 49;
    case 5:
        return 50;
    case 6:
        return 54;
    case 7:
        return 55;
    default:
        return 42;
    }
}

int AmplitudeCodeToMm(int code)
{
    switch (code) {
    case 0:
        return 5;
    case 2:
        return 15;
    case 3:
        return 20;
    default:
        return 10;
    }
}

int SpeedCodeToTenthMm(int code)
{
    switch (code) {
    case 0:
        return 125;
    case 2:
        return 500;
    case 3:
        return 750;
    case 4:
        return 1000;
    default:
        return 250;
    }
}

TColor QuantumColor(uint32_t code, const TColorTable& table)
{
    // The low half is tested first and wins over the run length: 0x30001 gives QuantOneComplex,
    // not QuantRun3.
    if ((code & 0xFFFFu) == 1)
        return table.Color(color::QuantOneComplex);
    // 0x4FFFF is the last code with a high half of 4, so the switch below sees only 0 to 4.
    if (code > 0x4FFFFu)
        return table.Color(color::QuantRunLonger);
    switch (code >> 16) {
    case 2:
        return table.Color(color::QuantRun2);
    case 3:
        return table.Color(color::QuantRun3);
    case 4:
        return table.Color(color::QuantRun4);
    default:
        return table.Color(color::QuantNoRun);
    }
}

TColor QuantumColor(uint32_t code)
{
    return QuantumColor(code, ColorTable());
}

DataFileLocations ProcessDataFileLocations()
{
    return { GetCommonAppDataFolder(), programFile() };
}

std::string ProgramDataFolder(const DataFileLocations& where, bool create)
{
    if (where.commonAppDataFolder.empty())
        return {};
    std::string folder = WithTrailingDelimiter(where.commonAppDataFolder);
    folder += kProgramDataSubfolder;
    if (create)
        EnsureFolderInPlace(folder, true);
    return folder;
}

std::string ProgramDataFolder(bool create)
{
    return ProgramDataFolder(ProcessDataFileLocations(), create);
}

std::string CommonDataFileName(std::string_view extension, bool create, const DataFileLocations& where)
{
    const std::string& program = where.programFile;
    // rfind gives npos when there is no delimiter, and npos + 1 wraps to 0, so the whole string is
    // the name.
    const std::size_t nameStart = program.rfind(kPathDelimiter) + 1; // 0 without a folder
    if (nameStart >= program.size())
        return {};
    std::string folder = ProgramDataFolder(where, create);
    if (folder.empty())
        folder = program.substr(0, nameStart);
    const std::string candidate = folder + ChangeFileExt(program.substr(nameStart), extension);
    // With create set, the candidate is returned without a look at the disk, so the file itself
    // may not exist yet.
    if (create || fileExists(candidate))
        return candidate;
    return ChangeFileExt(program, extension);
}

std::string CommonDataFileName(std::string_view extension, bool create)
{
    return CommonDataFileName(extension, create, ProcessDataFileLocations());
}
