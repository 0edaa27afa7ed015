/*
 * Builds the study summary as a grid of labels, values and remarks, and turns it into text for the
 * conclusion. BuildSummaryLayout comes first: it sizes the rows, writes the fixed labels and sets
 * the part flags and base rows that the later steps index by. Rebuild then writes the study's
 * figures into those rows, and CopyText walks the cells to make lines. If the study's kind, pacing
 * or sleep split changes, the layout has to be built again before Rebuild, or values land beside
 * the wrong labels.
 */
#include "pages/conclusion/summarygrid.h"

#include <algorithm>
#include <cmath>

#include "abpm/bpanalysis.h"
#include "abpm/bpsummary.h"
#include "formats/complex.h"
#include "core/codepage.h"
#include "core/format.h"
#include "reports/forms/main/mainresults.h"
#include "study/recognize/heartrate/heartrate.h"
#include "study/recognize/recognize.h"
#include "study/research/research.h"
#include "study/signal/timebase.h"
#include "study/signal/ecgsource.h"

namespace {

const std::string kDash = "—";
const std::string kIndent = "     ";
const std::string kPerMinute = " уд/мин";

// Zero is shown as a dash, so a count of none and a rate that could not be found look alike.
std::string number(std::int64_t value)
{
    return value != 0 ? std::to_string(value) : kDash;
}

// Rows of the ECG part as offsets from a (EcgBase).
enum EcgRow
{
    // Added to m_base, which is 1 without a pacing row and 2 with it: artefacts stand in row 2 or
    // row 3.
    rArtefacts = 1,
    rVentricular = 2, // the group title; the supraventricular block is the same 11 rows on
    rSupraventricular = 13,
    rPauses = 24,
    rLongestPause = 25,
    rHeartRate = 26,
    rCircadian = 27,
    rMaxRate = 28,
    rMinRate = 29,
};

// An arrhythmia block from its group title: the six arrhythmia rows, then the allorhythmia title
// and its three rows.
constexpr int kFirstArrhythmiaRow = 1;
// Title row 0 and arrhythmia rows 1 to 6 put this title at 7, with its three rows at 8 to 10. That
// makes 11 rows, the distance between the two blocks.
constexpr int kAllorhythmiaTitle = 7;
constexpr int kFirstAllorhythmiaRow = 8;

// The rows of one arrhythmia block from its group title on.
const char* const kArrhythmiaLabels[]
    = { "Всего", "Экстрасистолы", "Куплеты", "Пробежки тахикардии", "Комплексов в пробежках", "Наибольшая пробежка" };
const char* const kAllorhythmiaLabels[] = { "Эпизоды бигеминии", "Эпизоды тригеминии", "Эпизоды квадригеминии" };
const char* const kBpLabels[] = { "Среднеинтеграл. САД", "Среднеинтеграл. ДАД", "Наибольшее САД", "Наибольшее ДАД",
    "Наименьшее САД", "Наименьшее ДАД" };

} // namespace

TSummaryGrid::TSummaryGrid()
    : m_rows(1)
{
}

const TSummaryCell& TSummaryGrid::Cell(int column, int row) const
{
    // Storage is by row, then column, the reverse of the arguments. Neither index is checked, so
    // the row must lie within the current layout.
    return m_rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
}

TSummaryCell& TSummaryGrid::cell(int column, int row)
{
    return m_rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
}

void TSummaryGrid::setText(int column, int row, std::string text)
{
    cell(column, row).Text = std::move(text);
}

void TSummaryGrid::SetCellAttr(int column, int row, std::uint32_t flags, std::uint32_t identifier)
{
    std::uint32_t& attr = cell(column, row).Attr;
    // Flags add up in the low 16 bits and the identifier replaces the high 16. An attribute of
    // 0x00050002 given flag 1 and identifier 7 becomes 0x00070003. A flag set earlier, such as the
    // highlight, therefore survives; only a new layout clears it.
    attr = ((attr | flags) & 0xFFFFu) | (identifier << 16);
}

