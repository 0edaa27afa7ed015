#pragma once

#include <cstddef>
#include <string>

#include "formats/studyfileprefix.h"
#include "formats/tdvxdesktopinfo.h"
#include "formats/tdvxdeviceinfo.h"
#include "core/datetime.h"

// The 1024-byte prefix the recorder library writes at the start of every study file, built from
// the device record and the study set-up through the one prefix codec of formats/.
namespace DVX {

// The prefix of a study file: the set-up's patient, recording and blood-pressure programme, the
// device's serial number and type, and the ADC resolution that applies to this file. A sex byte
// other than 'М' or 'Ж' (CP1251) is written as 0. Ages count
// from `now` (local time).
formats::TStudyFilePrefix StudyPrefixBuild(
    const TdvxDeviceInfo& device, const TdvxDesktopInfo& setup, int adcBits, TDateTime now);
formats::TStudyFilePrefix StudyPrefixBuild(const TdvxDeviceInfo& device, const TdvxDesktopInfo& setup, int adcBits);

// Rebuilds the prefix of an existing study file after its set-up was edited: the serial number,
// the type code and the file's geometry (rate, channel and pacemaker-channel counts, the lead text
// with the ADC resolution) are taken from the file's own prefix, everything else from `setup`;
// the rest of the file is untouched. 0 on success; -3 when the file cannot be opened, is
// shorter than 1024 bytes, does not begin with "QOR Prefix" or cannot be written (then it is left
// as it was).
int UpdatePrefix(const std::string& path, const TdvxDesktopInfo& setup);

// The base name of a study's files, "{<type>_<serial>_<yyyymmdd>_<hhmm>}" from the device type
// code, the serial number ("xxx" when empty; a "/" or a control character becomes "_") and the
// set-up's stamp at 107. UTF-8, never longer than PrepareNameMaxBytes - 1 bytes.
inline constexpr std::size_t PrepareNameMaxBytes = 96;
std::string PrepareName(const TdvxDeviceInfo& device, const TdvxDesktopInfo& setup);

} // namespace DVX
