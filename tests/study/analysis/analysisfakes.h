#pragma once

// Fakes for the tests of the analysis run: a beat-recognition library that reports a script of
// events and records what it was handed, a rhythm library that records its runs, a progress
// window that records its steps and models the cancel flag as the real window does (it is seen
// only after a report pumped the messages), and a clock the tests move.

#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../recognize/recognize_fixture.h"
#include "foundation/progressrules.h"
#include "core/tempfolder.h"
#include "study/analysis/analysisrun.h"
#include "study/research/research.h"

namespace analysistest {

struct FakeClock
{
    std::uint64_t Now = 1000;
    std::uint64_t StepPerRead = 0; // every read moves the clock by this much
    std::uint64_t Read()
    {
        const std::uint64_t t = Now;
        Now += StepPerRead;
        return t;
    }
};

class FakeRecog
{
public:
    std::vector<TRecogEvent> Script;
    // Calls in order: "section 2", "section 4", "run", "abort".
    std::vector<std::string> Calls;
    TRecogSignalSection Signal;
    TRecogParamSection Params;
    std::int32_t EventsDelivered = 0;
    std::function<void(std::int32_t index)> BeforeEvent; // lets a test act between events

    static TRecogEvent NewBeat(const TComplex& beat)
    {
        TRecogEvent e;
        e.Kind = RecogEventNewComplex;
        e.Reached = beat.Position;
        e.Complex = beat;
        return e;
    }
    static TRecogEvent Progress(std::int32_t reached)
    {
        TRecogEvent e;
        e.Kind = RecogEventProgress;
        e.Reached = reached;
        return e;
    }

    TAnalysisLibraries Bind(TAnalysisLibraries lib)
    {
        lib.RecogAddDataSection = [this](const void* data, std::uint16_t size, std::int32_t kind) -> std::int32_t {
            Calls.push_back("section " + std::to_string(kind));
            if (kind == RecogSectionSignal && size == sizeof Signal)
                std::memcpy(&Signal, data, size);
            else if (kind == RecogSectionParams && size == sizeof Params)
                std::memcpy(&Params, data, size);
            else
                return 0;
            return 1;
        };
        lib.RecogRunAnalysis = [this](const TRecogCallback& callback) -> std::int32_t {
            Calls.push_back("run");
            m_aborted = false;
            for (std::size_t i = 0; i < Script.size(); ++i) {
                if (BeforeEvent)
                    BeforeEvent(static_cast<std::int32_t>(i));
                TRecogEvent e = Script[i];
                ++EventsDelivered;
                const bool go = callback(&e, nullptr);
                if (!go || m_aborted)
                    return 1;
            }
            return 0;
        };
        lib.RecogAbortAnalysis = [this] {
            Calls.push_back("abort");
            m_aborted = true;
        };
        return lib;
    }

private:
    bool m_aborted = false;
};

class FakeRhythm
{
public:
    std::vector<TRhythmEvent> Script;
    std::int32_t Inits = 0;
    std::int32_t Runs = 0;
    std::int32_t Aborts = 0;
    std::vector<std::int32_t> Positions; // of the last run's beats
    TRhythmParams LastParams;
    std::function<void(std::size_t event)> BeforeEvent; // what happens before each scripted event

