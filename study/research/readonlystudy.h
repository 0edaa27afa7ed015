#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "study/research/research.h"

// A second study object that reads saved studies without touching the open one: the study list's
// tooltip reads the header part of a study, the study comparison reads a study's blood-pressure
// results, beats and signal into analysis objects of its own.
//
// It is a TResearch (the same fields, members and Clear) that never holds temporary signal files;
// its report items and callbacks are never used. Each loader starts from Clear, replaces the
// extension of the given name by ".rsh" (found under another letter case too), reads the file
// whole and its sections in their stored order through the study's own section readers:
// header, patient (the patient's study date = StartTime), journal, study fields (PacingType
// outside 0..22 -> -1, lead qualities outside 0..3 -> 0), then for LoadBp and LoadEcg the report
// items (passed over), the analysis results, the blood-pressure section when Kind has any of 0xF0,
// and the ten reserved words. The P-wave section is not read.
//
// LastError after a load: 0 loaded; -3 the ".rsh" cannot be read; -2 its header is short or
// damaged, or the signal has no usable samples, an unsupported layout, or was refused by the
// signal store's conversion hook; -4 a section is short or damaged, or the ".ecg" is missing or
// cannot be opened; -1 the ".ecg" cannot be mapped. After a failure past the header the object is
// cleared; targets the caller passed may hold what was read before the failure. After a success
// a ModifiedTime without a whole-day part takes AnalysisTime, and when that is 0 too the time of
// the ".rsh" file's last write (0 when it cannot be had).
//
// User-interface thread only.
class TRshDummy : public TResearch
{
public:
    TRshDummy(); // with the program's profile and settings
    TRshDummy(const TDefaults& defaults, const TAppSettings& settings);

    // Header, patient, journal and study fields. True when LastError is 0.
    bool LoadHeader(const std::string& fileName);
    // As LoadHeader, then the analysis results into this object's Results and, for a
    // blood-pressure study, the blood-pressure section into `pressure` (not cleared first), whose
    // signal file becomes the ".ad" of the study's name.
    void LoadBp(const std::string& fileName, TBpAnalysis& pressure);
    // As LoadHeader, then the analysis results into `results` (not cleared first), the
    // blood-pressure section into this object's Pressure, and for an ECG study the ".ecg" opened
    // in `signal` with the study's start; then the beats outside the signal are dropped from
    // `results` and its ST and QT results computed. On a signal failure this object is cleared.
    void LoadEcg(const std::string& fileName, TRecognize& results, TEcgSource& signal);

    // Passes over the report-items section at the reader's position; false when it is short.
    static bool SkipReportItems(core::ByteReader& in);

private:
    // Clear, then the whole ".rsh" of the name; false with LastError set.
    bool loadFile(const std::string& fileName, std::vector<std::uint8_t>& bytes);
    // The header, patient, journal and study fields; false with LastError set.
    bool readHead(core::ByteReader& in);
    // The file and its head, then `rest(reader)`; false when any of it fails, with LastError set
    // (a throw counts as a damaged section).
    template <typename Rest> bool load(const std::string& fileName, Rest rest);
    // The sections after the head: the report items passed over, the analysis results into
    // `results`, the blood-pressure section into `pressure` for a study with a blood-pressure part,
    // the reserved words; false with the section's failure set.
    bool readSections(core::ByteReader& in, TRecognize& results, TBpAnalysis& pressure);
    // Clear, with LastError and the reader's fault (none without a reader) set.
    void sectionFailed(const core::ByteReader* in = nullptr);
    void completeModifiedTime();

    std::string m_rsh;
};
