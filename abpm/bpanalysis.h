#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "abpm/bpdevicerecord.h"
#include "abpm/bpmeasure.h"
#include "abpm/cosinor.h"
#include "foundation/colortable.h"
#include "foundation/percentiles.h"
#include "foundation/profilerecord.h"
#include "core/bytes.h"
#include "core/datetime.h"
#include "core/mappedfile.h"
#include "study/signal/timebase.h"

// One sample of the BP signal file: a word not used here, then the cuff pressure, the oscillation
// channel and the Korotkoff channel, each signed 16 bits as stored.
struct TBpSignalSample
{
    int16_t Unused = 0;
    int16_t Pressure = 0;
    int16_t Oscillation = 0;
    int16_t Korotkoff = 0;
};

class TBpAnalysis;

// The patient as the percentile lookup of the pressure-load thresholds needs it.
struct TBpPatient
{
    int Sex = 0; // 1 or 2; anything else: unknown
    int Age = 0; // years
    int Height = 0; // cm
};

// One result cell of the BP statistics.
struct TBpValue
{
    float Value = 0; // NaN when it cannot be computed
    std::string Text; // the norm's grade text, or a hint
    TColor Color = 0;
    TDateTime Time = 0; // of the measurement, for a maximum or a minimum
    uint8_t Valid = 0;
};

// The period statistics of one parameter, in this order: mean, variability, corrected
// variability, night-time dip, maximum, minimum.
struct TBpCommons
{
    TBpValue Mean;
    TBpValue Variability;
    TBpValue CorrectedVariability;
    TBpValue NightDip;
    TBpValue Maximum;
    TBpValue Minimum;
};

// The pressure-load statistics (kinds 17..24): measurement index, time index, area index and
// normalised area index against the hypertension threshold, then the same against the
// hypotension threshold.
using TBpLoadStats = std::array<TBpValue, 8>;

// What the blood-pressure part takes from its study and from the steps built elsewhere. Every
// member may be left empty.
struct TBpStudyLink
{
    // The owning study's time base (start, kind flags): used to place measurements that carry an
    // ECG position and to cut fragments. Empty: no study (no ECG, start 0).
    std::function<TTimeBase()> TimeBase;
    // An ECG position at the ECG source's rate to the study's 250 samples per second. Empty: unchanged.
    std::function<int64_t(int64_t)> FromSourceRate;
    // The current analysis profile (validity ranges, thresholds, norms). Empty or null: the
    // built-in profile.
    std::function<const TProfileV27*()> Profile;
    // The BP post-processing library's steps. Empty: no library (nothing post-processed, no
    // auto-correction; CanPostProcess false).
    std::function<void(TBpAnalysis&)> PostProcessAll; // every measurement, after the signal file is mapped
    std::function<void(TBpAnalysis&)> AutoCorrect; // first step of Recalculate
    std::function<void(TBpAnalysis&, TBpMeasure&)> UpdateCorrectionData; // last step, per measurement
    std::function<bool()> CanPostProcess;
    // The program's percentile tables (the profile names one, 1-based) and the patient. Empty or
    // null: no percentile limits, the profile's thresholds hold.
    std::function<const TPercentiles*()> Percentiles;
    std::function<TBpPatient()> Patient;
};

// Settings the blood-pressure part reads; the owner copies them from the application settings.
struct TBpOptions
{
    bool DebugMode = false; // diagnostic notes in the comments, service records kept
    bool BpmAutoCorr = false; // the automatic method choice hands the values to the auto-correction
    TDateTime BegSleep = 23.0 / 24.0; // night start given by Clear
    TDateTime EndSleep = 7.0 / 24.0; // day start given by Clear
};

// The blood-pressure part of a study: the measurements, the study-wide settings that decide how
// their values are selected, the analysis window and the night and day boundaries, and a read-only
// mapping of the study's BP signal file (".ad", the raw cuff signals).
//
// Study-file section (little-endian, no padding):
//    0 f64 study start; 8 f64 window begin; 16 f64 window end; 24 f64 night start; 32 f64 day start
//   40 u8 study method; 41 u8 reserved; 42 u8 auto-switch; 43 u8 reserved; 44 f32 oscillometric weight
//   48 u8 correction by reference; 49 i32 N (0..65536); 53 N x 1444 stored measurement blocks
//
// BP signal file: a 1024-byte text prefix (bytes 17..20 the sample rate as text), then a region of
// BpDataRegionSize bytes opening with the information block, then 8-byte samples, then a closing
// 4098-byte table.
class TBpAnalysis
{
public:
    static constexpr int32_t MaxMeasurements = 65536;
    static constexpr size_t SectionHeaderSize = 53;
    static constexpr size_t PrefixSize = 1024;
    static constexpr size_t ClosingTableSize = 4098;
    static constexpr double DefaultRate = 62.5;

