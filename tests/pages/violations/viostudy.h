#pragma once

// A study for the violations page built in code: a signal of zeros of the wanted length (a sparse
// file, so hours cost nothing), a start time, and the beats and rhythm events a test places.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "formats/complex.h"
#include "formats/violate.h"
#include "foundation/appsettings.h"
#include "foundation/profile.h"
#include "core/datetime.h"
#include "core/tempfolder.h"
#include "study/recognize/recognize.h"
#include "study/research/research.h"
#include "support/beatrecord.h"

namespace viotest {

inline constexpr std::int32_t kSecond = 250;
inline constexpr std::int32_t kHourSamples = 3600 * kSecond;

class VioStudy
{
public:
    explicit VioStudy(std::int32_t samples, TDateTime start = core::EncodeDateTime(2024, 3, 5, 9, 0, 0, 0))
    {
        InitBuiltInProfile(m_defaults);
        const std::string path = m_folder.Path() + "/zeros.raw";
        if (std::FILE* f = std::fopen(path.c_str(), "wb"))
            std::fclose(f);
        std::filesystem::resize_file(path, std::uintmax_t(samples) * 2);
        Study = std::make_unique<TResearch>(m_defaults, m_settings, nullptr);
        EXPECT_TRUE(Study->Signal->OpenRaw(path, 1, false, 0, 12));
        Study->Kind = StudyKindChest;
        Study->Loaded = true;
        Study->SetStartTime(start);
        Study->SetLead1Used(true);
    }

    TRecognize& Results() { return *Study->Results; }

    // A beat at a sample; its end (the T end) lies 90 samples later.
    void Beat(std::int32_t at, char letter = 'N', std::int16_t tEnd = 90)
    {
        Results().AppendComplex(testsupport::BeatRecord(at, letter, -10, 12, tEnd));
    }
    // Beats every `step` samples from `from` up to `to`.
    void Beats(std::int32_t from, std::int32_t to, std::int32_t step, char letter = 'N')
    {
        for (std::int32_t at = from; at <= to; at += step)
            Beat(at, letter);
    }
    void Sorted()
    {
        Results().EnsureSorted();
        Results().RecalcRR();
    }

    // An event in the list its type belongs to, kept in start order.
    void Event(std::int32_t start, std::int32_t end, int type)
    {
        TViolateLists& v = Results().Violates;
        std::vector<TViolate>* list = v.List(TViolateLists::ListForType(type));
        ASSERT_NE(list, nullptr) << type;
        list->push_back(TViolate { start, end, static_cast<std::int16_t>(type) });
        std::sort(list->begin(), list->end(), [](const TViolate& a, const TViolate& b) { return a.Start < b.Start; });
    }

private:
    // Declared first so that they outlive the study.
    core::TempFolder m_folder { core::DefaultTempBase() };
    TDefaults m_defaults;
    TAppSettings m_settings;

public:
    std::unique_ptr<TResearch> Study;
};

} // namespace viotest
