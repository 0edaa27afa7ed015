#pragma once

// The studies of the comparison tests: an open study with a mapped signal and beats made in
// code, and saved studies with their signal files. Header-only.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "tests/study/analysis/analysisfakes.h"
#include "tests/study/research/studyfiles_fixture.h"
#include "dialogs/studybase/compareresults.h"
#include "core/datetime.h"
#include "core/tempfolder.h"
#include "study/research/research.h"
#include "support/scratchfolder.h"

namespace comparetest {

using recognizetest::Beat;

inline constexpr std::int32_t kPerMinute = 250 * 60;
inline constexpr std::int32_t kPerHour = kPerMinute * 60;
inline const TDateTime kMorning = core::EncodeDateTime(2024, 3, 5, 7, 0, 0, 0);

// The open study of a comparison: a mapped signal of zeros (a sparse file: only its length is
// read) and beats appended in code.
class OpenStudy
{
public:
    explicit OpenStudy(std::int64_t samples, TDateTime start = kMorning)
    {
        const std::string path = m_folder.Path() + "/signal.raw";
        std::ofstream(path, std::ios::binary).close();
        std::filesystem::resize_file(path, static_cast<std::uintmax_t>(samples) * 2);
        EXPECT_TRUE(Study.Signal->OpenRaw(path, 1, false, 0, 12));
        Study.Kind = StudyKindChest;
        Study.Loaded = true;
        Study.SetStartTime(start);
    }

    // Beats of one class `rr` apart, after the last beat (the first at sample 5), before `to`.
    void AddBeats(std::int32_t to, std::int32_t rr, char cls = 'N')
    {
        for (std::int32_t at = m_last < 0 ? 5 : m_last + rr; at < to; at += rr) {
            Study.Results->AppendComplex(Beat(at, cls));
            m_last = at;
        }
        Study.Results->RecalcRR();
    }

private:
    core::TempFolder m_folder { core::DefaultTempBase() };
    std::int32_t m_last = -1;

public:
    recognizetest::Environment Env;
    TResearch Study { Env.Defaults, Env.Settings, nullptr };
};

class SavedStudiesTest : public ScratchFolderTest
{
protected:
    // A saved ECG study of 2 minutes: beats `rr` samples apart from sample 100.
    std::string save(const std::string& name, const std::function<void(TResearch&)>& change = {}, std::int32_t rr = 200)
    {
        const std::string base = path(name);
        TResearch s(env.Defaults, env.Settings, nullptr);
        s.Kind = StudyKindChest;
        s.SetStartTime(core::EncodeDateTime(2024, 2, 1, 10, 0, 0, 0));
        for (std::int32_t at = 100; at < 2 * kPerMinute - 200; at += rr)
            s.Results->AppendComplex(Beat(at));
        s.Results->RecalcRR();
        if (change)
            change(s);
        EXPECT_EQ(s.SaveStudyFile(base, false), 0);
        studyfilestest::WriteRecording(base + ".ecg", 3, 2 * kPerMinute);
        return base;
    }

    TCompareResults load(const std::string& path)
    {
        TCompareModel model(open, env.Defaults, env.Settings, rhythm.Bind({}));
        TCompareResults record;
        model.LoadStudyResults(path, record);
        EXPECT_EQ(model.RhythmTarget, nullptr);
        return record;
    }

    static TRhythmEvent event(std::uint8_t kind, std::int32_t start, std::int32_t end, std::int16_t type)
    {
        TRhythmEvent e;
        e.Kind = kind;
        e.Record = { start, end, type };
        return e;
    }

    recognizetest::Environment env;
    TResearch open { env.Defaults, env.Settings, nullptr };
    analysistest::FakeRhythm rhythm;
};

} // namespace comparetest
