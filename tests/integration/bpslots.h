#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "abpm/bpanalysis.h"
#include "abpm/bpdevicerecord.h"
#include "abpm/bpmeasure.h"
#include "study/research/research.h"

// Test support: blood-pressure measurements in a first-generation recorder's memory.
namespace DVXTEST {

// `count` oscillometric measurements, one every five minutes after a start at 08:30, each placed
// on the ECG's time line at `rate`; the i-th reads 121 + i over 78 + i.
inline std::vector<TBpDeviceRecord> MeasurementsEveryFiveMinutes(int count, int rate)
{
    std::vector<TBpDeviceRecord> records;
    for (int i = 0; i < count; ++i) {
        TBpDeviceRecord r;
        r.SignalEnd = 1000u * static_cast<std::uint32_t>(i + 1);
        r.Minutes = 8 * 60 + 30 + 5 * (i + 1);
        r.EcgPosition = 5 * (i + 1) * 60 * rate;
        r.Flags = TBpDeviceRecord::FlagOscillometric;
        r.Osc = { static_cast<std::uint16_t>(121 + i), 95, static_cast<std::uint16_t>(78 + i), 66, 0 };
        r.Ausc.Code = 100;
        records.push_back(r);
    }
    return records;
}

// The memory: a 1024-byte header (zeros), one 1024-byte slot per measurement of 40, and the slot
// count in the first slot's tail.
inline std::vector<std::uint8_t> BpMemorySlots(const std::vector<TBpDeviceRecord>& records)
{
    constexpr std::size_t Slots = 40;
    std::vector<std::uint8_t> data(1024 + Slots * 1024 + 300, 0);
    for (std::size_t i = 0; i < records.size(); ++i) {
        std::vector<std::uint8_t> slot;
        records[i].Encode(slot);
        std::copy(slot.begin(), slot.end(), data.begin() + static_cast<std::ptrdiff_t>(1024 + 1024 * i));
    }
    data[1854] = static_cast<std::uint8_t>(Slots);
    data[1855] = 0;
    return data;
}

// The study holds the measurements of MeasurementsEveryFiveMinutes, each at its time.
inline void ExpectMeasurementsEveryFiveMinutes(const TResearch& study, int count)
{
    ASSERT_EQ(study.Pressure->Count(), count);
    for (int i = 0; i < count; ++i) {
        const TBpMeasure& m = *study.Pressure->Measure(i);
        EXPECT_EQ(m.Osc.Sbp, 121 + i) << i;
        EXPECT_EQ(m.Osc.Dbp, 78 + i) << i;
        EXPECT_NEAR((m.Time - study.StartTime) * 1440.0, 5.0 * (i + 1), 1.0 / 60) << i;
    }
}

} // namespace DVXTEST