    // Study methods: 0 or 4 automatic choice (afterwards the chosen 1 or 2), 1 oscillometric,
    // 2 auscultatory, 3 combination of both.
    static constexpr uint8_t MethodAuto = 0;

    explicit TBpAnalysis(TBpStudyLink link = {}, TBpOptions options = {});
    ~TBpAnalysis();
    TBpAnalysis(const TBpAnalysis&) = delete;
    TBpAnalysis& operator=(const TBpAnalysis&) = delete;

    void SetLink(TBpStudyLink link) { m_link = std::move(link); }
    void SetOptions(const TBpOptions& options) { m_options = options; }
    const TBpOptions& Options() const { return m_options; }

    // Destroys every measurement, unmaps the signal file and restores every field's initial value
    // (window 0 .. 23:59:59.999 of day 0, weights 0.5, night and day start from the options).
    void Clear();
    // Clear, then the study start := start unless it is 0. The importers call it first.
    void Reset(TDateTime start);

    // ---- Measurements -----------------------------------------------------------------------
    int Count() const { return static_cast<int>(m_list.size()); }
    // Null when the index is outside the list.
    TBpMeasure* Measure(int index);
    const TBpMeasure* Measure(int index) const;
    // Time of the last measurement; 0 when there is none.
    double LastMeasurementTime() const;

    // Any measurement with data of that method (TBpMeasure::HasOscillometricData and
    // HasAuscultatoryData); the importers set the study's kind flags 0x10 and 0x20 from them.
    bool HasOscillometric() const;
    bool HasAuscultatory() const;
    // Start kind 3 without reference values in force.
    bool IsPatientMeasurement(int index) const;

    // ---- Import -----------------------------------------------------------------------------
    // Appends one measurement converted from a recorder's raw record; `infoBlock` is the BP signal
    // file's information block (empty: none, the default region size). The record's minutes count
    // from midnight of `firstDay`; 0: of the date of this part's study start (of the study's own
    // start when this part's start has no date). Service records (a code of 150 or more) are
    // skipped unless DebugMode is on; a record with unknown minutes and no usable ECG position is
    // dropped. False when nothing was appended (also at MaxMeasurements).
    bool AddDeviceMeasurement(
        const TBpDeviceRecord& record, std::span<const uint8_t> infoBlock = {}, TDateTime firstDay = 0);
    // The index of the measurement that the record-th record (from 0) handed to
    // AddDeviceMeasurement since the last Clear or Reset became; -1 when that record was not
    // appended or there is no such record. Importers take per-record data to its measurement by it.
    int MeasureOfRecord(int record) const;
    // Maps the signal file, checks ECG positions and signal offsets, post-processes, chooses the
    // method, sets the analysis window from the measurements and recalculates.
    void CompleteImport(const std::string& signalFileName);

    // ---- Times ------------------------------------------------------------------------------
    TDateTime StartTime() const { return m_start; }
    // Re-times every measurement for a new study start and moves the window with it.
    void SetStartTime(double start);
    TDateTime WindowBegin() const { return m_windowBegin; }
    TDateTime WindowEnd() const { return m_windowEnd; }
    void SetWindow(TDateTime begin, TDateTime end);
    // Night start and day start (the night's end); only their time of day counts.
    TDateTime NightStart() const { return m_nightStart; }
    TDateTime DayStart() const { return m_dayStart; }
    void SetNightStart(double timeOfDay) { m_nightStart = timeOfDay; }
    void SetNightEnd(double timeOfDay) { m_dayStart = timeOfDay; }

    // ---- Study-wide selection settings -----------------------------------------------------
    uint8_t StudyMethod() const { return m_method; }
    bool AutoSwitch() const { return m_autoSwitch != 0; }
    float OscWeight() const { return m_oscWeight; }
    float AuscWeight() const { return m_auscWeight; }
    bool Correction() const { return m_correction != 0; }
    // The correction flag is a plain setting: its users call Recalculate afterwards.
    void SetCorrection(bool on) { m_correction = on ? 1 : 0; }
    // Mean of reference minus selected SBP and DBP over the valid measurements with references in
    // force, as of the last Recalculate.
    float MeanSbpDifference() const { return m_meanSbpDiff; }
    float MeanDbpDifference() const { return m_meanDbpDiff; }

