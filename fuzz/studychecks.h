#pragma once

// What the targets of the study's own files share: a sound signal file and a sound study made by
// the project's writers, and the checks of what the study's readers promise the pages, reports
// and windows that use their result (a cleared study after a failure; ranges, orders and counts
// after a success).

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "abpm/bpanalysis.h"
#include "fuzz/fuzztarget.h"
#include "core/bytes.h"
#include "core/codepage.h"
#include "core/datetime.h"
#include "study/recordingjournal/journal.h"
#include "study/patient/patient.h"
#include "study/recognize/recognize.h"
#include "study/research/research.h"
#include "study/signal/ecgcreator.h"
#include "tests/support/studyfilekit.h"
#include "tests/support/synthetic_ecg.h"

namespace fuzz {

// Eight seconds of three leads at 12 bits: beats enough for an ST and a QT quantum and room for the
// aligned view. A study file can put no more beats into the signal than it has samples, and the
// opening measures ST and QT over every beat: in the instrumented fuzzing build that takes a
// quarter of a millisecond a beat, so a longer signal would time the analysis, not try the reader.
inline constexpr std::int64_t kSoundFrames = 250 * 8;
inline const TDateTime kSoundStart = core::EncodeDateTime(2024, 3, 5, 9, 15, 0, 0);

inline testsupport::SyntheticEcg SoundEcg()
{
    testsupport::SyntheticOptions o;
    o.Frames = kSoundFrames;
    o.Leads = 3;
    o.AdcBits = 12;
    o.PvcEvery = 5;
    return testsupport::MakeSyntheticEcg(o);
}

// The sound signal file, written by the signal-file writer as a.ecg in the scratch subfolder
// `subfolder`; its path.
inline std::string SoundRecordingIn(const std::string& subfolder)
{
    const std::string path = ScratchSubfolder(subfolder) + "/a.ecg";
    testsupport::WriteSyntheticRecording(path, SoundEcg());
    return path;
}

// A blood-pressure section of two oscillometric measurements, as the blood-pressure part reads it.
inline std::vector<std::uint8_t> SoundBpSection(TDateTime start)
{
    return testsupport::OscillometricBpSection(start, { 600, 630 });
}

// Every section of the study filled. With a signal file its true beats become the beat list and
// the ST and QT results are measured; `kind` decides whether the study has blood pressure.
inline void FillSoundStudy(TResearch& s, const std::string& ecgPath, std::uint32_t kind)
{
    testsupport::FillPatientAndDoctor(s);
    s.Journal->AddDrug(TDrugs { "Аспирин", 1, kSoundStart + 0.01 });
    s.Journal->AddActivity(TActivity { "Прогулка", kSoundStart + 0.002, kSoundStart + 0.004, 1 });
    s.Journal->AddSymptom(TSymptom { "Боль", 2, kSoundStart + 0.003, 1 });
    s.Journal->AddInterval(TInterval { 0.5, 0.6, 20 });
    s.Journal->AddLabel(TPatientLabel { "Подъём", 2500 });
    s.Journal->SerialNumber = "A123";
    s.Kind = kind;
    s.StartTime = kSoundStart;
    s.EcgQuality = 1;
    s.PacingType = 5;
    s.SleepStart = kSoundStart + 0.55;
    s.SleepEnd = kSoundStart + 0.9;
    s.Conclusion = "Ритм синусовый.\r\nЧСС 72 уд/мин.";
    s.Lead1Quality = 1;
    s.Lead2Quality = 3;
    s.SignalFlags = 0;
    s.Screening = 0;
    s.ModifiedTime = kSoundStart + 2;
    s.Report->Ecg.AddItem({ 1500, 10, 250, 2, 1 << 16, "ЭКГ" });
    s.Report->Rhythm.AddItem({ 13, 17, "ритм" });
    if (!ecgPath.empty()) {
        s.Signal->Open(ecgPath);
        s.Loaded = true;
        s.SetStartTime(kSoundStart);
        s.SetLead1Used(true);
        s.SetLead2Used(true);
        s.SetLead3Used(true);
        TRecognize& r = *s.Results;
        for (const testsupport::SyntheticBeat& b : SoundEcg().Beats) {
            TComplex beat {};
            beat.Position = static_cast<std::int32_t>(b.Position);
            beat.Class = b.Class;
            beat.POffset = b.Class == 'N' ? -40 : 0;
            beat.QrsOnset = b.Class == 'N' ? -10 : -20;
            beat.QrsEnd = b.Class == 'N' ? 12 : 22;
            beat.TEnd = 90;
            r.AppendComplex(beat);
        }
        r.RecalcRR();
        r.TrimToSignal();
        r.BuildClusters();
        r.Journal.Stored.push_back({ 3, TViolate { 1200, 1800, 256 } });
        r.Violates.Corrections.push_back(TViolate { 2000, 3500, 7 });
        r.Episodes.Items.push_back(TEpisode { 1500, 256, "Экстрасистола", 1 });
        r.AnalyzeSt();
        r.AnalyzeQt();
    }
    if ((kind & StudyKindBp) != 0) {
        const std::vector<std::uint8_t> bp = SoundBpSection(kSoundStart);
        core::ByteReader in(bp);
        s.Pressure->ReadSection(in);
    }
}

inline Bytes StudyFileBytes(TResearch& s)
{
    Bytes out;
    core::ByteWriter w(out);
    s.WriteStudyFile(w, true);
    return out;
}

// The invariants the patient's setters keep, which every window and file name relies on.
inline void CheckPatient(const TPatient& p)
{
    FUZZ_CHECK(p.Sex >= 0 && p.Sex <= TPatient::MaxSex);
    FUZZ_CHECK(p.Height >= 0 && p.Height <= TPatient::MaxHeight);
    FUZZ_CHECK(p.Weight >= 0 && p.Weight <= TPatient::MaxWeight);
    FUZZ_CHECK(p.Name.empty() || TPatient::IsValidName(p.Name));
    FUZZ_CHECK(core::Utf8ToCodePoints(p.Note).size() <= TPatient::MaxNoteLength);
}

// The journal's lists come out sorted, as the Add operations leave them (a NaN time, which only a
// damaged file holds, last), and every label can be written again.
inline bool TimeBefore(double a, double b)
{
    return !std::isnan(a) && (std::isnan(b) || a < b);
}

inline void CheckJournal(const TJournal& j)
{
    FUZZ_CHECK(std::is_sorted(
        j.Drugs.begin(), j.Drugs.end(), [](const TDrugs& a, const TDrugs& b) { return TimeBefore(a.Time, b.Time); }));
    FUZZ_CHECK(std::is_sorted(j.Activities.begin(), j.Activities.end(),
        [](const TActivity& a, const TActivity& b) { return TimeBefore(a.Begin, b.Begin); }));
    FUZZ_CHECK(std::is_sorted(j.Symptoms.begin(), j.Symptoms.end(),
        [](const TSymptom& a, const TSymptom& b) { return TimeBefore(a.Time, b.Time); }));
    FUZZ_CHECK(std::is_sorted(j.Labels.begin(), j.Labels.end(),
        [](const TPatientLabel& a, const TPatientLabel& b) { return a.Position < b.Position; }));
    for (const TPatientLabel& label : j.Labels)
        FUZZ_CHECK(core::Utf8ToCp1251(label.Text).size() <= TJournal::MaxLabelTextSize);
}

// The study's own fields as the opener corrects them.
inline void CheckStudyFields(const TResearch& s)
{
    FUZZ_CHECK(s.PacingType >= -1 && s.PacingType <= TResearch::MaxPacingType);
    for (const std::int32_t quality : { s.Lead1Quality, s.Lead2Quality, s.Lead3Quality })
        FUZZ_CHECK(quality >= 0 && quality <= 3);
    FUZZ_CHECK(std::all_of(s.ReservedBlock.begin(), s.ReservedBlock.end(), [](std::uint8_t b) { return b == 0; }));
    FUZZ_CHECK(IsStudyUuid(s.StudyUuid)); // stored, or derived for a file that holds none
}

// The study as Clear leaves it: nothing of a file read in part survives a failure.
inline void CheckClearedStudy(const TResearch& s)
{
    FUZZ_CHECK(!s.Loaded);
    FUZZ_CHECK(s.FileName.empty());
    FUZZ_CHECK(s.Kind == 0);
    FUZZ_CHECK(s.Signal->MapBase == nullptr && s.Signal->SampleCount == 0);
    FUZZ_CHECK(s.Patient->Name.empty() && s.Journal->Labels.empty() && s.Journal->Drugs.empty());
    FUZZ_CHECK(s.Conclusion.empty());
    FUZZ_CHECK(s.Results->Complexes.Empty() && s.Results->StQuants.Empty() && s.Results->Episodes.Items.empty());
    FUZZ_CHECK(s.Results->Journal.Stored.empty());
    FUZZ_CHECK(s.Pressure->Count() == 0);
}

// The beat list in strictly ascending position order, the extents of neighbours apart and, when
// the signal is given (its sample count, -1 for none), inside it; every beat placed in the beat
// classes at the indexes it carries.
inline void CheckResults(const TRecognize& r, std::int64_t signalLength)
{
    const TComplexList& beats = r.Complexes;
    FUZZ_CHECK(beats.Sorted());
    for (std::int32_t i = 1; i < beats.Count(); ++i) {
        FUZZ_CHECK(beats[i - 1]->Position < beats[i]->Position);
        FUZZ_CHECK(formats::ComplexEnd(*beats[i - 1]) < formats::ComplexStart(*beats[i]));
    }
    if (signalLength >= 0 && !beats.Empty()) {
        FUZZ_CHECK(formats::ComplexStart(*beats.First()) >= 0);
        FUZZ_CHECK(formats::ComplexEnd(*beats.Last()) < signalLength);
    }
    std::int64_t grouped = 0;
    for (std::int32_t c = 0; c < ComplexClassCount; ++c) {
        const TClusters::TClassList& clusters = r.Clusters.Classes[static_cast<std::size_t>(c)];
        for (std::size_t k = 0; k < clusters.size(); ++k) {
            const std::vector<std::unique_ptr<TUnionParams>>& families = clusters[k]->Families;
            for (std::size_t f = 0; f < families.size(); ++f)
                for (const TComplex* beat : families[f]->Complexes) {
                    FUZZ_CHECK(TClusters::ClassIndex(beat->Class) == c);
                    FUZZ_CHECK(beat->Cluster == static_cast<std::int32_t>(k));
                    FUZZ_CHECK(beat->Family == static_cast<std::int32_t>(f));
                    ++grouped;
                }
        }
    }
    FUZZ_CHECK(grouped == beats.Count());
}

} // namespace fuzz
