#pragma once

// Builders of EDF-family files for the import and export tests: EDF+ and BDF+ files written
// through the program's EDFlib wrapper, and plain EDF files written byte by byte (EDFlib writes
// only the "plus" variants), so that a header can also be made to lie.

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "outside/edf/edflib.h"

namespace edftest {

struct SignalSpec
{
    std::string Label = "ECG";
    int Rate = 250; // samples per one-second record
    double PhysicalMax = 3276.7;
    double PhysicalMin = -3276.8;
    int DigitalMax = 32767;
    int DigitalMin = -32768;
    std::string Dimension = "uV";
    std::function<int(std::int64_t sample)> Value = [](std::int64_t) { return 0; };
};

struct FileSpec
{
    int FileType = EDF::FileTypeEdfPlus;
    int Seconds = 10;
    int Year = 2024, Month = 3, Day = 5, Hour = 9, Minute = 15, Second = 0;
    std::string PatientName = "Ivanov Ivan Ivanovich";
    int Gender = 1; // 1 male, 0 female, -1 not written
    int BirthYear = 1960, BirthMonth = 2, BirthDay = 1; // 0: not written
    std::string Equipment;
    std::vector<SignalSpec> Signals;
    std::vector<std::pair<std::int64_t, std::string>> Annotations; // onset in 100 us units, text
};

// A file of `spec` written through EDFlib; fails the test when a call fails.
inline void WriteEdfPlus(const std::string& path, const FileSpec& spec)
{
    EDF::TEDFLib lib;
    const int h = lib.edfopen_file_writeonly(path, spec.FileType, static_cast<int>(spec.Signals.size()));
    ASSERT_GE(h, 0) << path;
    for (std::size_t i = 0; i < spec.Signals.size(); ++i) {
        const SignalSpec& s = spec.Signals[i];
        const int n = static_cast<int>(i);
        ASSERT_EQ(lib.edf_set_samplefrequency(h, n, s.Rate), 0);
        ASSERT_EQ(lib.edf_set_physical_maximum(h, n, s.PhysicalMax), 0);
        ASSERT_EQ(lib.edf_set_physical_minimum(h, n, s.PhysicalMin), 0);
        ASSERT_EQ(lib.edf_set_digital_maximum(h, n, s.DigitalMax), 0);
        ASSERT_EQ(lib.edf_set_digital_minimum(h, n, s.DigitalMin), 0);
        ASSERT_EQ(lib.edf_set_label(h, n, s.Label), 0);
        ASSERT_EQ(lib.edf_set_physical_dimension(h, n, s.Dimension), 0);
    }
    ASSERT_EQ(lib.edf_set_startdatetime(h, spec.Year, spec.Month, spec.Day, spec.Hour, spec.Minute, spec.Second), 0);
    ASSERT_EQ(lib.edf_set_patientname(h, spec.PatientName), 0);
    if (spec.Gender >= 0) {
        ASSERT_EQ(lib.edf_set_gender(h, spec.Gender), 0);
    }
    if (spec.BirthYear != 0) {
        ASSERT_EQ(lib.edf_set_birthdate(h, spec.BirthYear, spec.BirthMonth, spec.BirthDay), 0);
    }
    if (!spec.Equipment.empty()) {
        ASSERT_EQ(lib.edf_set_equipment(h, spec.Equipment), 0);
    }
    std::size_t perRecord = 0;
    for (const SignalSpec& s : spec.Signals)
        perRecord += static_cast<std::size_t>(s.Rate);
    std::vector<std::int32_t> block(perRecord);
    for (int second = 0; second < spec.Seconds; ++second) {
        std::size_t at = 0;
        for (const SignalSpec& s : spec.Signals)
            for (int k = 0; k < s.Rate; ++k)
                block[at++] = s.Value(static_cast<std::int64_t>(second) * s.Rate + k);
        ASSERT_EQ(lib.edf_blockwrite_digital_samples(h, block.data()), 0);
    }
    for (const auto& [onset, text] : spec.Annotations)
        ASSERT_EQ(lib.edfwrite_annotation_utf8(h, onset, -1, text), 0);
    ASSERT_EQ(lib.edfclose_file(h), 0);
}

// A plain EDF file (16-bit, no annotations) with one-second records, written byte by byte.
struct PlainSpec
{
    std::string Patient = "Ivanov_Ivan_Ivanovich_M_01.02.1960";
    std::string StartDate = "05.03.24";
    std::string StartTime = "09.15.00";
    std::vector<std::pair<std::string, int>> Signals { { "ECG1", 250 } }; // label, samples per record
    int Records = 4;
    // Header fields as written; empty means the true value.
    std::string RecordsField;
    std::string SignalsField;
    std::string HeaderBytesField;
    std::string SamplesField; // for every signal
    std::string DurationField = "1"; // of a data record, seconds
    std::int16_t Value = 1000;
};

inline std::vector<std::uint8_t> PlainEdfBytes(const PlainSpec& spec)
{
    std::string header;
    const auto field = [&header](const std::string& text, std::size_t width) {
        std::string f = text.substr(0, width);
        f.resize(width, ' ');
        header += f;
    };
    const std::size_t ns = spec.Signals.size();
    field("0", 8);
    field(spec.Patient, 80);
    field("Startdate X X X X", 80);
    field(spec.StartDate, 8);
    field(spec.StartTime, 8);
    field(spec.HeaderBytesField.empty() ? std::to_string(256 * (ns + 1)) : spec.HeaderBytesField, 8);
    field("", 44);
    field(spec.RecordsField.empty() ? std::to_string(spec.Records) : spec.RecordsField, 8);
    field(spec.DurationField, 8);
    field(spec.SignalsField.empty() ? std::to_string(ns) : spec.SignalsField, 4);
    for (const auto& s : spec.Signals)
        field(s.first, 16);
    // Every signal's transducer, dimension, physical and digital range and prefiltering, alike.
    const std::pair<const char*, std::size_t> alike[] = { { "AgAgCl electrode", 80 }, { "uV", 8 }, { "-3276.8", 8 },
        { "3276.7", 8 }, { "-32768", 8 }, { "32767", 8 }, { "HP:0.1Hz", 80 } };
    for (const auto& [text, width] : alike) {
        for (std::size_t i = 0; i < ns; ++i)
            field(text, width);
    }
    for (const auto& s : spec.Signals)
        field(spec.SamplesField.empty() ? std::to_string(s.second) : spec.SamplesField, 8);
    for (std::size_t i = 0; i < ns; ++i)
        field("", 32);
    std::vector<std::uint8_t> bytes(header.begin(), header.end());
    for (int r = 0; r < spec.Records; ++r)
        for (const auto& s : spec.Signals)
            for (int k = 0; k < s.second; ++k) {
                bytes.push_back(static_cast<std::uint8_t>(spec.Value & 0xFF));
                bytes.push_back(static_cast<std::uint8_t>((spec.Value >> 8) & 0xFF));
            }
    return bytes;
}

} // namespace edftest
