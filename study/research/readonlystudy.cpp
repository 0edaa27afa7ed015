/*
 * Loads a saved study in stages: the whole ".rsh" into memory, then the header and leading
 * sections, then whatever the chosen loader still needs. The public loaders differ only in the
 * continuation they hand to the shared load routine, which runs it on the same reader, so sections
 * must be consumed in stored order. A failing step sets LastError itself, and section failures
 * also empty the object. The path kept in m_rsh later gives the names of the companion signal
 * files and the last fallback for the modification time.
 */
#include "study/research/readonlystudy.h"

#include <cmath>
#include <vector>

#include "core/fileio.h"
#include "study/research/rsheader.h"
#include "study/research/studynames.h"
#include "study/research/studyopen.h"

TRshDummy::TRshDummy() = default;

TRshDummy::TRshDummy(const TDefaults& defaults, const TAppSettings& settings)
    : TResearch(defaults, settings, nullptr)
{
}

bool TRshDummy::loadFile(const std::string& fileName, std::vector<std::uint8_t>& bytes)
{
    Clear();
    // Clear does not reset LastFault, so a fault from an earlier load would otherwise remain.
    LastFault = {};
    m_rsh = StudyCompanionPath(fileName, ".rsh");
    if (!core::ReadWholeFile(m_rsh, kMaxStudyFileSize, bytes)) {
        LastError = StudyErrorOpen;
        return false;
    }
    return true;
}

bool TRshDummy::readHead(core::ByteReader& in)
{
    TRsHeader header;
    if (!header.Read(in)) {
        // Nothing has been stored in the object yet, so it is still as Clear left it and needs no
        // second Clear.
        LastError = StudyErrorFormat;
        LastFault = in.fault();
        return false;
    }
    Kind = header.Kind;
    StartTime = header.GetTime();
    if (!Patient->ReadFromFile(in)) {
        sectionFailed(&in);
        return false;
    }
    Patient->StudyDate = StartTime;
    if (!Journal->ReadFromFile(in) || !ReadStudyFields(in)) {
        sectionFailed(&in);
        return false;
    }
    // The reserved block is not kept from the file.
    ReservedBlock.fill(0);
    return true;
}

// Clear keeps LastError, so the code set before it survives for the caller.
void TRshDummy::sectionFailed(const core::ByteReader* in)
{
    LastError = StudyErrorSection;
    Clear();
    LastFault = in != nullptr ? in->fault() : core::ByteFault {};
}

// A value such as 0.75 has no whole days and is replaced, while 45000.5 is kept.
void TRshDummy::completeModifiedTime()
{
    if (std::trunc(ModifiedTime) != 0)
        return;
    ModifiedTime = AnalysisTime;
    if (ModifiedTime != 0)
        return;
    FILETIME written {};
    ModifiedTime = GetFileWriteTime(m_rsh, written) ? FileTimeToDateTime(written) : 0;
}

bool TRshDummy::SkipReportItems(core::ByteReader& in)
{
    TReportItems discarded;
    return discarded.LoadItems(in);
}

template <typename Rest> bool TRshDummy::load(const std::string& fileName, Rest rest)
{
    try {
        std::vector<std::uint8_t> bytes;
        if (!loadFile(fileName, bytes))
            return false;
        core::ByteReader in(bytes);
        return readHead(in) && rest(in);
    } catch (...) {
        // The reader is out of scope here, so the failure is recorded without a byte position.
        sectionFailed();
        return false;
    }
}

bool TRshDummy::readSections(core::ByteReader& in, TRecognize& results, TBpAnalysis& pressure)
{
    // Kind was set from the header by readHead; it decides whether a blood-pressure section is
    // expected at this position.
    if (!SkipReportItems(in) || !results.ReadFromFile(in)
        || ((Kind & StudyKindBp) != 0 && !pressure.ReadSection(in, {})) || !SkipDwords(in, ReservedSectionWords)) {
        sectionFailed(&in);
        return false;
    }
    return true;
}

bool TRshDummy::LoadHeader(const std::string& fileName)
{
    return load(fileName, [this](core::ByteReader&) {
        // Success must be written explicitly, because Clear would leave the code of an earlier
        // failed load in place.
        LastError = StudyOk;
        completeModifiedTime();
        return true;
    });
}

void TRshDummy::LoadBp(const std::string& fileName, TBpAnalysis& pressure)
{
    load(fileName, [&](core::ByteReader& in) {
        if (!readSections(in, *Results, pressure))
            return false;
        LastError = StudyOk;
        if ((Kind & StudyKindBp) != 0)
            pressure.SetSignalFile(StudyCompanionPath(m_rsh, ".ad"));
        completeModifiedTime();
        return true;
    });
}

void TRshDummy::LoadEcg(const std::string& fileName, TRecognize& results, TEcgSource& signal)
{
    load(fileName, [&](core::ByteReader& in) {
        if (!readSections(in, results, *Pressure))
            return false;
        LastError = StudyOk;
        if ((Kind & StudyKindEcg) != 0) {
            signal.Open(StudyCompanionPath(m_rsh, ".ecg"));
            // The signal store's conversion-hook failures count as an unusable signal (-2), so
            // a study without its signal never reads as loaded.
            LastError = SignalOpenError(signal.Status);
            if (LastError != StudyOk) {
                // The signal's error code outlives this Clear, and the caller's results and signal
                // objects are not touched by it.
                Clear();
                return false;
            }
            SYSTEMTIME start;
            const bool valid = core::DateTimeToSystemTime(StartTime, start);
            signal.SetStartTime(valid ? &start : nullptr);
            // Beats outside the signal go first, so that ST and QT are computed only for beats
            // that have samples.
            results.TrimToSignal();
            results.AnalyzeSt();
            results.AnalyzeQt();
        }
        completeModifiedTime();
        return true;
    });
}