    TAnalysisLibraries Bind(TAnalysisLibraries lib)
    {
        lib.RhythmInitAnalysis = [this](const TRhythmCallback& callback, const TRhythmParams* params) {
            ++Inits;
            m_callback = callback;
            if (params)
                LastParams = *params;
        };
        lib.RhythmRunAnalysis
            = [this](const TComplex* const* beats, std::int32_t count, const TRhythmParams*) -> std::int32_t {
            ++Runs;
            Positions.clear();
            for (std::int32_t i = 0; i < count; ++i)
                Positions.push_back(beats[i]->Position);
            for (std::size_t i = 0; i < Script.size(); ++i) {
                if (BeforeEvent)
                    BeforeEvent(i);
                TRhythmEvent e = Script[i];
                m_callback(&e);
            }
            return 0;
        };
        lib.RhythmAbortAnalysis = [this] { ++Aborts; };
        lib.RhythmModuleVersion = [] { return RhythmVersion; };
        return lib;
    }

private:
    TRhythmCallback m_callback;
};

class FakeProgress : public IProgress
{
public:
    std::vector<std::string> Steps; // BeginStep captions, "|share" appended
    std::vector<std::int32_t> Values;
    bool Shown = false;
    std::int32_t Setups = 0;
    std::int32_t Finishes = 0;
    // The user clicks Cancel (and confirms) at this time; the flag is seen after the next report.
    std::uint64_t CancelAt = ~std::uint64_t { 0 };
    bool CancelSeen = false;
    std::uint64_t CancelSeenAt = 0;
    FakeClock* Clock = nullptr;
    bool HideOnCancel = false; // the window hides once the cancel is confirmed, as the real one

    bool Report(std::int32_t step, std::int64_t done, std::int64_t total) override
    {
        return m_rules.Report(*this, step, done, total);
    }
    void Open(const std::string&, std::uint8_t, std::int8_t) override { ++Setups; }
    void BeginStep(const std::string& caption, std::int32_t share, std::int32_t) override
    {
        Shown = true;
        Steps.push_back(caption + "|" + std::to_string(share));
    }
    void SetStepProgress(std::int32_t v) override
    {
        Values.push_back(v);
        if (Clock && !CancelSeen && Clock->Now >= CancelAt) {
            CancelSeen = true;
            CancelSeenAt = Clock->Now;
            if (HideOnCancel)
                Shown = false;
        }
    }
    bool Cancelled() override { return CancelSeen; }
    bool Visible() override { return Shown; }
    void Finish() override
    {
        ++Finishes;
        Shown = false;
    }

private:
    TProgressRules m_rules;
};

// The calls of the study's own analyses, in order.
struct AnalysisLog
{
    std::vector<std::string> Calls;
    TStudyAnalyses Bind()
    {
        TStudyAnalyses a;
        a.PWaveRange = [this](TResearch&, std::int32_t f, std::int32_t l) {
            Calls.push_back("pwave " + std::to_string(f) + ".." + std::to_string(l));
        };
        a.PWaveAll = [this](TResearch&) { Calls.push_back("pwave all"); };
        a.Clusters
            = [this](TResearch& s) { Calls.push_back("clusters " + std::to_string(s.Results->Complexes.Count())); };
        a.St = [this](TResearch&) { Calls.push_back("st"); };
        a.Qt = [this](TResearch&) { Calls.push_back("qt"); };
        return a;
    }
};

// A study over a flat raw signal of `frames` frames with `leads` leads and, when asked, an
// auxiliary channel.
class StudyOnSignal
{
    core::TempFolder m_folder { core::DefaultTempBase() };
    recognizetest::Environment m_env;

public:
    StudyOnSignal(std::int64_t frames, int leads, bool aux)
    {
        const int channels = leads + (aux ? 1 : 0);
        const std::string path = m_folder.Path() + "/signal.raw";
        {
            std::vector<std::int16_t> samples(static_cast<std::size_t>(frames * channels), 512);
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(samples.data()), static_cast<std::streamsize>(samples.size() * 2));
        }
        Study = std::make_unique<TResearch>(m_env.Defaults, m_env.Settings, nullptr);
        EXPECT_TRUE(Study->Signal->OpenRaw(path, channels, aux, 0, 10));
        Study->Kind = StudyKindChest;
        Study->Loaded = true;
        Study->SetLead1Used(true);
        Study->SetLead2Used(true);
        Study->SetLead3Used(true);
    }

    TAppSettings& Settings() { return m_env.Settings; }
    TDefaults& Defaults() { return m_env.Defaults; }

    std::unique_ptr<TResearch> Study;
};

} // namespace analysistest
