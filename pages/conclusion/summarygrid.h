#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class TResearch;
struct TBpValue;

// The study summary of the conclusion page ("Справка по исследованию"): a three-column table
// (label, value, remark) of the main results of the open study, the ECG part (complexes,
// ventricular and supraventricular arrhythmias and allorhythmias, pauses, heart rates) and the
// blood-pressure part (measurement counts, day and night statistics). Qt-free; the page's grid
// draws it.
//
// Every cell carries an attribute word: the low 16 bits are flags (SummaryHeading,
// SummaryHighlight, SummaryCentred), the high 16 bits a merge identifier (0 none): cells adjoining
// in a row or a column with the same identifier are drawn as one block showing the text of its
// top-left cell.

inline constexpr std::uint32_t SummaryHeading = 1;
inline constexpr std::uint32_t SummaryHighlight = 2;
inline constexpr std::uint32_t SummaryCentred = 4;

struct TSummaryCell
{
    std::string Text;
    std::uint32_t Attr = 0;

    std::uint32_t Flags() const { return Attr & 0xFFFFu; }
    std::uint32_t Merge() const { return Attr >> 16; }
};

class TSummaryGrid
{
public:
    static constexpr int ColumnCount = 3;
    static constexpr int EcgRows = 31; // one more when paced
    static constexpr int BpRows = 17;

    TSummaryGrid();

    int RowCount() const { return static_cast<int>(m_rows.size()); }
    const TSummaryCell& Cell(int column, int row) const;
    const std::string& Text(int column, int row) const { return Cell(column, row).Text; }
    // The first row of the ECG part past the paced row (a: 1, or 2 in a paced study); -1 without
    // an ECG part.
    int EcgBase() const { return m_ecg ? m_base : -1; }
    // The first row of the blood-pressure part (d: 0, or after the ECG rows); -1 without it.
    int BpBase() const { return m_bp ? m_bpBase : -1; }

    // ORs the flags into the cell's low word and replaces its identifier.
    void SetCellAttr(int column, int row, std::uint32_t flags, std::uint32_t identifier);
    // ORs SummaryHighlight into every cell of the row.
    void HighlightRow(int row);

    // The rows of the study's kind with their labels and attributes, values empty: the ECG part
    // for kind bits 0xF00F (with "Стимулированных" when the pacing type is not 0), the
    // blood-pressure part for bits 0xF0, one empty row for neither. With `highlight` (the setting
    // PickCategory) the arrhythmia blocks, the pause rows and the day block of the pressure part
    // are highlighted. `sleepSplit`: the study's sleep start differs from its end.
    void BuildSummaryLayout(std::uint32_t kind, std::int32_t pacingType, bool sleepSplit, bool highlight);
    void BuildSummaryLayout(const TResearch& study, bool highlight);
    // Fills the values of the laid-out parts from the study: one walk over the beats and one over
    // the rhythm events.
    void Rebuild(const TResearch& study);

    // One statistics row of the pressure part: the value with one decimal, or "—"; an extreme's
    // remark (its time and pulse) beside it, none for a mean.
    void SetBpValueRow(int row, const TBpValue& value, bool extreme);

    // The grid as conclusion text: per row the label, ": ", the value and " (remark)"; a heading
    // row stands between empty lines; every line ends with CR LF.
    std::string CopyText() const;

private:
    TSummaryCell& cell(int column, int row);
    void setText(int column, int row, std::string text);
    void layoutEcg(bool paced, bool sleepSplit);
    void layoutBp();
    void rebuildEcg(const TResearch& study);
    void rebuildBp(const TResearch& study);

    std::vector<std::array<TSummaryCell, ColumnCount>> m_rows;
    bool m_ecg = false;
    bool m_bp = false;
    int m_base = 1;
    int m_bpBase = 0;
};

// The remark of a pressure maximum or minimum: its time ("hh:mm:ss"), ", " and what follows
// "Частота пульса " in the statistics' text (the pulse rate); a text without those words as it is.
std::string ExtremeRemark(const TBpValue& value);

// Whether the grid has anything to copy: an ECG study with complexes, or a BP study with
// measurements.
bool CanCopySummary(const TResearch& study);
