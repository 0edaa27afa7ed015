#include "study/research/fragmentstudy.h"

#include <cerrno>
#include <vector>

#include "foundation/fileutils.h"
#include "foundation/progress.h"
#include "core/format.h"
#include "core/termsignal.h"
#include "study/research/ecgcut.h"
#include "study/research/research.h"
#include "study/research/rsheader.h"
#include "study/research/studyfileops.h"
#include "study/research/studynames.h"
#include "study/research/studysave.h"

namespace {

// The study file of the stretch; false when a section could not be written.
bool BuildFragmentFile(
    TResearch& study, std::int32_t from, std::int32_t to, TDateTime start, std::vector<std::uint8_t>& bytes)
{
    core::ByteWriter out(bytes);
    TRsHeader header;
    header.SetName(study.Patient->GetShortName());
    header.SetTime(start);
    header.Length = to - from + 1;
    header.Kind = study.Kind;
    header.HasBeats = study.Results->Complexes.Empty() ? 0 : 1;
    header.Screening = static_cast<std::uint32_t>(study.Screening);
    header.Flags = study.PacingType != 0 ? 1 : 0;
    bool ok = header.Write(out);
    ok = ok && study.Patient->WriteToFile(out);
    ok = ok && study.Journal->WriteFragmentToFile(out, from, to, study.TimeBase());
    ok = ok && study.WriteStudyFields(out);
    const TRecognize& results = *study.Results;
    ok = ok && study.Report->SaveItemsInRange(out, from, to, [&results](std::int32_t sample) {
        return results.FindComplexSlot(sample);
    });
    ok = ok && study.Results->WriteFragmentToFile(out, from, to);
    if (ok && (study.Kind & StudyKindBp) != 0)
        ok = study.Pressure->WriteSectionRange(out, from, to);
    if (!ok)
        return false;
    WriteZeroDwords(out, TResearch::ReservedSectionWords);
    study.Results->WritePWaveSection(out);
    return true;
}

// The file of `base` with `extension` as it lies on disk; empty when there is none.
std::string existingCompanion(const std::string& base, std::string_view extension)
{
    return FindStudyCompanion(base, extension);
}

// Cuts `source` to the stretch and stages the cut for `target` with its prefix rebuilt. The cut
// reads the file the study opened under that name only (OpenedIdentity). The cut's own result, or
// the set's reason when the staging or the prefix failed, with `fault` naming the file at fault
// (nothing staged then).
TCutResult StageCut(const TResearch& study, TStudyFileSet& set, const std::string& source, const std::string& target,
    std::int32_t from, std::int32_t to, PrefixSignalValues values, const PrefixSettings& prefix, TWriteFault& fault)
{
    TStudyFileOps& files = set.Files();
    // The cut is made beside the target under a name of its own, then staged like every other
    // file of the new study (a copy: the set owns its staging names) from the very file the cut
    // made. It is made in the set's folder, never in another put at its name.
    const std::string cut = TStudyFileSet::StagingName(target) + ".cut";
    const int folder = set.HeldFolder(target);
    if (folder < 0) {
        fault = set.Fault();
        return TCutResult { fault.Error != 0 ? fault.Error : FileErrorUnknown, false };
    }
    TFileIdentity made;
    if (const TCutResult result = CutEcgFragment(source, cut, from, to, study.TimeBase(), nullptr, FileOperationSave,
            OpenedIdentity(study, source), &made, folder);
        !result) {
        fault = { result.AtSource ? source : target, result.Error };
        fault.Read = result.AtSource;
        return result;
    }
    const bool staged = set.StageCopy(cut, target, nullptr, FileOperationSave, {}, -1, made);
    files.Remove(cut);
    // A cut whose prefix still names the whole recording is not kept.
    const formats::TStudyFilePrefix head = BuildStudyPrefix(study, &values, prefix);
    if (!staged || !set.WriteStagedHead(target, head.Bytes())) {
        fault = set.Fault();
        set.Unstage(target);
        return TCutResult { fault.Error != 0 ? fault.Error : FileErrorUnknown, false };
    }
    return {};
}

} // namespace

