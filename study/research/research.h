#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "abpm/bpanalysis.h"
#include "abpm/bpbridge.h"
#include "foundation/fileutils.h"
#include "foundation/profile.h"
#include "core/bytes.h"
#include "core/datetime.h"
#include "study/recordingjournal/journal.h"
#include "study/patient/patient.h"
#include "study/recognize/recognize.h"
#include "study/recognize/beats/selector.h"
#include "study/reportitems/reportitems.h"
#include "study/research/studyfileops.h"
#include "study/research/studyuid.h"
#include "study/signal/timebase.h"
#include "study/signal/ecgsource.h"

class IProgress;
struct TAppSettings;
struct TImportPickItem;
class TRecogCorrection;

// The twelve extensions of the files a study may consist of, in the order of the zip export and
// the study's file lists: the study file, the signal file, the BP signal file and the companions.
// The voice-mark extension ends in the Cyrillic letter es (UTF-8 D1 81).
inline constexpr std::array<std::string_view, 12> StudyFileExtensions
    = { ".rsh", ".rshx", ".ecg", ".ad", ".sig", ".acc", ".reo", ".rsp", ".oxi", ".wav", ".wv\xD1\x81", ".scr" };

// The two hooks of the study object, both null until the main window sets them.
struct TCallbacks
{
    // The progress window: the signal-file copies, the long import and export steps (reported
    // under their operation codes, foundation/progress.h) and, through the study's members, the
    // stages of the analysis. Set through TResearch::SetProgress.
    IProgress* Progress = nullptr;
    // Lets the user choose which ECG fragment files of an import are joined; `picked` is the index
    // of the file the user opened or -1. The routine removes the items not chosen; false cancels
    // the import.
    using TPickFragmentsRoutine = bool (*)(std::vector<TImportPickItem>& items, std::int32_t picked);
    TPickFragmentsRoutine PickFragments = nullptr;
};

// Kind flags of a study (TResearch::Kind).
inline constexpr std::uint32_t StudyKindChest = 0x0001;
inline constexpr std::uint32_t StudyKindOrthogonal = 0x0002;
inline constexpr std::uint32_t StudyKindTwelveLeads = 0x0004;
inline constexpr std::uint32_t StudyKindUnnamedLeads = 0x0008;
inline constexpr std::uint32_t StudyKindEasi = 0x1000;
inline constexpr std::uint32_t StudyKindRestored = 0x2000;
inline constexpr std::uint32_t StudyKindEcg = 0xF00F; // any: the study has an ECG signal
inline constexpr std::uint32_t StudyKindOscillometric = 0x0010;
inline constexpr std::uint32_t StudyKindAuscultatory = 0x0020;
inline constexpr std::uint32_t StudyKindBp = 0x00F0; // any: the study has blood-pressure data
inline constexpr std::uint32_t StudyKindMotion = 0x0100;
inline constexpr std::uint32_t StudyKindRheogram = 0x0200;
inline constexpr std::uint32_t StudyKindRespiration = 0x0400;
inline constexpr std::uint32_t StudyKindSpO2 = 0x0800;

// Results of the study's open, import, save and export operations (TResearch::LastError); the
// importers add codes of their own. The callers turn them into messages.
inline constexpr std::int32_t StudyOk = 0;
inline constexpr std::int32_t StudyErrorMapping = -1; // the signal file cannot be mapped
inline constexpr std::int32_t StudyErrorFormat = -2; // header short or checksum wrong; unusable signal
inline constexpr std::int32_t StudyErrorOpen = -3; // the study file cannot be opened
inline constexpr std::int32_t StudyErrorSection = -4; // a section short or damaged; write or copy failed
inline constexpr std::int32_t StudyErrorCreate = -5; // the study file cannot be created
inline constexpr std::int32_t StudyErrorCopy = -8; // a copy for buffering or CD preparation failed
inline constexpr std::int32_t StudyCancelled = -99; // the user cancelled; nothing is shown

