#pragma once

// What the import targets share: the study an import is brought into (made once per process, as
// the program keeps one), the check of what an import left in it, and the clearing after each
// input that takes the import's temporary files with it, so that no input leaves anything on the
// disk for the next one.

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <system_error>
#include <vector>

#include <dlfcn.h>

#include "formats/complex.h"
#include "foundation/appsettings.h"
#include "foundation/loaders/dllwrapper.h"
#include "foundation/fileutils.h"
#include "foundation/profile.h"
#include "foundation/progress.h"
#include "fuzz/fuzztarget.h"
#include "core/tempfolder.h"
#include "study/import/importhub.h"
#include "study/recordingjournal/journal.h"
#include "study/recognize/recognize.h"
#include "study/research/research.h"
#include "study/signal/ecgsource.h"
#include "tests/support/reportrecorder.h"

namespace fuzzimport {

inline constexpr std::int32_t ProgressImport = FileOperationImport; // the import command's code

// A progress window that never cancels and checks what it is told: the import's code (the
// unpacking of an archive's, the analysis steps' of the imported beats) and a share that stays
// inside its whole.
class CheckedProgress : public testsupport::QuietProgress
{
public:
    bool Report(std::int32_t step, std::int64_t done, std::int64_t total) override
    {
        FUZZ_CHECK(step == ProgressImport || step == FileOperationUnpack
            || (step >= AnalysisStepPreliminary && step <= AnalysisStepConversion));
        FUZZ_CHECK(total > 0 && done >= 0 && done <= total);
        return false;
    }
};

// The run-time libraries the imports load and free again (the WFDB library, the zip library, the
// P-wave library) stay in the process from the first use on: a fuzzing engine keeps counters inside
// an instrumented library and cannot have it unloaded under it.
inline void KeepImportLibrariesLoaded()
{
    for (const char* name : { "wfdb.dll", "Packora.dll", "Pwavix.dll" }) {
        const std::string path = TDllWrapper::LibraryPath(name);
        if (!path.empty())
            ::dlopen(path.c_str(), RTLD_NOW | RTLD_NODELETE);
    }
}

// The study of the process, with the built-in profile, the default settings and a progress window.
inline TResearch& Study()
{
    static TDefaults defaults = [] {
        TDefaults d;
        InitBuiltInProfile(d);
        return d;
    }();
    static TAppSettings settings;
    static CheckedProgress progress;
    static TResearch* study = [] {
        KeepImportLibrariesLoaded();
        auto* s = new TResearch(defaults, settings, nullptr);
        s->SetProgress(&progress);
        return s;
    }();
    return *study;
}

// Writes the input as `name` of the scratch folder and imports it into the process's study.
inline TResearch& ImportInput(const std::string& name, fuzz::Input input)
{
    TResearch& study = Study();
    OpenFile(study, fuzz::ScratchFile(name, input), ProgressImport);
    return study;
}

// The study after an import into a cleared study: either the failure with one of `failures` and
// nothing of the import kept, or a study that holds a readable signal with its beats and labels
// inside it, in order (or, where `bloodPressureOnly` allows it, a study of blood-pressure data
// alone, without a signal).
inline void CheckImport(
    const TResearch& study, std::initializer_list<std::int32_t> failures, bool bloodPressureOnly = false)
{
    const TEcgSource& signal = *study.Signal;
    if (study.LastError != StudyOk) {
        FUZZ_CHECK(std::find(failures.begin(), failures.end(), study.LastError) != failures.end());
        FUZZ_CHECK(!study.Loaded);
        FUZZ_CHECK(signal.SampleCount == 0 && signal.Data == nullptr);
        FUZZ_CHECK(study.Results->Complexes.Count() == 0);
        FUZZ_CHECK(study.Journal->Labels.empty());
        return;
    }
    FUZZ_CHECK(study.Loaded);
    if (bloodPressureOnly && (study.Kind & StudyKindEcg) == 0) {
        FUZZ_CHECK((study.Kind & StudyKindBp) != 0);
        FUZZ_CHECK(signal.SampleCount == 0 && study.Results->Complexes.Count() == 0);
        return;
    }
    FUZZ_CHECK((study.Kind & StudyKindEcg) != 0);
    FUZZ_CHECK(signal.Channels >= 1 && signal.AuxChannels >= 0 && signal.AuxChannels < signal.Channels);
    FUZZ_CHECK(signal.SampleCount > 0 && signal.Data != nullptr);
    FUZZ_CHECK(signal.AdcBits >= 8 && signal.AdcBits <= 16);
    // The first and the last sample of the mapping are there to be read.
    volatile std::int16_t edge = signal.Data[0];
    edge = signal.Data[signal.SampleCount * signal.Channels - 1];
    (void)edge;
    FUZZ_CHECK(std::filesystem::exists(signal.FileName));

    // Beats in order, inside the signal, the extents of neighbours apart (as the pages draw them).
    const TComplex* before = nullptr;
    for (const TComplex* beat : study.Results->Complexes.View()) {
        FUZZ_CHECK(beat->Position >= 0 && beat->Position < signal.SampleCount);
        if (before != nullptr) {
            FUZZ_CHECK(beat->Position >= before->Position);
            FUZZ_CHECK(formats::ComplexEnd(*before) < formats::ComplexStart(*beat));
        }
        before = beat;
    }
    std::int64_t previous = -1;
    for (const TPatientLabel& label : study.Journal->Labels) {
        FUZZ_CHECK(label.Position >= 0 && label.Position < signal.SampleCount);
        FUZZ_CHECK(label.Position >= previous);
        previous = label.Position;
    }
}

// Clears the study, which deletes the temporary signal of an import; then nothing of the import
// may be left in the private temporary folder but the folder a zip archive was extracted into
// (the program deletes that at its exit).
inline void EndImport(TResearch& study)
{
    study.Clear();
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(core::ProcessTempFolder().Path(), error))
        FUZZ_CHECK(entry.is_directory() && entry.path().filename().string().rfind("zip-", 0) == 0);
}

// Two leads of a small ECG-like signal in WFDB format 212: `frames` frames, a beat every `rate`.
inline fuzz::Bytes Format212Signal(int frames, int rate)
{
    fuzz::Bytes bytes;
    for (int f = 0; f < frames; ++f) {
        const int peak = f % rate < 8 ? 600 : 0;
        const int a = (f % 90) * 4 - 180 + peak;
        const int b = 100 - (f % 120) * 2 - peak / 2;
        bytes.push_back(static_cast<std::uint8_t>(a & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(((a >> 8) & 0x0F) | (((b >> 8) & 0x0F) << 4)));
        bytes.push_back(static_cast<std::uint8_t>(b & 0xFF));
    }
    return bytes;
}

} // namespace fuzzimport
