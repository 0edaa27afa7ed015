#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/colortable.h"

// Stateless conversions shared by the pages and the start-up: where the program's data files
// live, the screen-size code of true-scale ECG drawing, the amplitude and speed codes of the ECG
// views, and the colour of an ST or QT quantum kind.

// ---- Display codes ------------------------------------------------------------------------------

// The screen diagonal in centimetres of the setting "ScreenSize": 0 -> 36, 1 -> 37, 3 -> 43,
// 4 -> 49, 5 -> 50, 6 -> 54, 7 -> 55, any other code of 0 or above -> 42. A negative code is a
// diagonal in inches: code x -2.54 rounded half up (-22 gives 56).
int ScreenSizeCm(int code);

// Millimetres per millivolt: 0 -> 5, 2 -> 15, 3 -> 20, anything else -> 10.
int AmplitudeCodeToMm(int code);

// Tenths of a millimetre per second: 0 -> 125, 2 -> 500, 3 -> 750, 4 -> 1000, anything else -> 250.
int SpeedCodeToTenthMm(int code);

// The colour of an ST or QT quantum's type code: entry 38 when the low 16 bits are 1; else entry
// 43 when the code is above 0x4FFFF; else by the high 16 bits: 2 -> 40, 3 -> 41, 4 -> 42, anything
// else -> 39. The second form reads the program's colour table.
TColor QuantumColor(uint32_t code, const TColorTable& table);
TColor QuantumColor(uint32_t code);

// ---- Program data files -------------------------------------------------------------------------
// Analysis profiles (".pfa", ".pfx", ".pfm"), percentile tables (".pct") and conclusion templates
// (".tpl") are named after the program file with the extension replaced ("holter.pfa"). They live
// in the program's data folder below the user's XDG data folder, else beside the program.

// The program's data folder below the common application-data folder.
inline constexpr std::string_view kProgramDataSubfolder = "qorvantis/HolterQor/";

// Where the data files are looked for.
struct DataFileLocations
{
    std::string commonAppDataFolder; // with a trailing '/'; empty when the system gives none
    std::string programFile; // absolute path of the program file
};

// GetCommonAppDataFolder() and the running program's file (empty when it cannot be known).
DataFileLocations ProcessDataFileLocations();

// The common application-data folder followed by kProgramDataSubfolder, created with its parents
// when `create` is set (a failure to create still gives the path); empty when there is no common
// folder.
std::string ProgramDataFolder(const DataFileLocations& where, bool create);
std::string ProgramDataFolder(bool create);

// The full name of the program data file with this extension (given with its dot):
// 1. The folder is ProgramDataFolder(create); without a common folder, the program file's folder.
// 2. The candidate is that folder followed by the program file's name with its extension replaced.
// 3. With `create`, or when the candidate exists, the result is the candidate; otherwise the
//    program file's full name with the extension replaced: the file beside the program.
// Empty when the program file is not known. Every caller names its data files through this one
// function.
std::string CommonDataFileName(std::string_view extension, bool create, const DataFileLocations& where);
std::string CommonDataFileName(std::string_view extension, bool create);