// The open study: everything the program knows about the study being worked on, and the members
// that hold the rest. The program keeps one instance for its whole run (CurrentResearch); opening,
// importing or closing a study clears it and fills it again. Pages, dialogs, reports and recorder
// windows read and write the public fields directly; their order, widths and conventions are part
// of the contract, and the study file stores most of them.
//
// Contract:
// - The members are created by the constructor, in the order Patient, Journal, Signal, Results
//   (given Signal), Pressure, Report, Selection, Callbacks, and are never replaced; Results goes
//   before Signal on destruction.
// - Clear empties the study (see there) and is the state after construction.
// - Temporary signal files: an importer that writes the study's signal into a temporary file marks
//   it (MarkTemporaryFile). Clear deletes the files of the signal's name, every extension, only
//   when that name is marked and holds "Remove_Me"; a file that merely has the text in its name is
//   never deleted.
// - The study file ".rsh" (WriteStudyFile / ReadStudyFile): the 70-byte header TRsHeader, the
//   patient, journal and study-fields sections, the report items, the analysis results, the
//   blood-pressure section when Kind has any of 0xF0, ten reserved zero words and the P-wave
//   section. Study-fields section (288 + n bytes, little-endian):
//     i32 PacingType, i32 EcgQuality, f64 SleepStart, f64 SleepEnd, u32 n, n bytes Conclusion
//     (CP1251), u8 PartialAnalysis, u8 Lead1Used, u8 Lead2Used, u8 Lead3Used, i32 LeadingLead,
//     f64 AnalysisTime, i32 Lead1Quality, i32 Lead2Quality, i32 Lead3Quality, i32 SkipPacing,
//     i32 SignalFlags, i32 ConversionChoice, 20 bytes Thresholds, i32 Screening, f64 ModifiedTime,
//     f64 ExportTime, i32 CableAttachments, i32 PacingChannelRate, i64 EmiasSession,
//     u32 reserved word, 16 bytes StudyUuid, 144 bytes reserved block.
// - User-interface thread only; not copyable.
class TResearch
{
public:
    static constexpr std::uint8_t LeadingLeadNone = 255;
    static constexpr std::int32_t MaxPacingType = 22;
    static constexpr std::size_t ReservedBlockSize = 144;
    static constexpr std::size_t StudyFieldsFixedSize = 288;
    static constexpr int ReservedSectionWords = 10;
    static constexpr std::string_view TemporaryMarker = "Remove_Me";

    // With the program's current profile, settings, recognition-correction library and the
    // linked ST library (the other constructor leaves the ST library out, for tests).
    TResearch();
    TResearch(const TDefaults& defaults, const TAppSettings& settings, TRecogCorrection* correction);
    ~TResearch();
    TResearch(const TResearch&) = delete;
    TResearch& operator=(const TResearch&) = delete;

