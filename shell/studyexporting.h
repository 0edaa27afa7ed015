#pragma once

#include <cstdint>
#include <string>

#include "foundation/fileutils.h"

class IProgress;
class TCdWriter;
class TResearch;

// Exporting the open study under a name the user chose: its own file set (".rsh"), a zip archive
// (".zip") or an EDF recording (".edf"), by the extension (TResearch::SaveAs). A path on a CD is
// staged and written to the disc: through the CD-writing library when it supports the machine,
// else through the shell's CD writing (`cd`), else not at all.
//
// Staging for the library happens in a fresh folder inside the private temp folder, and every
// file the export wrote there goes to the disc, in the folder that mirrors the chosen path below
// its drive part (TCdWriter::CdPathRoot); the folder is removed whole afterwards, whatever
// happened. The disc write reports to `progress` directly (its stages are the window's burn steps,
// shown by TProgressRules::BurnProgressCallback). Qt-free; user-interface thread.

// Result codes of an export besides the study's own (TResearch::LastError) and the CD-writing
// library's (BurningLastError).
inline constexpr std::int32_t ExportImpossibleOnDevice = -9; // no way to write on that device
inline constexpr std::int32_t ExportRecorderBusy = -10; // the shell's CD writing is busy

// Exports the study to `path`. `copyUnchanged`: the copies keep the times of the study's own
// files (a study without unsaved changes). `progress` may be null; it is closed when the export
// leaves it up. 0 when written, StudyCancelled (-99) when the user cancelled the copy, the packing
// or the disc write, else the failure's code.
std::int32_t ExportStudy(
    TResearch& study, const std::string& path, bool copyUnchanged, TCdWriter& cd, IProgress* progress);

// The error text of an export's result for the file name part `fileName` of the chosen path;
// empty for 0 and StudyCancelled, which show nothing. A write fault of the export (the study's
// LastWriteFault) adds its reason, and its file when that is not the one chosen.
std::string StudyExportErrorText(std::int32_t code, const std::string& fileName, const TWriteFault& fault = {});