    // ---- Method choice, status and correction (bpmethod.cpp) ------------------------------
    // Study method 0 or 4: automatic choice; 1, 2, 3: that method for every measurement (the
    // doctor's choices are cleared). Then Recalculate.
    void SetMethod(uint8_t method);
    // One measurement's method 1..3 as the doctor's choice; anything else is ignored.
    void SetMeasureMethod(int index, uint8_t method);
    void SetAutoSwitch(bool on);
    void SetExcluded(int index, bool on);
    void SetComment(int index, std::string_view utf8);
    // Stored as given; in force only with on, SBP > 0 and DBP > 0.
    void SetReference(int index, bool on, int32_t sbp, int32_t dbp);
    // Percent of the oscillometric method in the combination, clamped to 0..100.
    void SetMethodWeight(int percent);
    // Chooses the study method from the measurements' results and applies it (or hands every
    // measurement to the auto-correction when the library and the BpmAutoCorr option allow).
    void ChooseMethod();
    // Every measurement: method m, not the doctor's choice, not auto-corrected.
    void ApplyMethod(uint8_t method);
    // Selects every measurement's values, gives it its status and applies the correction by
    // reference values. Call after any change of the measurements or of the profile.
    void Recalculate();

    // Whether a method's result of a measurement counts as a success.
    bool OscSucceeded(const TBpMeasure& m) const;
    bool AuscSucceeded(const TBpMeasure& m) const;
    // The status a measurement has with its current selected values (0 valid .. 4 auto-excluded).
    uint8_t ComputeStatus(const TBpMeasure& m) const;
    // Outside any of the profile's validity ranges of SBP, DBP, pulse pressure and HR.
    bool IsOutsideLimits(const TBpMeasure& m) const;

    // ---- Derived data -----------------------------------------------------------------------
    void PostProcessAll();

    // ---- Statistics (bpstatistics.cpp) -----------------------------------------------------
    // Parameters: 0 SBP, 1 MAP, 2 DBP, 3 pulse pressure, 4 HR, 5 double product, 6 vegetative
    // index. Periods: 0 day, 1 night, 2 whole window, 3 morning, 4 the time-of-day range from..to.
    // Only valid measurements (status 0) inside the analysis window (ends included) enter the
    // statistics; call Recalculate first.
    static constexpr int ParameterCount = 7;
    static constexpr const char* NoDataText = "Недостаточно данных для расчета";
    static constexpr TColor NoDataColor = 0xC0C0C0;

    bool IsDayTime(TDateTime t) const;
    bool IsNightTime(TDateTime t) const;
    bool IsMorningTime(TDateTime t) const;
    bool InPeriod(TDateTime t, int period, TDateTime from, TDateTime to) const;
    // Counted measurements of a time range within the window: any status, valid, performed.
    int CountBetween(TDateTime from, TDateTime to) const;
    int CountValid() const; // window ignored
    int CountValidBetween(TDateTime from, TDateTime to) const;
    int CountValidInPeriod(int period) const; // periods 0..3
    int CountPerformedBetween(TDateTime from, TDateTime to) const;
    // An attempt with a usable result code, or a valid repeat; a failed one is replaced by a valid
    // repeat right after it.
    bool IsPerformed(int index) const;
    // The index of the measurement nearest in time (valid ones only when asked; the earlier in the
    // list on a tie); -1 when there is none.
    int FindNearest(TDateTime t, bool validOnly) const;
    static double ParameterValue(int parameter, const TBpMeasure& m);
    // The parameter at time t, linear between the valid measurements around it; NaN outside them.
    float InterpolateAt(int parameter, TDateTime t) const;
    // Mean of the interpolated values on the minute grid from..to; false (cell not valid) when
    // there are none.
    bool AverageBetween(int parameter, TDateTime from, TDateTime to, TBpValue& cell) const;
    void GetPeriodStats(int parameter, int period, TDateTime from, TDateTime to, TBpCommons& result) const;
    void GetLoadStats(int parameter, int period, TDateTime from, TDateTime to, TBpLoadStats& result) const;
    // The cosinor of the window's hourly means; false when it cannot be fitted.
    bool Cosinor(int parameter, TCosinorFit& fit) const;

