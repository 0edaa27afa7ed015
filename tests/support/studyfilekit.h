#pragma once

// Parts of a study's files built in code, shared by the tests and the fuzz targets of the study's
// own files: the patient, a blood-pressure section and a signal file written by the project's
// writers.

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

#include "abpm/bpmeasure.h"
#include "core/bytes.h"
#include "core/datetime.h"
#include "study/patient/patient.h"
#include "study/recordingjournal/journal.h"
#include "study/research/research.h"
#include "study/signal/ecgcreator.h"
#include "tests/support/synthetic_ecg.h"

namespace testsupport {

// The patient's section filled with valid values, and the doctor of the study.
inline void FillPatientAndDoctor(TResearch& s)
{
    s.Patient->SetName("Иванов Иван Иванович");
    s.Patient->SetSex(1);
    s.Patient->BirthDate = core::EncodeDate(1961, 7, 14);
    s.Patient->SetHeight(178);
    s.Patient->SetWeight(82);
    s.Patient->Address = "Москва";
    s.Patient->SetNote("Без жалоб");
    s.Journal->Doctor = "Петров П. П.";
}

// A blood-pressure section of oscillometric measurements (the auscultatory method not performed),
// one taken each given count of minutes after the study's start day began.
inline std::vector<std::uint8_t> OscillometricBpSection(TDateTime start, std::initializer_list<std::int32_t> minutes)
{
    std::vector<std::uint8_t> out;
    core::ByteWriter w(out);
    w.f64(start);
    w.f64(start);
    w.f64(start + 1);
    w.f64(22.0 / 24);
    w.f64(6.0 / 24);
    w.u8(1); // oscillometric
    w.u8(0);
    w.u8(0);
    w.u8(0);
    w.f32(0.5f);
    w.u8(0);
    w.i32(static_cast<std::int32_t>(minutes.size()));
    for (const std::int32_t at : minutes) {
        const std::size_t block = out.size();
        for (const std::uint16_t v : { 124, 95, 81, 66, 0 }) // oscillometric SBP, MAP, DBP, rate, code
            w.u16(v);
        for (const std::uint16_t v : { 0, 0, 0, 0, 100 }) // auscultatory: not performed
            w.u16(v);
        w.i32(at);
        w.i32(0); // signal offset
        w.i32(0); // signal length
        w.i32(0); // ECG position
        w.i32(0); // index
        w.f64(static_cast<double>(static_cast<std::int64_t>(start)) + at / 1440.0);
        w.u8(0);
        w.u8(1); // method
        w.u8(0);
        w.u8(0);
        w.zeros(block + TBpMeasure::BlockSize - out.size());
    }
    return out;
}

// The samples as a prefixed signal file of 12 bits at 250 per second, written by the signal-file
// writer; false when the writer could not open the file.
inline bool WriteSyntheticRecording(const std::string& path, const SyntheticEcg& ecg)
{
    TEcgCreatorParams p;
    p.Surname = "Запись";
    p.Channels = ecg.Channels;
    p.SampleFormat = EcgFormatInt16;
    p.SourceBits = 12;
    p.OutputBits = 12;
    p.SourceRate = 250;
    p.StartTime = { 2024, 3, 2, 5, 9, 15, 0, 0 };
    TEcgCreator creator(path, p);
    if (!creator.IsOpen())
        return false;
    const auto* data = reinterpret_cast<const std::uint8_t*>(ecg.Samples.data());
    creator.AppendSamples(std::span<const std::uint8_t>(data, ecg.Samples.size() * 2));
    return true;
}

} // namespace testsupport
