/*
 * Cuts the spans of the chosen period into pieces of equal time and makes one table row of each,
 * analysing each piece by itself. BuildSummaryTables walks the spans, writes the time and heart
 * rate cells that both kinds share, and passes the row to the time-domain or the spectral filler
 * for columns 2 to 11. The spectral filler needs the study's lists handed to the library
 * beforehand, which the build does once before its loop. Each row keeps its start sample, from
 * which SelectTarget later answers.
 */
#include "pages/hrv/summarytables.h"

#include <algorithm>

#include "core/format.h"
#include "formats/signalview.h"
#include "foundation/profile.h"
#include "pages/hrv/varperiods.h"
#include "pages/hrv/varspectra.h"
#include "study/hrv/variabilityrun.h"
#include "study/hrv/vrslibrary.h"
#include "study/recognize/heartrate/heartrate.h"
#include "study/recognize/recognize.h"
#include "study/research/research.h"
#include "study/signal/timebase.h"

namespace {

constexpr const char* SummaryMissing = "—";

// In samples of 4 ms: 900000 make 3600 seconds and 250 make one second.
constexpr std::int32_t kSummaryHour = 900000;
constexpr std::int32_t kSummarySecond = 250;

// Zero and negative figures count as missing and become a dash.
std::string SummaryMs(std::int32_t samples)
{
    return samples < 1 ? std::string(SummaryMissing) : core::IntToText(static_cast<long long>(samples) * 4);
}

// Dashes the row from the given column to its end, so a failed step keeps the cells filled before
// it.
void SummaryDashes(TSummaryRow& row, int fromColumn)
{
    for (int c = fromColumn; c < SummaryColumnCount; ++c)
        row.Cells[static_cast<std::size_t>(c)] = SummaryMissing;
}

TSummaryRow SummaryTitleRow(int kind)
{
    TSummaryRow row;
    row.Cells = SummaryColumnTitles(kind);
    return row;
}

} // namespace

const std::vector<std::string>& SummaryKindItems()
{
    static const std::vector<std::string> items { "ВРС во временной области", "ВРС в частотной области" };
    return items;
}

const std::vector<std::string>& SummaryStepItems()
{
    static const std::vector<std::string> items { "За каждый час исследования", "По 30-минутным интервалам",
        "По 15-минутным интервалам", "По 10-минутным интервалам", "По 5-минутным интервалам" };
    return items;
}

// The cases follow the order of SummaryStepItems and must change with it. Item 2, the 15-minute
// step, gives 900000 / 4 = 225000 samples, which is 900 seconds.
std::int32_t SummaryPieceLength(int stepItem)
{
    switch (stepItem) {
    case 1:
        return kSummaryHour / 2;
    case 2:
        return kSummaryHour / 4;
    case 3:
        return kSummaryHour / 6;
    case 4:
        return kSummaryHour / 12; // five minutes, as the item says
    default:
        return kSummaryHour;
    }
}

const std::array<std::string, SummaryColumnCount>& SummaryColumnTitles(int kind)
{
    // The column order is fixed by the cell indices that the two fillers write; the first two
    // titles are the same in both kinds because the build fills those cells itself. Being static,
    // the arrays outlive the returned reference.
    static const std::array<std::string, SummaryColumnCount> time { "Период времени", "ЧСС, уд/мин", "Средний NN, мс",
        "SDNN, мс", "SDANN, мс", "SDNN индекс, мс", "Вариация CV, %", "NN50", "pNN50, %", "RMSSD, мс", "SDSD, мс",
        "Трианг. индекс" };
    static const std::array<std::string, SummaryColumnCount> frequency { "Период времени", "ЧСС, уд/мин",
        "Стационарность", "Полная мощность, мс2", "Пик мощности, Гц", "P УНЧ (ULF), мс2", "P ОНЧ (VLF), мс2",
        "P НЧ (LF), мс2", "P ВЧ (HF), мс2", "P норм НЧ (LF)", "P норм ВЧ (HF)", "НЧ/ВЧ (LF/HF)" };
    return kind == skFrequencyDomain ? frequency : time;
}

