// The study file ".rsh": opened as the main window opens a saved study (its ".ecg" beside it is
// sound and the same for every input), its header read as the study list reads it, and read again
// by the read-only study of the comparison and of the list's tooltip. All of them read the same
// sections, so they must agree on whether the file is whole.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "foundation/checksum.h"
#include "foundation/fileutils.h"
#include "fuzz/fuzztarget.h"
#include "fuzz/studychecks.h"
#include "core/bytes.h"
#include "core/datetime.h"
#include "study/research/readonlystudy.h"
#include "study/research/research.h"
#include "study/research/rsheader.h"
#include "study/research/studyopen.h"
#include "study/signal/ecgsource.h"

namespace {

const std::string& studyBase()
{
    static const std::string base = ChangeFileExt(fuzz::SoundRecordingIn("rsh"), "");
    return base;
}

// One study object for the whole run, as the program keeps one.
TResearch& openStudy()
{
    static TResearch study;
    return study;
}

// No set-up file: an empty set-up reference resolves to the built-in header.
std::string noSetups()
{
    return fuzz::ScratchFolder() + "/rsh/none.pfm";
}

constexpr std::int32_t kComparedBeats = 500;

std::vector<std::int32_t> positions(const TComplexList& beats)
{
    std::vector<std::int32_t> out;
    for (const TComplex* beat : beats.View())
        out.push_back(beat->Position);
    return out;
}

} // namespace

HOLTER_FUZZ_TARGET(rsh)
{
    const std::string base = studyBase();
    const std::string rsh = fuzz::ScratchFile("rsh/a.rsh", input);
    TResearch& study = openStudy();
    study.Clear();

    bool needsSave = false;
    LoadFromFile(study, rsh, &needsSave, noSetups());
    TRsHeader header;
    const bool headerRead = header.LoadFromFile(rsh);
    FUZZ_CHECK(headerRead == (study.LastError != StudyErrorFormat));
    if (headerRead) {
        // What the study list shows of every study it finds.
        (void)header.GetName();
        (void)header.GetChannelsText();
        (void)header.GetTime();
        FUZZ_CHECK(header.Version >= TRsHeader::CurrentVersion
            || (header.Flags == 0 && header.Screening == 0 && header.Length == 0));
    }

    // The signal beside the study is sound, so only the study file can fail the open.
    FUZZ_CHECK(
        study.LastError == StudyOk || study.LastError == StudyErrorFormat || study.LastError == StudyErrorSection);
    if (study.LastError != StudyOk) {
        fuzz::CheckClearedStudy(study);
    } else {
        FUZZ_CHECK(study.FileName == base);
        FUZZ_CHECK(needsSave || header.Version >= TRsHeader::CurrentVersion);
        FUZZ_CHECK(study.Kind == header.Kind);
        const bool ecg = (study.Kind & StudyKindEcg) != 0;
        FUZZ_CHECK(study.Loaded == (ecg || (study.Kind & StudyKindBp) != 0));
        FUZZ_CHECK(ecg == (study.Signal->Data != nullptr));
        fuzz::CheckStudyFields(study);
        fuzz::CheckPatient(*study.Patient);
        fuzz::CheckJournal(*study.Journal);
        fuzz::CheckResults(*study.Results, ecg ? study.Signal->SampleCount : -1);
        if (ecg) {
            // Opening measures what the file did not hold: the results are current.
            const TRecognize& results = *study.Results;
            FUZZ_CHECK(!results.StQuantsDirty && !results.StEpisodesDirty && !results.QtDirty);
            FUZZ_CHECK(results.StQuants.Count() == results.Complexes.Count() / 8);
            FUZZ_CHECK(results.QtQuants.Count() == std::max(results.Complexes.Count() - 1, 0) / 8);
        }
    }

    // The list's tooltip: the head of the file alone.
    TRshDummy head;
    const bool headRead = head.LoadHeader(rsh);
    FUZZ_CHECK(headRead == (head.LastError == StudyOk));
    FUZZ_CHECK(head.LastError == StudyOk || head.LastError == StudyErrorFormat || head.LastError == StudyErrorSection);
    FUZZ_CHECK(headRead == headerRead || (headerRead && study.LastError == StudyErrorSection));
    if (study.LastError == StudyOk)
        FUZZ_CHECK(headRead);
    if (headRead) {
        fuzz::CheckPatient(*head.Patient);
        fuzz::CheckJournal(*head.Journal);
        fuzz::CheckStudyFields(head);
    } else {
        fuzz::CheckClearedStudy(head);
    }

    // The comparison: the same sections into results and a signal of its own. It measures ST and
    // QT once more, which for a study crammed with beats would only double the analysis's time.
    if (study.LastError != StudyOk || study.Results->Complexes.Count() <= kComparedBeats) {
        TEcgSource signal;
        TRecognize results(&signal);
        TRshDummy compared;
        compared.LoadEcg(rsh, results, signal);
        FUZZ_CHECK(compared.LastError == study.LastError);
        if (compared.LastError == StudyOk) {
            FUZZ_CHECK(positions(results.Complexes) == positions(study.Results->Complexes));
            fuzz::CheckResults(results, (compared.Kind & StudyKindEcg) != 0 ? signal.SampleCount : -1);
        } else {
            fuzz::CheckClearedStudy(compared);
        }
    }
    study.Clear();
}

HOLTER_FUZZ_SEEDS(rsh)
{
    const std::string base = studyBase();
    std::vector<fuzz::Bytes> seeds;
    // An ECG study with blood pressure, every section filled, its ST and QT current.
    {
        TResearch study;
        fuzz::FillSoundStudy(study, base + ".ecg", 0x0011);
        seeds.push_back(fuzz::StudyFileBytes(study));
    }
    // An ECG study without beats, of the older version (the study list shows no length).
    {
        TResearch study;
        study.Kind = StudyKindChest;
        study.StartTime = fuzz::kSoundStart;
        study.Patient->SetName("Смирнова Анна");
        fuzz::Bytes bytes = fuzz::StudyFileBytes(study);
        bytes[23] = 2;
        const std::uint32_t checksum = Checksum32(bytes.data(), static_cast<int>(TRsHeader::ChecksummedSize));
        for (int i = 0; i < 4; ++i)
            bytes[TRsHeader::ChecksummedSize + i] = static_cast<std::uint8_t>(checksum >> (8 * i));
        seeds.push_back(std::move(bytes));
    }
    // A blood-pressure study: no signal, the measurements in the study file.
    {
        TResearch study;
        fuzz::FillSoundStudy(study, {}, 0x0010);
        seeds.push_back(fuzz::StudyFileBytes(study));
    }
    return seeds;
}
