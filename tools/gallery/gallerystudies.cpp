#include "tools/gallery/gallerystudies.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "abpm/bpanalysis.h"
#include "abpm/bpdevicerecord.h"
#include "core/datetime.h"
#include "study/reportitems/reportitems.h"
#include "study/research/research.h"
#include "tools/ecgsynth/studywriter.h"

namespace gallery {

namespace {

ecgsynth::SynthOptions SyntheticDayOptions(std::int64_t seconds)
{
    ecgsynth::SynthOptions options;
    options.Seconds = seconds;
    options.Leads = 3;
    options.Paced = true;
    options.PacemakerChannel = true;
    options.Seed = 20240304;
    options.Fibrillation = true;
    // A day meets a few runs; a study of minutes needs them far more often to meet any.
    options.RunScale = seconds >= 6 * 3600 ? 1 : 40;
    return options;
}

ecgsynth::StudyTarget SyntheticDayTarget(const std::string& ecgPath)
{
    ecgsynth::StudyTarget target;
    target.EcgPath = ecgPath;
    target.Start.wYear = 2024;
    target.Start.wMonth = 3;
    target.Start.wDay = 4;
    target.Start.wHour = 9;
    return target;
}

} // namespace

bool WriteSyntheticDay(const std::string& ecgPath, std::int64_t seconds, std::string& error)
{
    return ecgsynth::WriteSyntheticStudy(SyntheticDayOptions(seconds), SyntheticDayTarget(ecgPath), error);
}

bool WriteEightLeadRecording(const std::string& ecgPath, std::int64_t seconds, std::string& error)
{
    // An eight-lead recorder has no pacemaker channel to add.
    ecgsynth::SynthOptions options = SyntheticDayOptions(seconds);
    options.PacemakerChannel = false;
    ecgsynth::StudyTarget target = SyntheticDayTarget(ecgPath);
    target.EightLeads = true;
    return ecgsynth::WriteSyntheticStudy(options, target, error);
}

std::string FindMitRecord100(const std::string& defaultFolder)
{
    const char* named = std::getenv("HOLTER_TESTDATA");
    const std::filesystem::path folder = named != nullptr && *named != 0 ? named : defaultFolder;
    const std::filesystem::path header = folder / "mitdb" / "100.hea";
    std::error_code failed;
    return std::filesystem::exists(header, failed) ? header.string() : std::string();
}

void BuildPressureStudy(TResearch& study)
{
    study.Clear();
    study.SetStartTime(core::EncodeDateTime(2024, 3, 4, 9, 0, 0, 0));
    study.Patient->SetName("Петрова Анна Сергеевна");
    // The monitor's records handed over as an import hands them, then completed as it completes
    // them: the method chosen, the analysis window set from the measurements, the kind from the
    // methods found, the night from the sleep times.
    TBpAnalysis& pressure = *study.Pressure;
    pressure.Reset(study.StartTime);
    // From 09:00 to 09:00 the next day: every 15 minutes awake, every 30 asleep (23:00 - 07:00),
    // the pressure falling at night and rising in the morning.
    for (int minutes = 9 * 60; minutes < 33 * 60;) {
        const int clock = minutes % (24 * 60);
        const bool asleep = clock >= 23 * 60 || clock < 7 * 60;
        const double phase = 2 * M_PI * (minutes - 9 * 60) / (24.0 * 60);
        const double wave = std::sin(phase) * 6 + std::sin(minutes * 0.37) * 5;
        TBpDeviceRecord record;
        record.Minutes = minutes;
        record.Flags = TBpDeviceRecord::FlagOscillometric;
        record.Osc.Sbp = static_cast<std::uint16_t>(std::lround((asleep ? 112 : 134) + wave));
        record.Osc.Dbp = static_cast<std::uint16_t>(std::lround((asleep ? 66 : 84) + wave / 2));
        record.Osc.Map = static_cast<std::uint16_t>((record.Osc.Sbp + 2 * record.Osc.Dbp) / 3);
        record.Osc.Pulse = static_cast<std::uint16_t>(std::lround((asleep ? 58 : 76) + wave / 2));
        pressure.AddDeviceMeasurement(record);
        minutes += asleep ? 30 : 15;
    }
    pressure.CompleteImport({});
    if (pressure.HasOscillometric())
        study.Kind |= StudyKindOscillometric;
    if (pressure.HasAuscultatory())
        study.Kind |= StudyKindAuscultatory;
    study.SetSleepStart(core::EncodeTime(23, 0, 0, 0));
    study.SetSleepEnd(core::EncodeTime(7, 0, 0, 0));
    pressure.SetNightStart(study.SleepStart);
    pressure.SetNightEnd(study.SleepEnd);
    // The physician compares every pressure trend.
    for (int kind = 49; kind <= 54; ++kind)
        study.Report->Sum.SelectTrend(kind, true);
    study.Loaded = true;
}

} // namespace gallery