TSummaryTables::TSummaryTables(
    TResearch& study, const TProfileV27& profile, IVrsLibrary& library, const TVarPeriods& periods)
    : m_study(study)
    , m_profile(profile)
    , m_library(library)
    , m_periods(periods)
{
}

void TSummaryTables::BuildSummaryTables(bool clear, int kind, int stepItem)
{
    m_rows.assign(1, SummaryTitleRow(kind));
    const TRecognize& results = *m_study.Results;
    TAnalysisSpan span;
    // A trial step that only finds out whether the first span holds beats, before the library is
    // asked for anything.
    if (!clear && results.Complexes.Count() > 0)
        m_periods.NextAnalysisSpan(span);
    if (span.ComplexCount <= 0) {
        // Keeps the title row and pads with default rows, whose Object of -1 makes them
        // unselectable.
        m_rows.resize(SummaryClearedRows);
        return;
    }

    const std::int32_t length = SummaryPieceLength(stepItem);
    const TTimeBase base = m_study.TimeBase();
    const THeartRateSettings rate = THeartRateSettings::FromProfile(m_profile);
    TVariabilityRun run(m_library, results, m_profile);
    if (kind == skFrequencyDomain)
        // The analyser copies the whole lists; every piece reads the same copy by its beat indices.
        InitStudySpectra(m_library, *m_study.Results);
    // The trial step above has already used up the first span, so the walk restarts from a fresh
    // one; without this the first span would be missing from the table.
    span = TAnalysisSpan {};
    do {
        m_periods.NextAnalysisSpan(span);
        // Pieces are counted from the span's own start, not from the full hour, and the last may
        // be shorter: a span from 0 to 1000000 cut by the hour gives 0 to 900000 and 900000 to
        // 1000000. The 64-bit counter keeps the step past the end from overflowing, and a negative
        // start gives no piece.
        for (std::int64_t a = span.StartSample; a >= 0 && a < span.EndSample; a += length) {
            const auto start = static_cast<std::int32_t>(a);
            const auto end = static_cast<std::int32_t>(std::min<std::int64_t>(a + length, span.EndSample));
            TSummaryRow row;
            row.Object = start;
            // The last second of the piece; a tail shorter than a second ends where it starts.
            const std::int32_t last = std::max(end - kSummarySecond, start);
            // A first hour from 0 to 900000 is labelled up to sample 899750, one second before the
            // next row begins, so neighbouring rows do not share a time.
            row.Cells[0] = core::TimeToStr(SampleToDateTime(base, start)) + " - "
                + core::TimeToStr(SampleToDateTime(base, last));
            row.Cells[1] = core::IntToText(MeanHeartRate(results.Complexes, start, end, rate));
            const TAnalysisSpan piece = m_periods.SpanOfSampleRange(start, end);
            if (kind == skFrequencyDomain)
                fillFrequencyDomain(row, piece);
            else
                fillTimeDomain(row, piece, run);
            m_rows.push_back(std::move(row));
        }
    } while (span.MoreSpans != 0);
    // Spans that gave no piece leave only the titles, and the table then takes the same padded
    // form as a cleared one.
    if (m_rows.size() == 1)
        m_rows.resize(SummaryClearedRows);
}