void TSummaryGrid::HighlightRow(int row)
{
    for (int column = 0; column < ColumnCount; ++column)
        cell(column, row).Attr |= SummaryHighlight;
}

void TSummaryGrid::BuildSummaryLayout(const TResearch& study, bool highlight)
{
    // Equal sleep bounds mean that no sleep period is set; rebuildEcg makes the same test when it
    // chooses between one rate and three.
    BuildSummaryLayout(study.Kind, study.PacingType, study.SleepStart != study.SleepEnd, highlight);
}

void TSummaryGrid::BuildSummaryLayout(std::uint32_t kind, std::int32_t pacingType, bool sleepSplit, bool highlight)
{
    m_ecg = (kind & StudyKindEcg) != 0;
    m_bp = (kind & StudyKindBp) != 0;
    const bool paced = pacingType != 0;
    // The row of paced complexes, when present, pushes everything from the artefacts on down by
    // one.
    m_base = paced ? 2 : 1;
    const int ecgRows = m_ecg ? EcgRows + (paced ? 1 : 0) : 0;
    // The pressure part starts right after the ECG part, or at row 0 when there is none.
    m_bpBase = ecgRows;
    const int rows = ecgRows + (m_bp ? BpRows : 0);
    // At least one row is kept even when the study has neither part. Assigning fresh rows also
    // drops all old texts, flags and identifiers.
    m_rows.assign(static_cast<std::size_t>(std::max(rows, 1)), {});
    if (m_ecg)
        layoutEcg(paced, sleepSplit);
    if (m_bp)
        layoutBp();
    // Highlighting comes after the layout, because the assignment above would wipe it.
    if (!highlight)
        return;
    if (m_ecg) {
        const int shift = paced ? 1 : 0;
        for (int row = 0; row < ecgRows; ++row) {
            // The ranges below are written for the layout without a pacing row. They cover both
            // arrhythmia blocks from group title to longest run, and the two pause rows. With
            // pacing, the ventricular title stands in row 4 and is tested as 3.
            const int unpaced = row - shift;
            if ((unpaced >= 3 && unpaced <= 9) || (unpaced >= 14 && unpaced <= 20) || unpaced == 25 || unpaced == 26)
                HighlightRow(row);
        }
    }
    // Only the daytime block is marked: its title at +3 and its six values at +4 to +9.
    if (m_bp)
        for (int row = m_bpBase + 3; row <= m_bpBase + 9; ++row)
            HighlightRow(row);
}

void TSummaryGrid::layoutEcg(bool paced, bool sleepSplit)
{
    const auto wholeRow = [this](int row, const std::string& label, std::uint32_t flags, std::uint32_t id) {
        setText(0, row, label);
        for (int column = 0; column < ColumnCount; ++column)
            SetCellAttr(column, row, flags, id);
    };
    // Identifiers run upwards in the order of the calls. A value row gives columns 1 and 2 the
    // same one and leaves its label cell without; a title row shares one across all columns.
    std::uint32_t id = 1;
    const auto valueRow = [&](int row, const std::string& label) {
        setText(0, row, label);
        ++id;
        SetCellAttr(1, row, SummaryCentred, id);
        SetCellAttr(2, row, SummaryCentred, id);
    };
    wholeRow(0, "Основные результаты регистрации ЭКГ", SummaryHeading | SummaryCentred, 1);
    valueRow(1, "Всего комплексов");
    if (paced)
        valueRow(2, "Стимулированных");
    else
        ++id;
    const int a = m_base;
    valueRow(a + rArtefacts, "Артефактов");
    const auto block = [&](int title, const char* group, const char* allorhythmia) {
        ++id;
        wholeRow(a + title, group, 0, id);
        for (int i = 0; i < 6; ++i)
            valueRow(a + title + kFirstArrhythmiaRow + i, kIndent + kArrhythmiaLabels[i]);
        ++id;
        wholeRow(a + title + kAllorhythmiaTitle, allorhythmia, 0, id);
        for (int i = 0; i < 3; ++i)
            valueRow(a + title + kFirstAllorhythmiaRow + i, kIndent + kAllorhythmiaLabels[i]);
    };
    block(rVentricular, "Желудочковые аритмии", "Желудочковые аллоритмии");
    block(rSupraventricular, "Наджелудочковые аритмии", "Наджелудочковые аллоритмии");
    valueRow(a + rPauses, "Всего пауз");
    valueRow(a + rLongestPause, "Максимальная пауза");
    // The label promises either three figures or one; rebuildEcg fills the cell to match.
    valueRow(a + rHeartRate, sleepSplit ? "ЧСС (за сутки/днем/ночью)" : "Средняя ЧСС");
    valueRow(a + rCircadian, "Циркадный индекс");
    valueRow(a + rMaxRate, "Максимальная ЧСС");
    valueRow(a + rMinRate, "Минимальная ЧСС");
}

