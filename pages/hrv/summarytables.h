#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "outside/hevra/hevra.h"

class IVrsLibrary;
class TResearch;
class TVarPeriods;
struct TAnalysisSpan;
struct TProfileV27;
class TVariabilityRun;

// The summary HRV tables of the HRV page without their grid: the chosen period cut into equal
// pieces of time, one row of time-domain or spectral values per piece, each piece analysed alone.

inline constexpr int SummaryColumnCount = 12;
inline constexpr int SummaryClearedRows = 25;

// The kinds of table, as the items of the kind list.
enum TSummaryKind : int
{
    skTimeDomain = 0,
    skFrequencyDomain = 1,
};

// The items of the two lists of the table's console.
const std::vector<std::string>& SummaryKindItems();
const std::vector<std::string>& SummaryStepItems();
// The piece length (samples) of an item of the step list; an unknown item is one hour.
std::int32_t SummaryPieceLength(int stepItem);
// The titles of row 0 for a kind (any kind but the frequency domain is the time domain).
const std::array<std::string, SummaryColumnCount>& SummaryColumnTitles(int kind);

struct TSummaryRow
{
    std::array<std::string, SummaryColumnCount> Cells;
    std::int32_t Object = -1; // the sample where the piece starts; -1 for an empty row
};

class TSummaryTables
{
public:
    TSummaryTables(TResearch& study, const TProfileV27& profile, IVrsLibrary& library, const TVarPeriods& periods);

    // Rebuilds the rows: with `clear`, without beats, or when the period's first span holds none,
    // 25 rows of which all but the titles are empty and nothing is asked of the library.
    void BuildSummaryTables(bool clear, int kind, int stepItem);

    // Row 0 the titles, then one row per piece.
    const std::vector<TSummaryRow>& Rows() const { return m_rows; }
    // Where selecting a row moves the page; -1 when it does not.
    std::int32_t SelectTarget(int row) const;

private:
    void fillTimeDomain(TSummaryRow& row, const TAnalysisSpan& piece, TVariabilityRun& run);
    void fillFrequencyDomain(TSummaryRow& row, const TAnalysisSpan& piece);

    TResearch& m_study;
    const TProfileV27& m_profile;
    IVrsLibrary& m_library;
    const TVarPeriods& m_periods;
    std::vector<TSummaryRow> m_rows;
};