void SaveFragmentAsStudy(
    TResearch& study, const std::string& name, std::int32_t from, std::int32_t to, const TStudySaveEnv& env)
{
    const core::FinishBeforeEnding finishing;
    const TTimeBase timeBase = study.TimeBase();
    const TDateTime start = SampleToDateTime(timeBase, from);
    study.LastError = StudyErrorCreate;
    study.LastWriteFault = {};
    // The data folder is made as the save makes it: a first split or fragment may come before any
    // study was saved.
    if (!EnsureDataFolder(env.DataPath)) {
        study.LastWriteFault = { env.DataPath, errno };
        return;
    }
    const std::string rsh = FragmentStudyFile(name, env);
    const std::string base = ChangeFileExt(rsh, "");

    study.ModifiedTime = core::Now();
    std::vector<std::uint8_t> bytes;
    if (!BuildFragmentFile(study, from, to, start, bytes)) {
        study.LastError = StudyErrorSection;
        return;
    }

    TStudyFileOps& files = env.Files != nullptr ? *env.Files : SystemStudyFileOps();
    TStudyFileSet set(files, env.BackupCopy);
    std::int32_t copyError = StudyOk;
    TWriteFault copyFault;
    if ((study.Kind & StudyKindEcg) != 0) {
        const TEcgSource& signal = *study.Signal;
        const std::string source = signal.TempFlags != 0 ? signal.SourceFileName : signal.FileName;
        PrefixSignalValues values = SignalPrefixValues(signal, source, files);
        values.Start = start;
        values.StartGiven = true;
        TWriteFault cutFault;
        const auto failed = [&] {
            study.LastError = FailureCode(cutFault, StudyErrorSection);
            study.LastWriteFault = cutFault;
        };
        if (const TCutResult cut = StageCut(study, set, source, base + ".ecg", from, to, values, env.Prefix, cutFault);
            !cut) {
            failed();
            return;
        }
        // A companion that is there arrives cut to the stretch, or the new study is not saved; one
        // that holds nothing of the stretch (it ends before it) has nothing to give.
        for (const std::string_view extension : { ".acc", ".reo", ".rsp" }) {
            const std::string companion = existingCompanion(source, extension);
            if (companion.empty())
                continue;
            PrefixSignalValues own;
            ReadPrefixValues(companion, own, files);
            own.Start = start;
            own.StartGiven = true;
            const TCutResult cut
                = StageCut(study, set, companion, base + std::string(extension), from, to, own, env.Prefix, cutFault);
            if (!cut && !(cut.AtSource && cut.Error == FileErrorNoFrames)) {
                failed();
                return;
            }
        }
        const std::string oxi = existingCompanion(source, ".oxi");
        if (!oxi.empty()
            && !set.StageCopy(oxi, base + ".oxi", nullptr, FileOperationSave, {}, -1, OpenedIdentity(study, oxi))) {
            copyError = StudyErrorSection;
            copyFault = set.Fault();
        }
    }
    if ((study.Kind & StudyKindBp) != 0 && !study.Pressure->SignalFileName().empty()) {
        const std::string source = study.Pressure->SignalFileName();
        const std::string target = base + ".ad";
        PrefixSignalValues values;
        ReadPrefixValues(source, values, files);
        bool copied = set.StageCopy(source, target, nullptr, FileOperationSave, {}, -1, OpenedIdentity(study, source));
        if (copied) {
            files.ClearReadOnly(set.Staged(target));
            const formats::TStudyFilePrefix head = BuildStudyPrefix(study, &values, env.Prefix);
            copied = set.WriteStagedHead(target, head.Bytes());
        }
        if (!copied) {
            copyError = StudyErrorSection;
            copyFault = set.Fault();
            set.Unstage(target);
        }
    }
    // Another file under a name the study reads from is no part of this study: nothing is saved.
    if (copyFault.Error == FileErrorReplaced) {
        study.LastError = StudyErrorReplaced;
        study.LastWriteFault = copyFault;
        return;
    }
    if (!set.StageBytes(rsh, bytes) || !set.Commit(rsh)) {
        study.LastError = FailureCode(set.Fault(), StudyErrorCreate);
        study.LastWriteFault = set.Fault();
        return;
    }
    study.LastError = copyError;
    study.LastWriteFault = copyFault;
}

std::string FragmentStudyFile(const std::string& name, const TStudySaveEnv& env)
{
    return env.DataPath + ChangeFileExt(name, ".rsh");
}

std::string FragmentStudyName(const TResearch& study, std::int32_t from, std::int32_t to)
{
    const TTimeBase timeBase = study.TimeBase();
    return MakeStudyName(*study.Patient, study.StartTime)
        + core::CFormat("-{%s-%s}", core::FormatDateTime("hhnn", SampleToDateTime(timeBase, from)).c_str(),
            core::FormatDateTime("hhnn", SampleToDateTime(timeBase, to)).c_str());
}

void SaveFragment(TResearch& study, std::int32_t from, std::int32_t to, const TStudySaveEnv& env)
{
    SaveFragmentAsStudy(study, FragmentStudyName(study, from, to), from, to, env);
}

std::vector<TSplitPart> SplitStudyParts(const TResearch& study)
{
    std::vector<TSplitPart> parts;
    if (!study.Loaded)
        return parts;
    const TTimeBase timeBase = study.TimeBase();
    int part = 1;
    for (const auto& [first, last] : SplitParts(GetRecordedLength(&timeBase)))
        parts.push_back({ MakeStudyName(*study.Patient, study.StartTime, SampleToDateTime(timeBase, first)) + "-"
                + std::to_string(part++),
            first, last });
    return parts;
}

std::int32_t SplitIntoStudies(TResearch& study, const TStudySaveEnv& env)
{
    study.LastError = StudyOk;
    if (!study.Loaded)
        return 0;
    // The end of the session waits for the split: only the user stops it.
    const core::FinishBeforeEnding finishing;
    const TTimeBase timeBase = study.TimeBase();
    const std::int64_t length = GetRecordedLength(&timeBase);
    IProgress* const progress = study.Progress();
    const auto report
        = [&](std::int64_t done) { return progress != nullptr && progress->Report(FileOperationSave, done, length); };
    report(0);
    const std::vector<TSplitPart> parts = SplitStudyParts(study);
    std::int32_t saved = 0;
    for (const TSplitPart& part : parts) {
        SaveFragmentAsStudy(study, part.Name, part.First, part.Last, env);
        if (study.LastError != StudyOk)
            return saved;
        ++saved;
        if (report(static_cast<std::int64_t>(part.Last) + 1) && saved < static_cast<std::int32_t>(parts.size())) {
            study.LastError = StudyCancelled;
            return saved;
        }
    }
    return saved;
}

std::vector<std::pair<std::int32_t, std::int32_t>> SplitParts(std::int64_t length)
{
    std::vector<std::pair<std::int32_t, std::int32_t>> parts;
    for (std::int64_t start = 0; start < length;) {
        std::int64_t last = start + SplitPartLength - 1;
        if (last >= length)
            last = length - 1;
        if (length - last <= SplitJoinLimit)
            last = length - 1;
        parts.emplace_back(static_cast<std::int32_t>(start), static_cast<std::int32_t>(last));
        start = last + 1;
    }
    return parts;
}
