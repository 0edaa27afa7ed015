#include "outside/edf/edfread.h"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/scratchfolder.h"

namespace {

EDF::TEdfHeader headerWithLabels(const std::vector<std::string>& labels)
{
    EDF::TEdfHeader h;
    for (const std::string& l : labels) {
        EDF::TEdfSignal s;
        s.Label = l;
        h.Signal.push_back(s);
    }
    h.Signals = static_cast<int>(h.Signal.size());
    return h;
}

TEST(EdfRead, RolesComeFromTheLowerCasedLabels)
{
    const EDF::TEdfRoles r = EDF::EdfSignalRoles(
        headerWithLabels({ "Event", "ECG1", "EKG", "rEsP belt", "Accel X", "ECG pace", "Pace", "event 2", "Event 3" }));
    EXPECT_EQ(r.Ecg, (std::vector<int> { 1, 5 }));
    EXPECT_EQ(r.Pace, (std::vector<int> { 5, 6 }));
    EXPECT_EQ(r.Resp, (std::vector<int> { 3 }));
    EXPECT_EQ(r.Accel, (std::vector<int> { 4 }));
    EXPECT_EQ(r.Event, 7); // the first one, but never signal 0
    EXPECT_EQ(EDF::EdfSignalRoles(headerWithLabels({ "EKG", "II" })).Ecg.size(), 0u);
}

TEST(EdfRead, RatesStatusesStartsAndGain)
{
    EDF::TEdfHeader h = headerWithLabels({ "a", "b" });
    h.Signal[0].SamplesPerRecord = 975;
    h.Signal[1].SamplesPerRecord = 500;
    h.DataRecordDuration = 2 * EDF::TimeUnitsPerSecond;
    EXPECT_EQ(EDF::EdfSignalRate(h, 0), 487.5); // exact, never truncated
    EXPECT_EQ(EDF::EdfSignalRate(h, 1), 250);
    h.DataRecordDuration = EDF::TimeUnitsPerSecond / 2;
    EXPECT_EQ(EDF::EdfSignalRate(h, 1), 1000);
    h.DataRecordDuration = 0;
    EXPECT_EQ(EDF::EdfSignalRate(h, 1), 500);
    EXPECT_EQ(EDF::EdfSignalRate(h, 2), 0);
    EXPECT_EQ(EDF::EdfSignalRate(h, -1), 0);

    const std::vector<std::pair<int, int>> statuses
        = { { -1, -1 }, { -2, -3 }, { -6, -3 }, { -3, -2 }, { -7, -2 }, { -9, -2 }, { -20, -2 }, { -25, -2 },
              { -4, -4 }, { -5, -4 }, { -8, -4 }, { -10, -4 }, { -19, -4 }, { -26, -4 }, { 0, -4 } };
    for (const auto& [code, status] : statuses)
        EXPECT_EQ(EDF::EdfErrorToStatus(code), status) << code;

    h.StartYear = 2009;
    h.StartMonth = 12;
    h.StartDay = 10;
    h.StartHour = 12;
    h.StartMinute = 44;
    h.StartSecond = 2;
    h.StartSubSecond = 3945312;
    const SYSTEMTIME st = EDF::EdfStartToSystemTime(h);
    EXPECT_EQ(st.wYear, 2009);
    EXPECT_EQ(st.wDay, 10);
    EXPECT_EQ(st.wDayOfWeek, 0);
    EXPECT_EQ(st.wMilliseconds, 394);
    EXPECT_NEAR(EDF::EdfStartToDateTime(h), core::EncodeDateTime(2009, 12, 10, 12, 44, 2, 394), 1e-9);
    const std::int64_t ms = EDF::EdfStartToMilliseconds(h);
    h.StartSecond = 3;
    EXPECT_EQ(EDF::EdfStartToMilliseconds(h) - ms, 1000);
    h.StartMonth = 13;
    EXPECT_EQ(EDF::EdfStartToMilliseconds(h), 0);
    EXPECT_EQ(EDF::EdfStartToDateTime(h), 0);

    // 400 units per millivolt whichever unit the signal is written in.
    h.Signal[0].PhysicalDimension = "uV";
    h.Signal[0].PhysicalMax = 3276.7;
    h.Signal[0].DigitalMax = 32767;
    EXPECT_NEAR(EDF::EdfEcgGain(h), 0.04, 1e-12);
    h.Signal[0].PhysicalDimension = "mV";
    h.Signal[0].PhysicalMax = 3.2767;
    EXPECT_NEAR(EDF::EdfEcgGain(h), 0.04, 1e-12);
    h.Signal[0].DigitalMax = 0;
    EXPECT_EQ(EDF::EdfEcgGain(h), 1.0);
    h.Signal[0].DigitalMax = 100;
    h.Signal[0].PhysicalMax = 0;
    EXPECT_EQ(EDF::EdfEcgGain(h), 1.0);
}

class EdfReadBlocks : public ScratchFolderTest
{
protected:
    // A 4-second BDF+: two ECG leads at 125 and 250 per second (the slow one first unless
    // `fastFirst`), a pacemaker channel (250, pulses at samples 10..12 of every second) and a
    // respiration channel (25). Lead sample j is 1000 + j on the slow lead, -j on the fast one.
    std::string writeRecording(bool fastFirst = false)
    {
        const std::string file = path(fastFirst ? "fast.bdf" : "blocks.bdf");
        EDF::TEDFLib lib;
        const int handle = lib.edfopen_file_writeonly(file, EDF::FileTypeBdfPlus, 4);
        EXPECT_GE(handle, 0);
        const int slow = fastFirst ? 1 : 0;
        int rates[4] = { 125, 250, 250, 25 };
        const char* labels[4] = { "ECG slow", "ECG fast", "Pace", "Resp" };
        if (fastFirst) {
            std::swap(rates[0], rates[1]);
            std::swap(labels[0], labels[1]);
        }
        for (int i = 0; i < 4; ++i) {
            lib.edf_set_samplefrequency(handle, i, rates[i]);
            lib.edf_set_physical_maximum(handle, i, 5120.0);
            lib.edf_set_physical_minimum(handle, i, -5120.0);
            lib.edf_set_digital_maximum(handle, i, 8388607);
            lib.edf_set_digital_minimum(handle, i, -8388607);
            lib.edf_set_label(handle, i, labels[i]);
            lib.edf_set_physical_dimension(handle, i, "mkV");
        }
        for (int s = 0; s < 4; ++s) {
            std::vector<std::int32_t> slowPart;
            for (int k = 0; k < 125; ++k)
                slowPart.push_back(1000 + s * 125 + k);
            std::vector<std::int32_t> fastPart;
            for (int k = 0; k < 250; ++k)
                fastPart.push_back(-(s * 250 + k));
            std::vector<std::int32_t> block = slow == 0 ? slowPart : fastPart;
            const std::vector<std::int32_t>& second = slow == 0 ? fastPart : slowPart;
            block.insert(block.end(), second.begin(), second.end());
            for (int k = 0; k < 250; ++k)
                block.push_back(k >= 10 && k < 13 ? 1 : 0);
            for (int k = 0; k < 25; ++k)
                block.push_back(7 * (s * 25 + k));
            EXPECT_EQ(lib.edf_blockwrite_digital_samples(handle, block.data()), 0);
        }
        EXPECT_EQ(lib.edfclose_file(handle), 0);
        return file;
    }
};

// The rows are the first lead's samples; the other lead and the pacemaker channel keep their own
// time at its rate: a faster lead gives every other sample and its pulses all survive, a slower
// one repeats each of its samples. Four seconds are four seconds of rows either way.
TEST_F(EdfReadBlocks, EveryColumnKeepsItsOwnTimeAtTheFirstLeadsRate)
{
    for (const bool fastFirst : { false, true }) {
        SCOPED_TRACE(fastFirst);
        const std::string file = writeRecording(fastFirst);
        EDF::TEDFLib lib;
        EDF::TEdfHeader h;
        ASSERT_EQ(lib.edfopen_file_readonly(file, h, EDF::DoNotReadAnnotations), 0) << h.FileType;
        const double g = EDF::EdfEcgGain(h);
        const auto pulse = static_cast<std::int32_t>(std::trunc(-1639.0 / g));
        const auto rest = static_cast<std::int32_t>(std::trunc(-2048.0 / g));
        const int rate = fastFirst ? 250 : 125;

        constexpr int Columns = 3;
        constexpr std::int32_t Stale = 0x5A5A5A5A;
        std::vector<std::int32_t> buffer(250 * Columns + 2);
        std::vector<int> rowsPerBlock;
        int row0 = 0;
        for (;;) {
            std::fill(buffer.begin(), buffer.end(), Stale);
            const int rows = EDF::EdfReadEcgBlock(lib, h, buffer.data(), static_cast<int>(buffer.size()));
            ASSERT_GE(rows, 0);
            if (rows == 0)
                break;
            rowsPerBlock.push_back(rows);
            for (int r = 0; r < rows; ++r) {
                const std::size_t at = static_cast<std::size_t>(r) * Columns;
                const int j = row0 + r;
                const int slowSample = fastFirst ? j / 2 : j;
                const int fastSample = fastFirst ? j : 2 * j;
                EXPECT_EQ(buffer[at + (fastFirst ? 1 : 0)], 1000 + slowSample) << j;
                EXPECT_EQ(buffer[at + (fastFirst ? 0 : 1)], -fastSample) << j;
                // Pulses at 250 per second, samples 10..12 of every second.
                const int second = fastFirst ? j % 250 : (j % 125) * 2;
                const bool on = fastFirst ? second >= 10 && second < 13 : second + 1 >= 10 && second < 13;
                EXPECT_EQ(buffer[at + 2], on ? pulse : rest) << j;
            }
            EXPECT_EQ(buffer[static_cast<std::size_t>(rows) * Columns], Stale); // nothing past the rows
            row0 += rows;
        }
        EXPECT_EQ(row0, 4 * rate);
        // At the slow lead's rate the fast one needs twice the room: blocks of half the rows.
        const std::vector<int> expectedRows(4, fastFirst ? 250 : 125);
        EXPECT_EQ(rowsPerBlock, expectedRows);
        EXPECT_NE(pulse, rest);
        EXPECT_EQ(rest, static_cast<std::int32_t>(std::trunc(-2048.0 / (400.0 * 5120.0 / 8388607 * 0.001))));

        // Respiration alone, in its own rows.
        std::vector<std::int32_t> resp(40);
        ASSERT_EQ(EDF::EdfReadRespBlock(lib, h, resp.data(), 40), 40);
        EXPECT_EQ(resp[39], 7 * 39);
        ASSERT_EQ(EDF::EdfReadRespBlock(lib, h, resp.data(), 40), 40);
        EXPECT_EQ(resp[0], 7 * 40);
        ASSERT_EQ(EDF::EdfReadRespBlock(lib, h, resp.data(), 40), 20);
        EXPECT_EQ(EDF::EdfReadRespBlock(lib, h, resp.data(), 40), 0);
        // No accelerometer signal: nothing to read.
        EXPECT_EQ(EDF::EdfReadAccelBlock(lib, h, resp.data(), 40), 0);
    }
}

// Too small a buffer for one row, and a closed file, are errors, never the end.
TEST_F(EdfReadBlocks, ErrorsAreNotTheEnd)
{
    const std::string file = writeRecording();
    EDF::TEDFLib lib;
    EDF::TEdfHeader h;
    ASSERT_EQ(lib.edfopen_file_readonly(file, h, EDF::DoNotReadAnnotations), 0);
    std::vector<std::int32_t> buffer(30);
    EXPECT_EQ(EDF::EdfReadEcgBlock(lib, h, buffer.data(), 2), -1);
    EXPECT_EQ(EDF::EdfReadEcgBlock(lib, h, nullptr, 30), -1);
    EXPECT_EQ(EDF::EdfReadEcgBlock(lib, h, buffer.data(), 30), 5); // the fast lead takes twice the room
    ASSERT_EQ(lib.edfclose_file(h.Handle), 0);
    EXPECT_EQ(EDF::EdfReadEcgBlock(lib, h, buffer.data(), 30), -1);
    EXPECT_EQ(EDF::EdfReadRespBlock(lib, h, buffer.data(), 30), -1);
}

} // namespace
