// A BP monitor's memory dump (".bpm", ".bpa"): read into a protocol image, which is then made into
// the program's study as the file opening's import route does.
#include <string>
#include <vector>

#include "abpm/bpmdumpreader.h"
#include "abpm/pcpprotocol.h"
#include "fuzz/bpstudy.h"
#include "fuzz/fuzztarget.h"
#include "tests/abpm/pcpbuilders.h"

HOLTER_FUZZ_TARGET(bpm)
{
    static const std::string path = fuzzbp::Folder("bpm") + "/dump.bpm";
    fuzz::ScratchFile("bpm/dump.bpm", input);

    static TPcpProtocol image; // every reading zero-fills it first
    const bool accepted = input.size() == TBpmDumpFile::ShortSize || input.size() == TBpmDumpFile::ShiftedSize
        || input.size() >= TBpmDumpFile::Size;
    const bool read = image.ImportMonitorDump(path);
    FUZZ_CHECK(read == accepted);
    if (!read) {
        FUZZ_CHECK(fuzzbp::ZeroBetween(image, 0, TPcpProtocol::DumpOffset));
        FUZZ_CHECK(fuzzbp::ZeroBetween(image, TPcpProtocol::DumpOffset + TPcpProtocol::DumpSize, TPcpProtocol::Size));
    } else {
        fuzzbp::CheckFilledImage(image);
        // One record per measurement the dump counts (byte 45 of the file in each arrangement).
        FUZZ_CHECK(image.RecordCount() == input[45]);
        // Only the long dump carries the measurement memory with the pulse-wave steps.
        if (input.size() < TBpmDumpFile::Size)
            for (int i = 0; i < image.RecordCount(); ++i)
                FUZZ_CHECK(image.Row(i).Steps == 0);
    }

    TResearch& study = fuzzbp::Study();
    fuzzbp::ImportImage(study, image, read);
    fuzzbp::CheckImportOutcome(study);
}

HOLTER_FUZZ_SEEDS(bpm)
{
    using pcptest::DumpBuilder;
    std::vector<fuzz::Bytes> seeds;

    DumpBuilder shortDump;
    shortDump.Start(2024, 3, 5, 8, 0).Serial(523 | 7 << 10).Name(pcptest::Bytes866("Иванов")).Count(3);
    shortDump.Measurement(0, 0, 120, 93, 80, 72, 0).Measurement(1, 30, 10, 104, 90, 75, 0, 0x40);
    shortDump.Measurement(2, 250, 135, 100, 85, 80, 85, 0x81);
    seeds.push_back(shortDump.Bytes());

    DumpBuilder shifted;
    shifted.Start(2024, 3, 5, 8, 0).Serial(700 | 2 << 10).Name(pcptest::Bytes866("Петров"));
    shifted.Count(9).ShiftedCount(2);
    shifted.ShiftedMeasurement(0, 30, 130, 97, 85, 70, 0).ShiftedMeasurement(1, 40, 140, 104, 90, 75, 88);
    seeds.push_back(shifted.Shifted());

    // The long dump, with its measurement memory in layout kind 4 (a header, then 12-byte entries).
    DumpBuilder full(TBpmDumpFile::Size);
    full.Start(2024, 3, 5, 8, 0).Serial(712 | 1 << 10).Name(pcptest::Bytes1251("Сидоров")).Count(2);
    full.Measurement(0, 10, 120, 93, 80, 72, 0).Measurement(1, 20, 125, 95, 82, 70, 0, 0x02);
    constexpr size_t m = TBpmDumpFile::HeaderSize;
    size_t p = 0;
    for (uint8_t number = 1; number <= 2; ++number) {
        full.Raw().U16(m + p, 0xFDFD).U8(m + p + 2, number).U8(m + p + 3, 3);
        p += 6;
        for (uint16_t step = 0; step < 3; ++step) {
            full.Raw().U16(m + p, uint16_t(160 - 10 * step)).U8(m + p + 2, 1).U8(m + p + 3, 2);
            full.Raw().U8(m + p + 4, uint8_t(20 + 5 * step)).U8(m + p + 6, 31);
            p += 12;
        }
    }
    seeds.push_back(full.Bytes());
    return seeds;
}
