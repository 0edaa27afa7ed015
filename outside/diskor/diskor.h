#pragma once

#include <cstdint>
#include <string>

#include "core/xorriso.h"

// Writing files to a CD: the disc-writing library the program links. A disc job collects files
// with their folders on the disc and writes them in one go as a new session of the disc in the
// first optical drive the kernel lists (core::ListOpticalDrives), through the program's one
// xorriso runner (core::XorrisoRunner); an appendable disc keeps what it holds.
//
// The library keeps one job and one last error for the whole process, as its callers expect of a
// linked library: SelectDevice, PrepareBurning, AddToBurning..., StartBurning, CloseBurning, then
// BurningLastError. User-interface thread only; nothing throws.

// Results of BurningLastError.
inline constexpr std::int32_t BurningOk = 0;
inline constexpr std::int32_t BurningNoSpace = 2000; // the disc has not enough free space
inline constexpr std::int32_t BurningFailed = 2001; // no drive or job, nothing to write, xorriso missing or failed
inline constexpr std::int32_t BurningCancelled = 2002; // the progress routine cancelled the write

// Where the library finds the drives and xorriso; the machine's own unless a test names others.
struct DiskorConfig
{
    std::string DrivesInfoPath = "/proc/sys/dev/cdrom/info";
    std::string Program = "xorriso"; // an absolute path or a name looked up in $PATH
};
// Takes the configuration; an open job is dropped, the selection and the last error cleared.
void SetDiskorConfig(DiskorConfig config);

// xorriso can be found and the machine has an optical drive (writable or not).
bool BurningSupported();

// Linux has no drive letters: `drive` is ignored. Selects the first optical drive when it can
// write CDs; false (nothing selected) otherwise.
bool SelectDevice(char drive);

// Opens a job on the selected drive; `progress` (may be null; it must outlive the job) gets the
// write's reports as Report(stage, percent, 100), the stages 1000 waiting for the drive, 1002
// writing, 1001 closing the session; a report that answers true cancels the write. False, with
// the last error BurningFailed, when no drive is selected. The last error is cleared when the job
// opens.
bool PrepareBurning(IProgress* progress);

// Adds `file` (a full path) to the open job, in `discFolder` on the disc: a folder relative to
// the disc's root ending in "/", or empty for the root. A file that does not exist is skipped, and
// so is every call while no job is open.
void AddToBurning(const std::string& discFolder, const std::string& file);

// Writes the job's files; the outcome is left in BurningLastError. A job without files writes
// nothing and fails.
void StartBurning();

// Closes the job (its files are forgotten); the last error stays.
void CloseBurning();

std::int32_t BurningLastError();
