#pragma once

// A study for the conclusion page and its summary built in code: a silent one-lead signal (a sparse
// file) as long as the beats, a beat list with chosen RR and classes, and the rhythm events the
// test adds. Started 05.03.2024 20:00, sleeping from 22:00 to 06:00.

#include <cstdint>
#include <memory>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "foundation/appsettings.h"
#include "foundation/profile.h"
#include "core/datetime.h"
#include "core/tempfolder.h"
#include "study/recognize/recognize.h"
#include "study/research/research.h"
#include "study/signal/ecgsource.h"

namespace summarytest {

inline constexpr std::int32_t kPerHour = 250 * 3600;

inline TDateTime At(int day, int hour, int minute = 0)
{
    return core::EncodeDateTime(2024, 3, day, hour, minute, 0, 0);
}

class SummaryStudy
{
public:
    explicit SummaryStudy(std::uint32_t kind = StudyKindChest)
    {
        InitBuiltInProfile(m_defaults);
        m_study = std::make_unique<TResearch>(m_defaults, m_settings, nullptr);
        m_study->Kind = kind;
        m_study->Loaded = true;
        m_study->SetStartTime(At(5, 20));
        m_study->SleepStart = At(5, 22);
        m_study->SleepEnd = At(6, 6);
    }

    TResearch& Study() { return *m_study; }
    TRecognize& Results() { return *m_study->Results; }

    // Beats from `first` every `rr` samples while below `end`, of one class; the position after
    // the last one (the next beat's place) is returned.
    std::int32_t AddBeats(std::int32_t first, std::int32_t end, std::int32_t rr, char classLetter = 'N')
    {
        std::int32_t at = first;
        for (; at < end; at += rr) {
            TComplex beat;
            beat.Position = at;
            beat.Class = classLetter;
            beat.QrsOnset = -10;
            beat.QrsEnd = 12;
            beat.TEnd = 60;
            m_study->Results->AppendComplex(beat);
        }
        return at;
    }
    // Sorts the beats, fills their RR and maps a signal reaching a second past the last beat.
    void Finish()
    {
        TRecognize& results = *m_study->Results;
        results.EnsureSorted();
        results.RecalcRR();
        const std::int32_t count = results.Complexes.Count();
        const std::int64_t samples = count > 0 ? results.Complexes[count - 1]->Position + 250 : 250;
        const std::string path = m_folder.Path() + "/signal.raw";
        const int fd = ::open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(::ftruncate(fd, samples * 2), 0);
        ::close(fd);
        ASSERT_TRUE(m_study->Signal->OpenRaw(path, 1, false, 0, 12));
    }
    void AddEvent(std::int32_t start, std::int32_t end, int type)
    {
        m_study->Results->Violates.Single.push_back(TViolate { start, end, static_cast<std::int16_t>(type) });
    }

private:
    core::TempFolder m_folder { core::DefaultTempBase() }; // outlives the study's mapping
    TDefaults m_defaults;
    TAppSettings m_settings;
    std::unique_ptr<TResearch> m_study;
};

} // namespace summarytest