void TSummaryGrid::layoutBp()
{
    const int d = m_bpBase;
    const auto wholeRow = [this](int row, std::uint32_t flags, std::uint32_t id) {
        for (int column = 0; column < ColumnCount; ++column)
            SetCellAttr(column, row, flags, id);
    };
    setText(0, d, "Основные результаты мониторирования АД");
    // Pressure identifiers start at 100, well above the last ECG one, 32, so the two parts never
    // share a value.
    wholeRow(d, SummaryHeading | SummaryCentred, 100);
    setText(0, d + 1, "Действительных измерений");
    setText(0, d + 2, "Успешных измерений");
    for (int i = 1; i <= 2; ++i) {
        SetCellAttr(1, d + i, SummaryCentred, static_cast<std::uint32_t>(100 + i));
        SetCellAttr(2, d + i, SummaryCentred, static_cast<std::uint32_t>(100 + i));
    }
    // Only attributes are set for the two period titles. Their texts contain the hours and are
    // written by rebuildBp, so until then CopyText skips these rows.
    wholeRow(d + 3, 0, 103);
    wholeRow(d + 10, 0, 104);
    for (int i = 0; i < 6; ++i) {
        setText(0, d + 4 + i, kIndent + kBpLabels[i]);
        setText(0, d + 11 + i, kIndent + kBpLabels[i]);
    }
}

void TSummaryGrid::Rebuild(const TResearch& study)
{
    // The flags come from the last layout, not from this study, so both must describe the same
    // kind of recording.
    if (m_ecg)
        rebuildEcg(study);
    if (m_bp)
        rebuildBp(study);
}

