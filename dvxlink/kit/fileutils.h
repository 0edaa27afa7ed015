#pragma once

#include <functional>
#include <string>
#include <string_view>

// File-name helpers of the recorder library and the few process facts its drivers ask for.
namespace DVX {

// The backup name of a study file: "~" put after the dot of the file name's extension
// ("x.ecg" -> "x.~ecg"), or ".~" appended when the name has no extension ("x" -> "x.~").
std::string BackupFileName(std::string_view path);

// Only while the setting BackupCopy is on and the file exists: BackupFileName(path) becomes a
// second name of the file (a hard link, or a complete copy where the file system has none),
// replacing an older backup at once. The file itself stays under its name, so the writer that
// follows must replace it by a rename (core::PartFile), never rewrite it in place. True when
// nothing was to be done or the backup is complete; false (the file untouched) otherwise, also
// for a path that is not a regular file.
bool BackupExistingFile(const std::string& path);

// The path without the extension of its file name ("/a.b/c.ecg" -> "/a.b/c").
std::string StripFileExt(std::string_view path);

// A new empty file "tmp<unique>" created in `folder`, or in the process's private temporary folder
// when `folder` is empty; its path, or empty when it cannot be created.
std::string TempFileName(const std::string& folder);

// Deletes the regular files whose names match `mask` ("<folder>/<pattern>", where the pattern may
// hold the wildcards "*" and "?"; every other character stands for itself). The number deleted.
int DeleteMatchingFiles(const std::string& mask);

// The running program is one of the maker's own: its file name is, ignoring letter case,
// "Pelmar.exe", "Holter.exe", "Tonvix.exe", "TonvixLite.exe" or our "holter".
bool IsHostOwnProgram();
bool IsOwnProgramName(std::string_view fileName);

// The folder the library itself was loaded from, which is the program's library folder: the
// recorder plug-ins are loaded from there by absolute path. Empty when it cannot be told.
std::string LibraryFolder();

// Dispatches the calling thread's waiting window messages inside long waits. The library has no
// window-message queue on Linux (the program's event loop is its own), so there is nothing to do.
void PumpMessages();

// The answer handed back to the Bluetooth authentication request: with a closure, the negation of
// closure(0, value); without one, true.
using TAuthClosure = std::function<bool(int, int)>;
bool BpAuthCallback(const TAuthClosure* closure, int value);

} // namespace DVX