    std::int32_t LastError = 0; // result of the last open, import, save or export
    // Where the bytes of a file were at fault when the last open or import failed on them (the
    // reader's code, byte offset and field); no fault when it failed otherwise or succeeded.
    core::ByteFault LastFault;
    // The file the last save, export, fragment save or split could not write, and why (with a file
    // it left changed, when any); empty when it succeeded or failed on something other than a write.
    TWriteFault LastWriteFault;
    // The file each companion and BP signal file name led to when the study was opened or last
    // saved (NoteStudyFiles): a save or an export writes and copies those very files only.
    std::map<std::string, TFileIdentity> OpenedFiles;
    std::string FileName; // path of the study's files without extension; empty until saved
    const std::unique_ptr<TPatient> Patient;
    const std::unique_ptr<TJournal> Journal;
    bool Loaded = false; // a study is open
    std::uint32_t Kind = 0; // StudyKind flags
    std::int32_t EcgQuality = 0; // 0 satisfactory, 1 noise or baseline jumps, 2 low amplitude
    std::int32_t PacingType = 0; // pacemaker type 0..22, -1 = paced, type not given
    // The file just opened brought beats from outside (a recorder's screening, another format's
    // reference beats): their episodes, clusters, ST and QT are still to be made by the caller.
    // Never stored; a saved study's own results never set it.
    bool DerivedStale = false;
    TDateTime StartTime = 0; // recording start; origin of the time base
    TDateTime SleepStart = 0; // start of the night period
    TDateTime SleepEnd = 0; // end of the night period
    std::string Conclusion; // the physician's conclusion (UTF-8)
    bool PartialAnalysis = false; // the last analysis covered only the selected stretch
    bool Lead1Used = false;
    bool Lead2Used = false;
    bool Lead3Used = false;
    std::int32_t LeadingLead = LeadingLeadNone; // 0-based; 255 not chosen
    TDateTime AnalysisTime = 0; // when the last automatic analysis ran
    std::int32_t Lead1Quality = 0; // quality + 1 (1..3); 0 = as EcgQuality
    std::int32_t Lead2Quality = 0;
    std::int32_t Lead3Quality = 0;
    std::int32_t SkipPacing = 0; // boolean: pacemaker not analysed on the selected stretch
    std::int32_t SignalFlags = 0; // bit 0: the baseline-aligned view is on
    // The leads chosen for analysis, a 12-bit mask read and written by the lead-conversion
    // library (outside/splicor/splicor.h) and the 12-lead view: bit j the j-th of I, II, III, aVR,
    // aVL, aVF, V1..V6 (or the file's lead j for another recording of more than 3 leads); 0 none
    // chosen yet.
    std::int32_t ConversionChoice = 0;
    EventThresholds Thresholds {}; // the recorder's event thresholds
    std::int32_t Screening = 0; // boolean: the study holds screening results
    TDateTime ModifiedTime = 0; // when the study file was last saved
    TDateTime ExportTime = 0; // when a copy was last exported or buffered
    std::int32_t CableAttachments = 0; // patient-cable attachments; 0 = standard cable
    std::int32_t PacingChannelRate = 0; // Hz; 0 = not reported
    std::int64_t EmiasSession = 0; // 0 = none
    std::uint32_t ReservedWord = 0; // stored and read back
    // The study's identity for the archives (DICOM's Study Instance UID, studyuid.h): made anew
    // by Clear, so that every imported or received study has its own, and kept in the study
    // file. A file written before studies had one (zeros there) gets one derived from its
    // recording (start, kind, patient, identifier, card, recorder), the same at every reading,
    // and keeps it from its next save on.
    TStudyUuid StudyUuid {};
    std::array<std::uint8_t, ReservedBlockSize> ReservedBlock {}; // written as held, zeroed on reading
    const std::unique_ptr<TEcgSource> Signal;
    const std::unique_ptr<TRecognize> Results;
    const std::unique_ptr<TBpAnalysis> Pressure;
    const std::unique_ptr<TReportItems> Report;
    const std::unique_ptr<TSelector> Selection;
    const std::unique_ptr<TCallbacks> Callbacks;

    // Empties the study: FileName, patient, journal, every field to its value after construction
    // (sleep times from the profile's "BegSleep" and "EndSleep", LeadingLead 255, thresholds
    // cleared), the signal closed (deleting a marked temporary signal file with all its
    // companions), then the results, the blood-pressure part, the report items and the selection.
    // LastError is kept.
    void Clear();

    // Binds the progress window (null: none) to the study and to its members that report: the
    // signal store, the beat results (P waves, clusters, ST and QT quanta).
    void SetProgress(IProgress* progress);
    IProgress* Progress() const { return Callbacks->Progress; }
    void SetPickFragmentsCallback(TCallbacks::TPickFragmentsRoutine routine) { Callbacks->PickFragments = routine; }

    // Replaces the lead-system bits (0xF00F) of Kind by those of `value`; with a mapped signal also
    // switches its EASI (value 0x1000) and restored-lead (value 0x2000) interpretation.
    void SetEcgType(std::uint32_t value);
    // Kind = flags, less 0x10 without oscillometric and 0x20 without auscultatory measurements.
    void SetKind(std::uint32_t flags);
    // StartTime, the signal's start, the blood-pressure part's start and the patient's study date.
    void SetStartTime(TDateTime value);
    // ECG study: the time of the last sample (StartTime when it has none or it does not convert);
    // otherwise a BP study's last measurement; otherwise StartTime.
    TDateTime GetEndTime() const;
    // The recording's length as StudyDurationText gives it for this study's kind, signal and
    // blood-pressure measurements.
    std::string GetDurationText() const;
    // The sleep times; the blood-pressure part takes their time of day.
    void SetSleepStart(TDateTime value);
    void SetSleepEnd(TDateTime value);
    std::int32_t GetAnalysedLeadCount() const;
    // Lead flags; a lead the signal does not have stays off. The results' descriptor leads follow
    // in any case.
    void SetLead1Used(bool value);
    void SetLead2Used(bool value);
    void SetLead3Used(bool value);
    // SignalFlags = flags; with a mapped signal whose aligned view differs from bit 0 the view is
    // switched and bit 0 follows the view's real state. True when the view changed; what a
    // change makes stale (ST and QT) is for the caller to invalidate, since restoring the view a
    // study was saved with changes nothing the study holds. DerivedStale is never touched.
    bool SetSignalFilter(std::int32_t flags);

