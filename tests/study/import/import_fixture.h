#pragma once

// Builders for the import tests: signal files with a prefix made by the prefix codec, BP data
// files with an information block and record slots, screening files, and a stored zip archive
// written byte by byte (so that hostile item names can be tried).

#include <cstdint>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../recognize/recognize_fixture.h"
#include "../research/research_fixture.h"
#include "abpm/bpdevicerecord.h"
#include "leadsignal_fixture.h"
#include "formats/studyfileprefix.h"
#include "core/datetime.h"
#include "core/tempfolder.h"
#include "study/research/research.h"
#include "support/scratchfolder.h"
#include "support/storedzip.h"

namespace importtest {

inline constexpr std::int32_t kProgressImport = 4; // the import's progress kind

// Little-endian fields laid into a byte buffer, as the zip builder lays them.
inline constexpr auto PutU16 = testsupport::PutZipU16;
inline constexpr auto PutU32 = testsupport::PutZipU32;

// The prefix and `frames` frames of flat samples (512).
inline Bytes SignalBytes(const formats::StudyPrefixContent& content, std::int64_t frames)
{
    Bytes bytes = PrefixBytes(content);
    const int channels = content.Channels.value_or(1);
    for (std::int64_t i = 0; i < frames * channels; ++i) {
        bytes.push_back(0x00);
        bytes.push_back(0x02);
    }
    return bytes;
}

// A successful oscillometric measurement `minutes` after midnight of the first day.
inline TBpDeviceRecord OscRecord(std::int32_t minutes, std::uint32_t signalEnd = 1000)
{
    TBpDeviceRecord r;
    r.SignalEnd = signalEnd;
    r.Minutes = minutes;
    r.Flags = TBpDeviceRecord::FlagOscillometric;
    r.Osc = { 128, 96, 82, 71, 0 };
    r.Ausc.Code = 100;
    return r;
}

// A BP data file: prefix, information block (owner word, signature when `signature`, capacity),
// then one 1024-byte slot per record with `slotOwner` at 828.
struct BpFileSpec
{
    bool Signature = true;
    std::uint16_t Owner = 0;
    std::uint16_t Capacity = 0;
    std::vector<TBpDeviceRecord> Records;
    std::vector<std::uint16_t> SlotOwners; // per record; the owner word when missing
};

inline Bytes BpDataBytes(const BpFileSpec& spec)
{
    formats::StudyPrefixContent c;
    c.Rate = 62;
    c.Surname = "Сидоров";
    c.Start = kStart;
    Bytes bytes = PrefixBytes(c);
    Bytes info(1024, 0);
    PutU16(info, 0, spec.Owner);
    if (spec.Signature)
        PutU16(info, 2, 0x55AA);
    PutU16(info, 34, spec.Capacity);
    bytes.insert(bytes.end(), info.begin(), info.end());
    for (std::size_t i = 0; i < spec.Records.size(); ++i) {
        Bytes slot;
        spec.Records[i].Encode(slot);
        slot.resize(1024, 0);
        PutU16(slot, 828, i < spec.SlotOwners.size() ? spec.SlotOwners[i] : spec.Owner);
        bytes.insert(bytes.end(), slot.begin(), slot.end());
    }
    return bytes;
}

struct ScreeningEntry
{
    std::uint16_t Code;
    std::int32_t Start;
    std::int32_t End;
};

inline Bytes ScreeningBytes(const std::vector<ScreeningEntry>& entries)
{
    Bytes bytes(116, 0x5A);
    for (const ScreeningEntry& e : entries) {
        const std::size_t at = bytes.size();
        PutU16(bytes, at, e.Code);
        PutU32(bytes, at + 2, static_cast<std::uint32_t>(e.Start));
        PutU32(bytes, at + 6, static_cast<std::uint32_t>(e.End));
    }
    return bytes;
}

using testsupport::StoredZip;

// The names of the temporary signal files (and their companions) in the process's private
// temporary folder, to see that an import leaves none behind.
inline std::set<std::string> TemporarySignalFiles()
{
    std::set<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(core::ProcessTempFolder().Path(), error))
        if (entry.path().filename().string().find(TResearch::TemporaryMarker) != std::string::npos)
            names.insert(entry.path().filename().string());
    return names;
}

class ImportTest : public researchtest::StudyScratchTest
{
};

} // namespace importtest
