#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/datetime.h"

class TPatient;

// The names a study is known by: its default file name, its title in dialogs and e-mails, the
// file name under which it goes to the health-service system, and the lists of its files on disk.
// A study has no name of its own: all are made of the patient's surname ("(Без имени)" when the
// patient has none), the study kind and the recording start. All texts are UTF-8.

// "<surname>-{yyyymmdd-hhnn}" of `dateTime`, or of `startTime` when no date-time is given; a year
// below 100 counts from 2000.
std::string MakeStudyName(const TPatient& patient, TDateTime startTime, std::optional<TDateTime> dateTime = {});

// "<surname> (<kind>от <d mmm yyyy>)", the date in lower case: "Образцов (ЭКГ+АД от 5 мар 2024)".
// The kind is "ЭКГ " for ECG, "ЭКГ+АД " with blood pressure too, "АД " for blood pressure alone,
// nothing for neither.
std::string MakeDisplayName(const TPatient& patient, std::uint32_t kind, TDateTime startTime);

// "<surname>-<kind>-yyyymmdd-hhnnss" with the kind "ЭКГ", "ЭКГ+АД", "АД" or "X" for neither; the
// year as the start holds it (no century correction).
std::string MakeExportFileName(const TPatient& patient, std::uint32_t kind, TDateTime startTime);

// For each extension in order, whether the study's file `fileName` with its extension replaced by
// that one exists; such a file is also found under another letter case of its name or under the
// CP1251 byte form of its name (files copied from other systems). GetStudyFileList appends the
// full paths of the files found (as they are spelled on disk), GetStudyFileExtensions the
// extensions, as `extensions` spells them. An empty `fileName` finds nothing.
void GetStudyFileList(
    std::string_view fileName, const std::vector<std::string>& extensions, std::vector<std::string>& list);
void GetStudyFileExtensions(
    std::string_view fileName, const std::vector<std::string>& extensions, std::vector<std::string>& list);

// The study file's companion with the given extension as it lies on disk: the exact name when it
// exists, else the first name in its folder that equals it without regard to letter case or in
// the CP1251 byte form; empty when there is none.
std::string FindStudyCompanion(std::string_view fileName, std::string_view extension);
// The companion as it lies on disk, else the plain name with that extension (to be created).
std::string StudyCompanionPath(std::string_view fileName, std::string_view extension);

// Reading and acting name files differently. A reader may take a companion under another letter
// case or encoding of its name (FindStudyCompanion): at worst it reads the wrong file. Whatever
// replaces, renames or removes a study's files takes only names whose base is byte for byte the
// study's own, so that another study in the same folder whose name differs only in letter case
// or encoding ("S" beside "s", a CP1251 copy of a UTF-8 name) is never touched.

// The path of the study's own file with `extension` as a save or a list of changes acts on it:
// the base name of `fileName` byte for byte (its extension replaced), the extension as it lies on
// disk when a file of that very base has it in another letter case (a study copied from another
// system keeps "A.ECG" and is not doubled), else as given.
std::string StudyOwnFilePath(std::string_view fileName, std::string_view extension);

// Whether `extension` (with its dot) is one of the twelve StudyFileExtensions, without regard to
// letter case.
bool IsStudyFileExtension(std::string_view extension);

// Whether the file at `path` is the companion that another study's file in the same folder reads
// (FindStudyCompanion of an ".rsh" whose base differs from this file's base in its bytes but not
// in letter case or encoding): such a file is not this study's to replace or remove.
bool ClaimedByAnotherStudy(const std::string& path);
// The same for the file `name` of a folder whose regular files are `folderFiles` (in the folder's
// order), as a caller that reads the folder through its descriptor has them.
bool ClaimedByAnotherStudy(const std::string& name, const std::vector<std::string>& folderFiles);

// The files that make up the study of `fileName` (its extension is ignored), as a deletion takes
// them: every regular file of its folder named the study's base name byte for byte, a dot and an
// extension without a further dot (backups too), plus the filtered signal copy "<base>.ecg.flt";
// such a file under another letter case or the CP1251 form of the name (a companion as the
// readers find it) only while no study file ".rsh" of that spelling is there: another study
// whose name differs only in letter case or encoding keeps every file, and one whose name goes on
// after a dot ("Петров И.И" beside "Петров И") is never taken. Paths in folder order.
std::vector<std::string> StudyFilesToDelete(std::string_view fileName);

// Whether `name`, a bare file name (no folder), is one of the files of the study whose base name
// is `base`, as StudyFilesToDelete takes them: the base name byte for byte, a dot and an
// extension without a further dot, or "<base>.ecg.flt".
bool IsStudyOwnFileName(std::string_view base, std::string_view name);
