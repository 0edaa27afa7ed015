#pragma once

// Study headers written in code for the tests of the windows that list the data folder's studies.
// Header-only.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/appsettings.h"
#include "foundation/checksum.h"
#include "core/bytes.h"
#include "core/datetime.h"
#include "study/research/research.h"
#include "study/research/rsheader.h"
#include "tests/dialogs/common/settingsdialogkit.h"

namespace studylisttest {

inline const TDateTime kMorning = core::EncodeDateTime(2024, 3, 5, 9, 30, 0, 0);

struct StudyHead
{
    std::string Name;
    std::uint32_t Kind = StudyKindChest;
    TDateTime Start = kMorning;
    std::int32_t Length = 900'000; // one hour
    std::int32_t Version = 3;
    std::uint32_t HasBeats = 0;
    std::uint32_t Screening = 0;
};

// The 70 header bytes of a study, as the header writer makes them (an older version re-summed).
inline std::vector<std::uint8_t> HeaderBytes(const StudyHead& head)
{
    TRsHeader header;
    header.SetName(head.Name);
    header.SetTime(head.Start);
    header.Kind = head.Kind;
    header.Length = head.Length;
    header.HasBeats = head.HasBeats;
    header.Screening = head.Screening;
    std::vector<std::uint8_t> bytes;
    core::ByteWriter out(bytes);
    EXPECT_TRUE(header.Write(out));
    if (head.Version != 3) {
        bytes[23] = static_cast<std::uint8_t>(head.Version);
        const std::uint32_t sum = Checksum32(bytes.data(), static_cast<int>(TRsHeader::ChecksummedSize));
        for (int i = 0; i < 4; ++i)
            bytes[66 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(sum >> (8 * i));
    }
    return bytes;
}

// A data folder "base/" in the test's scratch folder, the settings' data folder, with study
// headers written into it.
class StudyFolderTest : public settingsdialog::ScratchStoreTest
{
protected:
    void SetUp() override
    {
        ScratchStoreTest::SetUp();
        base = path("base") + "/";
        std::filesystem::create_directories(base);
        settings.DataPath = base;
    }

    std::string writeStudy(const std::string& file, const StudyHead& head)
    {
        return writeFile("base/" + file, HeaderBytes(head));
    }

    TAppSettings settings;
    std::string base;
};

} // namespace studylisttest