    // ---- BP signal file ---------------------------------------------------------------------
    const std::string& SignalFileName() const { return m_signalName; }
    // When `name` differs from the current one (ignoring case): maps it, checks the signal
    // offsets, post-processes and recalculates.
    void SetSignalFile(const std::string& name);
    // Maps `name` read-only. True when the file is mapped; it becomes the current signal file only
    // when it holds samples. An empty name clears the current name and returns false. A file that
    // cannot be opened while the current one exists is first replaced by a copy of the current one.
    bool MapSignalFile(const std::string& name);
    int64_t SampleCount() const { return m_sampleCount; }
    double SignalRate() const { return m_rate; }
    // Sample i of the file (all zero outside 0..SampleCount()-1).
    TBpSignalSample Sample(int64_t i) const;

    // From the first measurement whose signal lies past the samples or before the previous one's,
    // every measurement loses its signal.
    void ValidateSignalOffsets();
    // ECG positions that are not non-decreasing from 0 are all dropped and times recomputed from
    // the minutes.
    void ValidateEcgPositions();

    // ---- Study file section -----------------------------------------------------------------
    // Reads the section at the reader's position. False, with the part cleared, when the section is
    // cut anywhere or N lies outside 0..65536. With a signal file name the file is mapped and
    // post-processed; then Recalculate.
    bool ReadSection(core::ByteReader& in, const std::string& signalFileName = {});
    // Appends the section. False (nothing appended) with more than MaxMeasurements measurements.
    bool WriteSection(core::ByteWriter& out) const;
    // Appends the section of a fragment [first, last] of the study (samples at 250 per second):
    // the measurements inside it, re-based to the fragment's start.
    bool WriteSectionRange(core::ByteWriter& out, int32_t first, int32_t last) const;

private:
    TTimeBase StudyTimeBase() const;
    bool StudyHasEcg() const;
    TDateTime EcgPositionTime(int32_t position) const;
    TDateTime MinutesTime(TDateTime baseDate, int32_t minutes) const;
    void EnsureAfterPrevious(size_t index);
    static void NormalisePoints(TBpMeasure& m);
    void StoreOscWeight(float w); // clamped to 0..1 (NaN: 0); the auscultatory weight is 1 - w
    const TProfileV27& CurrentProfile() const;
    bool CanPostProcess() const;
    void SelectValues(TBpMeasure& m) const;
    void SelectOscillometric(TBpMeasure& m) const;
    void SelectAuscultatory(TBpMeasure& m) const;
    void SelectCombined(TBpMeasure& m, double a, double b) const;
    void SelectBySources(TBpMeasure& m, double a, double b) const;
    // The values of one method (oscillometric, auscultatory or combined); another leaves m as it is.
    void SelectByMethod(TBpMeasure& m, std::uint8_t method, double a, double b) const;
    bool InWindow(const TBpMeasure& m) const;
    int NormPeriod(int period, TDateTime from, TDateTime to) const;
    void GradeCell(TBpValue& cell, int parameter, int kind, int normPeriod, double value) const;
    void ExtremeCell(TBpValue& cell, int parameter, double value, int index) const;
    double HypertensionThreshold(int parameter, bool night) const;
    double HypotensionThreshold(int parameter, bool night) const;
    void UnmapSignal();

    TBpStudyLink m_link;
    TBpOptions m_options;

    std::vector<std::unique_ptr<TBpMeasure>> m_list;
    // Per record handed to AddDeviceMeasurement since the last Clear: its measurement's index, or -1.
    std::vector<int32_t> m_recordMeasures;

    TDateTime m_start = 0;
    TDateTime m_windowBegin = 0;
    TDateTime m_windowEnd = 0;
    TDateTime m_nightStart = 0;
    TDateTime m_dayStart = 0;
    uint8_t m_method = 0;
    uint8_t m_reserved41 = 0;
    uint8_t m_autoSwitch = 0;
    uint8_t m_reserved43 = 0;
    float m_oscWeight = 0.5f;
    float m_auscWeight = 0.5f;
    float m_meanSbpDiff = 0;
    float m_meanDbpDiff = 0;
    uint8_t m_correction = 0;

    std::string m_signalName;
    core::MappedFile m_signal;
    const uint8_t* m_samples = nullptr;
    int64_t m_sampleCount = 0;
    double m_rate = DefaultRate;
};
