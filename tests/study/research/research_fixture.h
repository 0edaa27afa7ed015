#pragma once

// Builders for the tests of the study object and its file: the study with every section of the
// study file filled with valid values, and a blood-pressure section made in code.

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../recognize/recogfile_fixture.h"
#include "../recognize/recognize_fixture.h"
#include "core/bytes.h"
#include "core/datetime.h"
#include "study/research/research.h"
#include "support/scratchfolder.h"
#include "support/studyfilekit.h"
#include "support/writtenbytes.h"

namespace researchtest {

using Bytes = std::vector<std::uint8_t>;

// A scratch folder of the test's own and studies on the built-in profile that live until the
// test ends.
class StudyScratchTest : public ScratchFolderTest
{
protected:
    TResearch& fresh()
    {
        m_studies.push_back(std::make_unique<TResearch>(env.Defaults, env.Settings, nullptr));
        return *m_studies.back();
    }

    recognizetest::Environment env;

private:
    std::vector<std::unique_ptr<TResearch>> m_studies;
};

inline const TDateTime kStart = core::EncodeDateTime(2024, 3, 5, 9, 15, 0, 0);

// A blood-pressure section holding one oscillometric measurement (the auscultatory method not
// performed), taken `minutes` after the study's start day began.
inline Bytes BpSection(TDateTime start, std::int32_t minutes = 600)
{
    return testsupport::OscillometricBpSection(start, { minutes });
}

// Every section filled: patient, journal, study fields, report items, analysis results,
// blood pressure (Kind 0x11) and the P-wave distribution.
inline void Fill(TResearch& s)
{
    testsupport::FillPatientAndDoctor(s);
    s.Journal->Department = "Кардиология";
    s.Journal->AddDrug(TDrugs { "Аспирин", 1, kStart + 0.1 });
    s.Journal->AddLabel(TPatientLabel { "Подъём", 250000 });
    s.Journal->SerialNumber = "A123";
    s.Kind = 0x0011;
    s.StartTime = kStart;
    s.EcgQuality = 1;
    s.PacingType = 5;
    s.SleepStart = kStart + 0.55;
    s.SleepEnd = kStart + 0.9;
    s.Conclusion = "Ритм синусовый.\r\nЧСС 72 уд/мин.";
    s.PartialAnalysis = true;
    s.Lead1Used = true;
    s.Lead2Used = false;
    s.Lead3Used = true;
    s.LeadingLead = 2;
    s.AnalysisTime = kStart + 1.5;
    s.Lead1Quality = 1;
    s.Lead2Quality = 3;
    s.Lead3Quality = 2;
    s.SkipPacing = 1;
    s.SignalFlags = 1;
    s.ConversionChoice = 0x0FFF;
    for (std::size_t i = 0; i < s.Thresholds.size(); ++i)
        s.Thresholds[i] = static_cast<std::uint8_t>(i + 1);
    s.Screening = 1;
    s.ModifiedTime = kStart + 2;
    s.ExportTime = kStart + 3;
    s.CableAttachments = 4;
    s.PacingChannelRate = 4000;
    s.EmiasSession = 0x0123456789ABCDEFLL;
    s.ReservedWord = 0xDEADBEEF;
    s.Report->Ecg.AddItem({ 1500, 10, 250, 2, 1 << 16, "ЭКГ" });
    s.Report->Rhythm.AddItem({ 13, 17, "ритм" });
    recogfiletest::Fill(*s.Results);
    const Bytes bp = BpSection(kStart);
    core::ByteReader in(bp);
    EXPECT_TRUE(s.Pressure->ReadSection(in));
}

inline Bytes StudyFile(TResearch& s, bool keepUndoJournal = false)
{
    return testsupport::WrittenBytes([&](core::ByteWriter& w) { return s.WriteStudyFile(w, keepUndoJournal); });
}

} // namespace researchtest
