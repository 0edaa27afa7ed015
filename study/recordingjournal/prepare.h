#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "formats/tdvxdesktopinfo.h"
#include "formats/tdvxdeviceinfo.h"
#include "core/bytes.h"
#include "core/datetime.h"
#include "study/recordingjournal/journal.h"
#include "study/patient/patient.h"

// What the physician entered when a recorder was prepared for a new study. The recorder keeps only
// a small set-up, so the program keeps the whole entry in a preparation file in the data folder,
// named after the recorder's type and the preparation time, and takes the patient and journal from
// it when the study is received from that recorder.
//
// Preparation file (little-endian, packed):
//   22 bytes  "QOR Prepare Data File" and a zero byte
//   u32       format word (1), not checked
//   the patient section and the journal section, as in the study file
//   f64 SleepStart, f64 SleepEnd, i32 PacingType, 64 reserved bytes
//
// The file is named "<MakeRecorderStudyName>.pre". Windows marks it hidden; on Linux it keeps that
// name, and a preparation file is recognised by the extension ".pre" together with the signature
// at its start (IsPreparationFile), so that the clean-up deletes nothing else.
class TPrepare
{
public:
    static constexpr std::string_view SignatureText = "QOR Prepare Data File";
    static constexpr std::size_t SignatureSize = 22;
    static constexpr std::uint32_t CurrentFormat = 1;
    static constexpr std::size_t ReservedSize = 64;
    static constexpr std::string_view Extension = ".pre";

    std::array<char, SignatureSize> Signature {};
    std::uint32_t FormatWord = CurrentFormat;
    TPatient Patient;
    TJournal Journal;
    TDateTime SleepStart = 0; // planned sleep begin, time of day
    TDateTime SleepEnd = 0; // planned sleep end, time of day
    std::int32_t PacingType = 0; // 0 none, -1 present but not specified, else the study's pacing type
    std::array<std::uint8_t, ReservedSize> Reserved {};

    // Reset.
    TPrepare();

    // The signature, format 1, patient and journal cleared, the sleep times from the settings'
    // "BegSleep" and "EndSleep", no pacing, zero reserved bytes.
    void Reset();

    // The default name of the study received from the recorder: the patient's surname followed by
    // "-{yyyymmdd-hhnn}" of the set-up's recording start (a year below 100 counts from 2000), or by
    // "-{Неизвестно}" when that start is no valid date.
    std::string MakeStudyName(const TdvxDesktopInfo& setup) const;

    // Writes the preparation file of `name` in the data folder (PreparationFilePath), replacing any
    // file of that name. The file is written under a temporary name and renamed into place; when
    // that fails no file of the name is left behind, so the receipt falls back on the recorder's
    // own set-up. Callers need not look at the result.
    bool SaveToFile(std::string_view name) const;

    // Reads the preparation file of `name` into this object. False for a missing file, a short or
    // foreign signature (compared without regard to case), an unreadable patient or journal
    // section, or a file that ends before its reserved bytes; the object then holds what was read
    // before the failure, and callers Reset it.
    bool LoadFromFile(std::string_view name);

    // The file's bytes, appended.
    void WriteTo(core::ByteWriter& out) const;
    // Reads the file's bytes; false as LoadFromFile. Bytes after the reserved block are ignored.
    bool ReadFrom(core::ByteReader& in);
};

// The name under which a recorder's preparation file is written and found, without extension:
// "<type>-{yyyymmdd-hhnn}" of the recorder type code (device byte 1) and the set-up's file-name
// stamp; empty when the set-up's valid mark (byte 0) is 0.
std::string MakeRecorderStudyName(const TdvxDeviceInfo& device, const TdvxDesktopInfo& setup);

// The data folder followed by `name` with its extension changed to ".pre".
std::string PreparationFilePath(std::string_view name);

// True for a regular file whose name ends in ".pre" and which begins with the preparation file's
// signature (compared without regard to case): the files that the exit clean-up may delete.
bool IsPreparationFile(const std::string& path);