void TSummaryGrid::rebuildEcg(const TResearch& study)
{
    const TRecognize& results = *study.Results;
    const TComplexList& beats = results.Complexes;
    const TTimeBase timeBase = study.TimeBase();
    const THeartRateSettings rate = results.HeartRateSettings();
    const std::int64_t complexes = beats.Count();
    std::int64_t artefacts = 0;
    std::int64_t paced = 0;
    // One pass counts both classes. The total used for the shares is the full beat count,
    // artefacts included.
    for (const TComplex* beat : beats.View()) {
        artefacts += beat->Class == formats::ComplexClassArtefact ? 1 : 0;
        paced += beat->Class == formats::ComplexClassPaced ? 1 : 0;
    }
    const auto withShare = [&](std::int64_t count) {
        return count != 0 ? std::to_string(count) + PercentText(count, complexes) : kDash;
    };
    const auto timeOf = [&](std::int32_t sample) { return core::TimeToStr(SampleToDateTime(timeBase, sample)); };
    const int a = m_base;
    setText(1, 1, number(complexes));
    // A base of 2 is the sign that the layout has a pacing row; otherwise row 2 belongs to the
    // artefacts.
    if (a == 2)
        setText(1, 2, withShare(paced));
    setText(1, a + rArtefacts, withShare(artefacts));

    const TEventCounts events = CountEvents(results.Violates, beats, rate);
    const auto fillBlock = [&](int title, const TArrhythmiaCounts& c) {
        const int row = a + title + kFirstArrhythmiaRow;
        const int allorhythmia = a + title + kFirstAllorhythmiaRow;
        // The number and the percentage have different bases: the count is of events, the share is
        // of the complexes in them. Three events with 30 complexes among 1000 show 3 with the
        // share of 30 in 1000.
        setText(1, row, c.Events != 0 ? std::to_string(c.Events) + PercentText(c.Complexes, complexes) : kDash);
        setText(1, row + 1, number(c.Singles));
        setText(1, row + 2, number(c.Couplets));
        setText(1, row + 3, number(c.Runs));
        setText(1, row + 4, number(c.RunComplexes));
        setText(1, row + 5,
            c.LongestRun > 0 ? std::to_string(c.LongestRun) + " компл (" + timeOf(c.LongestRunMiddle) + ", "
                    + std::to_string(c.LongestRunRate) + kPerMinute + ")"
                             : kDash);
        setText(1, allorhythmia, number(c.Bigeminy));
        setText(1, allorhythmia + 1, number(c.Trigeminy));
        setText(1, allorhythmia + 2, number(c.Quadrigeminy));
    };
    fillBlock(rVentricular, events.Ventricular);
    fillBlock(rSupraventricular, events.Supraventricular);
    setText(1, a + rPauses, number(events.Pauses));
    setText(1, a + rLongestPause,
        events.LongestPause > 0
            ? std::to_string(events.LongestPause * 4) + " мс (" + timeOf(events.LongestPauseMiddle) + ")"
            : kDash);

    const std::int32_t last = static_cast<std::int32_t>(
        std::max<std::int64_t>(0, static_cast<std::int64_t>(study.Signal->SampleCount) - 1));
    const std::int32_t whole = MeanHeartRate(beats, 0, last, rate);
    std::string rateText = number(whole);
    std::string circadian = kDash;
    if (study.SleepStart != study.SleepEnd) {
        const TDayNightRates dayNight = DayNightRates(beats, timeBase, rate, study.SleepStart, study.SleepEnd);
        // Gives whole, day and night in the order the label names, for example "72/78/61 уд/мин".
        // A missing rate becomes a dash in its place, and the unit is left off when all three are
        // missing.
        rateText += "/" + number(dayNight.Day) + "/" + number(dayNight.Night);
        if (whole != 0 || dayNight.Day != 0 || dayNight.Night != 0)
            rateText += kPerMinute;
        const std::string index = CircadianIndexText(dayNight.Day, dayNight.Night);
        if (!index.empty())
            circadian = index;
    } else if (whole != 0) {
        rateText += kPerMinute;
    }
    setText(1, a + rHeartRate, rateText);
    setText(1, a + rCircadian, circadian);

    const THrExtremes extremes = FindHrExtremes(beats, 0, last, rate);
    const auto extreme = [&](std::int32_t value, std::int32_t position) {
        // A rate of 0 means that none was found, so its position is not turned into a time.
        if (value == 0)
            return kDash;
        return std::to_string(value) + kPerMinute + " ("
            + core::FormatDateTime("t", SampleToDateTime(timeBase, position)) + ")";
    };
    setText(1, a + rMaxRate, extreme(extremes.MaxRate, extremes.MaxPosition));
    setText(1, a + rMinRate, extreme(extremes.MinRate, extremes.MinPosition));
}