    // The study as the time base sees it.
    TTimeBase TimeBase() const;
    // The number of ECG leads of the mapped signal (0 when none).
    std::int32_t EcgLeadCount() const;

    // Temporary files written by the importers for this study (see the contract).
    void MarkTemporaryFile(const std::string& path);
    bool IsTemporaryFile(const std::string& path) const;

    // ---- The study file ----------------------------------------------------------------------
    // Appends the whole study file: header (name, start, recorded length, kind, beats, screening,
    // pacing flag from the study), then every section in order. The analysis results are written
    // as TRecognize::WriteToFile does with `keepUndoJournal`. True when every section was written.
    bool WriteStudyFile(core::ByteWriter& out, bool keepUndoJournal);
    // Reads a whole study file into the cleared study (a loaded study is cleared first). Returns
    // 0, StudyErrorFormat (-2) for a short header or a wrong checksum (the study untouched when it
    // was not loaded), or StudyErrorSection (-4) when any section before the P-wave section is
    // short or damaged (the study cleared). A file that ends before the P-wave section, or whose
    // P-wave section is damaged, reads as complete. Kind and StartTime come from the header. An
    // empty set-up name in the journal is replaced by LookupProfileHeader's answer from `pfmPath`.
    // PacingType outside 0..22 becomes -1, a lead quality outside 0..3 becomes 0. `needsSave`,
    // when given, tells whether the file is of an older version. The blood-pressure part maps
    // `bpSignalFile` when it is not empty. Neither Loaded, FileName nor the ECG signal is touched:
    // opening the signal is the caller's next step.
    std::int32_t ReadStudyFile(core::ByteReader& in, bool* needsSave = nullptr, const std::string& pfmPath = {},
        const std::string& bpSignalFile = {});

    // The study-fields section alone.
    bool WriteStudyFields(core::ByteWriter& out) const;
    bool ReadStudyFields(core::ByteReader& in);

    // The ".rsh" of `path` (extension replaced) written whole under a temporary name and renamed
    // into place. 0, or StudyErrorCreate when it could not be written; the undo journal is
    // emptied into the stored journal only after a successful write, unless `keepUndoJournal`.
    std::int32_t SaveStudyFile(const std::string& path, bool keepUndoJournal);
    // Reads the ".rsh" of `path` (extension replaced): StudyErrorOpen when it cannot be read,
    // otherwise as ReadStudyFile, the blood-pressure part mapping the ".ad" of the same name.
    std::int32_t LoadStudyFile(const std::string& path, bool* needsSave = nullptr, const std::string& pfmPath = {});

    // The open, save and export flows under their study-member names, with the study's own
    // settings and the real file system (the flows themselves take any settings and file seam).
    void LoadFromFile(const std::string& path, bool* needsSave = nullptr);
    void Save(bool recompute, bool keepModifiedTime);
    void RewriteStudyFile();
    bool DefaultFileExists() const;
    // Where a save puts the study while it has no FileName (DefaultStudyFileName).
    std::string DefaultFileName() const;
    void SaveCopy(const std::string& path, std::int32_t mode);
    void SaveAs(const std::string& path, std::int32_t mode, bool keepTimes);
    void ExportEdf(const std::string& fileName, std::int32_t progressCode);

private:
    void resetFields();
    void descriptorLeadsChanged();
    bool readSections(core::ByteReader& in, const std::string& pfmPath, const std::string& bpSignalFile);
    std::string recordingIdentity() const;

    const TDefaults& m_defaults;
    const TAppSettings& m_settings;
    std::set<std::string> m_temporaryFiles;
    // The blood-pressure algorithm library; without it the BP part simply does no
    // post-processing and no auto-correction.
    std::unique_ptr<TBpLibraryBridge> m_bpLibrary;
};

// The program's current study, set once by the main window after it created the study; null
// before. Code below the main window takes the study as an argument where it can.
TResearch* CurrentResearch();
void SetCurrentResearch(TResearch* study);
