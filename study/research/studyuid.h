#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// The study's identity for the archives its reports go to: one UUID per study, made when the
// study comes into being and kept in its study file, and the DICOM UIDs made from it. A UID of the
// form "2.25.<the UUID as one decimal number>" needs no registered root and is at most 44
// characters (digits and dots, no leading zeros), within DICOM's 64.

using TStudyUuid = std::array<std::uint8_t, 16>;

// A random UUID (version 4) from the system's random source.
TStudyUuid NewStudyUuid();

// The name-based UUID (version 5, SHA-1) of `name` in the name space `space`: the same for the
// same arguments on every computer.
TStudyUuid NameBasedUuid(const TStudyUuid& space, std::string_view name);

// The UUID of a study whose file holds none, from the text that identifies its recording: the
// same at every reading of the same file.
TStudyUuid DerivedStudyUuid(std::string_view recording);

// True for a UUID this unit makes: version 4 or 5 with the standard variant. An all-zero block
// (a study file written before studies had one) is none.
bool IsStudyUuid(const TStudyUuid& uuid);

// "2.25." and the UUID's 128 bits as an unsigned decimal number.
std::string DicomUidOfUuid(const TStudyUuid& uuid);

// The Study Instance UID of the study with `uuid`, and the Series Instance UID of its reports
// (derived from the study's, so that every report of the study joins one series).
std::string DicomStudyInstanceUid(const TStudyUuid& uuid);
std::string DicomReportSeriesUid(const TStudyUuid& uuid);