void TSummaryGrid::rebuildBp(const TResearch& study)
{
    const TBpSummary summary = BpSummary(*study.Pressure);
    const int d = m_bpBase;
    setText(1, d + 1, summary.PerformedText());
    setText(1, d + 2, summary.ValidText());
    setText(0, d + 3, "Дневные часы  (" + summary.PeriodHoursText(0) + ")");
    setText(0, d + 10, "Ночные часы  (" + summary.PeriodHoursText(1) + ")");
    // Period 0 is day and 1 is night. Their values start at +4 and +11, one row below each title,
    // in the order of kBpLabels: means, maxima, minima, systolic before diastolic.
    for (int period = 0; period < 2; ++period) {
        const TBpSummary::Period& p = summary.Periods[static_cast<std::size_t>(period)];
        const int row = d + (period == 0 ? 4 : 11);
        SetBpValueRow(row, p.Systolic.Mean, false);
        SetBpValueRow(row + 1, p.Diastolic.Mean, false);
        SetBpValueRow(row + 2, p.Systolic.Maximum, true);
        SetBpValueRow(row + 3, p.Diastolic.Maximum, true);
        SetBpValueRow(row + 4, p.Systolic.Minimum, true);
        SetBpValueRow(row + 5, p.Diastolic.Minimum, true);
    }
}

void TSummaryGrid::SetBpValueRow(int row, const TBpValue& value, bool extreme)
{
    setText(1, row, BpValueText(value));
    // A mean's cell carries its grade against the norms, which the pressure page shows beside
    // the norm it was judged by; in the summary (and so in the signed conclusion) a grade without
    // its norm would read as a verdict, so a mean gets no remark.
    setText(2, row, value.Valid != 0 && extreme ? ExtremeRemark(value) : std::string());
    // Passes the cell's own Merge() back as the identifier, since SetCellAttr would otherwise
    // replace it; the highlight flag stays as well.
    SetCellAttr(1, row, SummaryCentred, Cell(1, row).Merge());
}

std::string TSummaryGrid::CopyText() const
{
    std::string text;
    for (const auto& cells : m_rows) {
        std::string line;
        bool heading = false;
        for (int column = 0; column < ColumnCount; ++column) {
            const TSummaryCell& c = cells[static_cast<std::size_t>(column)];
            // The first empty cell ends the line. A group title has no value and comes out as its
            // label with a colon; a row without a label adds nothing.
            if (c.Text.empty())
                break;
            // Only the remark column gets brackets, so a full pressure row reads as label, colon,
            // value and the remark in parentheses.
            line += column == 2 ? " (" + c.Text + ")" : c.Text;
            if ((c.Flags() & SummaryHeading) != 0) {
                heading = true;
                // Stops before the colon is added; the heading is then set off by a blank line on
                // each side.
                break;
            }
            if (column == 0)
                line += ": ";
        }
        if (heading)
            text += "\r\n" + line + "\r\n\r\n";
        else if (!line.empty())
            text += line + "\r\n";
    }
    return text;
}

std::string ExtremeRemark(const TBpValue& value)
{
    static const std::string pulse = "Частота пульса";
    // The position is in bytes of UTF-8, as is the size added to it below. Text without these
    // words is returned unchanged.
    const std::size_t at = value.Text.find(pulse);
    if (at == std::string::npos)
        return value.Text;
    std::size_t rest = at + pulse.size();
    // The words may end the text; then there is no character to skip and nothing follows the time
    // and comma.
    if (rest < value.Text.size()) {
        std::size_t next = rest;
        // Decoding moves past the whole character, so a separator of several bytes is not cut in
        // the middle.
        core::DecodeUtf8Char(value.Text, next); // the character after the words goes too
        rest = next;
    }
    // Whatever stood before the words is dropped and the time of the measurement takes its place.
    return core::FormatDateTime(core::kLongTimeFormat, value.Time) + ", " + value.Text.substr(rest);
}

bool CanCopySummary(const TResearch& study)
{
    // Each kind bit is tested before its data is reached through the pointer. One part with data
    // is enough, so a combined study with pressure readings and no complexes can still be copied.
    return ((study.Kind & StudyKindEcg) != 0 && study.Results->Complexes.Count() > 0)
        || ((study.Kind & StudyKindBp) != 0 && study.Pressure->Count() > 0);
}