void TSummaryTables::fillTimeDomain(TSummaryRow& row, const TAnalysisSpan& piece, TVariabilityRun& run)
{
    // A stretch without beats keeps its row, with the time and rate cells, so the table has no
    // gaps in time.
    if (piece.ComplexCount <= 0) {
        SummaryDashes(row, 2);
        return;
    }
    _vrs_responce_struct r {};
    run.RunVariability(piece.FirstComplex, piece.ComplexCount, piece.FirstEvent, piece.EventCount, false, r);
    WithholdScantFigures(r, std::int64_t { r.NnCountWord } + 1);
    auto& c = row.Cells;
    c[2] = SummaryMs(r.MeanNn);
    c[3] = SummaryMs(r.Sdnn);
    c[4] = SummaryMs(r.Sdann);
    c[5] = SummaryMs(r.SdnnIndex);
    // Deviation as a percentage of the mean: 12 and 200 samples are 48 and 800 ms, giving 6. The
    // test on the mean also prevents a division by zero.
    c[6] = r.MeanNn >= 1 ? core::Format("%1.0f", r.Sdnn * 4 * 100.0 / (r.MeanNn * 4.0)) : SummaryMissing;
    c[7] = r.Nn50 < 1 ? SummaryMissing : core::IntToText(r.Nn50);
    // A count above zero whose whole percentage is 0 shows " < 1", so that it is not mistaken for
    // no such intervals at all.
    if (r.Nn50 < 1)
        c[8] = SummaryMissing;
    else
        c[8] = r.Pnn50 < 1 ? " < 1" : core::IntToText(r.Pnn50);
    c[9] = SummaryMs(r.Rmssd);
    c[10] = SummaryMs(r.Sdsd);
    c[11] = r.TriangularIndex > 0 ? core::Format("%1.2f", r.TriangularIndex) : SummaryMissing;
}

// The library is asked in a fixed order: stationarity, then the spectrum, then the parameters read
// from that spectrum. Each failure dashes only the columns that depend on it. The range is given
// as beat indices with the last one included.
void TSummaryTables::fillFrequencyDomain(TSummaryRow& row, const TAnalysisSpan& piece)
{
    const int first = piece.FirstComplex;
    const int last = piece.FirstComplex + piece.ComplexCount - 1;
    // A piece without beats takes the same -1 path as a refusal by the library, without asking it.
    const int stationarity = piece.ComplexCount > 0 ? m_library.GetStationarity(first, last) : -1;
    if (stationarity < 0) {
        SummaryDashes(row, 2);
    } else {
        // The library's figure is turned round, so 30 shows as 70%; the clamp makes 100 show as
        // 1%, never 0%.
        row.Cells[2] = core::Format("%d%%", std::clamp(100 - stationarity, 1, 100));
        if (m_library.GetFFTSpectrum(first, last) < 0) {
            SummaryDashes(row, 3);
        } else {
            _vrs_spectra_report report {};
            m_library.GetSpectralParams(VrsFourierKind, report);
            // The library reports powers in hundreds of ms².
            const double vlf = report.Vlf * 100;
            const double lf = report.Lf * 100;
            const double hf = report.Hf * 100;
            const double total = report.Total * 100;
            auto& c = row.Cells;
            c[3] = core::Format("%1.0f", total);
            c[4] = core::Format("%1.3f", report.VlfPeak);
            // A band whose slowest cycle is longer than the piece cannot be estimated from it.
            const double seconds = static_cast<double>(piece.EndSample - piece.StartSample) / kSamplesPerSecond;
            c[5] = SpectrumBandEstimable(SpectrumUlfLower, seconds) ? core::Format("%1.0f", vlf * 1.8) : SummaryMissing;
            c[6] = SpectrumBandEstimable(VrsVlfLower, seconds) ? core::Format("%1.0f", vlf) : SummaryMissing;
            c[7] = core::Format("%1.0f", lf);
            c[8] = core::Format("%1.0f", hf);
            c[9] = core::Format("%1.2f", report.LfNorm);
            c[10] = core::Format("%1.2f", report.HfNorm);
            c[11] = core::Format("%1.2f", report.LfHf);
        }
    }
    // Reached on every path, so no spectrum of this piece is left when the next one is analysed.
    m_library.DestroySpectrum(VrsFourierKind);
}

std::int32_t TSummaryTables::SelectTarget(int row) const
{
    // Row 0 holds the titles and leads nowhere, like an index outside the table.
    if (row < 1 || row >= static_cast<int>(m_rows.size()))
        return -1;
    return std::max(m_rows[static_cast<std::size_t>(row)].Object, -1);
}
