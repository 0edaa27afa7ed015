/*
 * Moves blood pressure criteria between a profile and the page that edits them. Thresholds and
 * rejection limits are loaded and stored as whole grids, while the notes grid shows one norm at a
 * time, chosen by category, parameter and period. That choice becomes a code and a period
 * position, from which FindBpNorm returns a pointer into the profile or the extra norms, so
 * loading and storing reach the same record.
 */
#include "dialogs/analysis/profiles/bpcriteria.h"

#include <QString>

#include "abpm/bpgeneral.h"
#include "abpm/bptables.h"
#include "dialogs/analysis/profiles/criteriavalues.h"
#include "dialogs/analysis/profiles/normtable.h"
#include "foundation/percentiles.h"

namespace {

const char* const kLevelCaptions[] = {
    "Гипертонический порог по систолическому АД, мм рт.ст",
    "Гипертонический порог по диастолическому АД, мм рт.ст",
    "Гипотонический порог по систолическому АД, мм рт.ст",
    "Гипотонический порог по диастолическому АД, мм рт.ст",
};
const char* const kBreakCaptions[] = {
    "Автовыбраковка по систолическому АД, мм рт.ст",
    "Автовыбраковка по диастолическому АД, мм рт.ст",
    "Автовыбраковка по пульсовому АД, мм рт.ст",
    "Автовыбраковка по частоте пульса, уд/мин",
};

// The parameter list offers the codes in this order, leaving out those that do not apply to the
// category.
constexpr int kStatisticCodes[] = { 0, 1, 3, 6, 7, 9, 10, 11, 12, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26 };

// Rows 1-4, columns 1-2 hold the pairs of an eight-value field.
void loadPairs(const std::array<int32_t, 8>& values, TProfileGrid& grid)
{
    // Even indices go to column 1 and odd ones to column 2, so value 5 lands in column 2, row 3.
    for (int i = 0; i < 8; ++i)
        grid.SetText(1 + i % 2, 1 + i / 2, std::to_string(values[static_cast<std::size_t>(i)]));
}

void storePairs(const TProfileGrid& grid, const std::array<int32_t, 8>& builtIn, std::array<int32_t, 8>& values)
{
    for (int i = 0; i < 8; ++i) {
        double value = 0;
        const auto k = static_cast<std::size_t>(i);
        // A cell that does not read as a number falls back to the built-in value at the same
        // index, so the field is never left half filled.
        values[k] = CellNumber(grid.Text(1 + i % 2, 1 + i / 2), value) ? TruncatedInt(value) : builtIn[k];
    }
}

int selectedCode(const TBpCriteriaPage& page)
{
    // Outside the list, as with an empty one, the code is -1.
    return page.Param >= 0 && page.Param < static_cast<int>(page.Params.size())
        ? page.Params[static_cast<std::size_t>(page.Param)].Code
        : -1;
}

int selectedPosition(const TBpCriteriaPage& page)
{
    return page.Period >= 0 && page.Period < 3 ? kPeriodPositions[static_cast<std::size_t>(page.Period)] : -1;
}

NormScale* selectedNorm(TProfileV27& profile, TProfileEx& norms, const TBpCriteriaPage& page)
{
    return FindBpNorm(profile, norms, page.Category, selectedCode(page), selectedPosition(page));
}

} // namespace

TBpCriteriaPage::TBpCriteriaPage()
{
    for (int row = 1; row <= 4; ++row) {
        GridLevels.SetText(0, row, kLevelCaptions[row - 1]);
        GridBreak.SetText(0, row, kBreakCaptions[row - 1]);
    }
    // Hemodynamics is added last, so a category's place in the list equals its number.
    for (int i = 0; i < kHemodynamicsCategory; ++i)
        Categories.emplace_back(BpParameterName(i));
    Categories.emplace_back("Гемодинамика");
    Params = BpParamItems(0);
}

std::vector<std::string> PercentileItems(const TPercentiles& tables)
{
    // "Нет" takes item 0, which shifts the tables by one: item 3 is table 2. PercentileHint undoes
    // this shift.
    std::vector<std::string> items { "Нет" };
    for (int i = 0; i < tables.Count(); ++i)
        items.push_back(tables.GetItem(i)->Name());
    return items;
}

std::vector<TBpParamItem> BpParamItems(int category)
{
    std::vector<TBpParamItem> items;
    if (category == kHemodynamicsCategory) {
        TBpGeneral parameters;
        TBpGeneral::Fill(parameters);
        // In this category the code is the parameter's index, which FindBpNorm passes to the extra
        // norms.
        for (int i = 0; i < parameters.Count(); ++i)
            items.push_back({ parameters.Items(i).Name, i });
        return items;
    }
    for (const int code : kStatisticCodes) {
        if (!IsBpStatisticApplicable(category, code))
            continue;
        if (code == 25)
            items.push_back({ "Месор косинорной функции", code });
        else if (code == 26)
            items.push_back({ "Амплитуда косинорной функции", code });
        else
            items.push_back({ BpStatisticTitle(category, code), code });
    }
    return items;
}

// True for the codes whose norm differs by period, the same ones for which BpNormBodyIndex uses
// the position.
bool IsPeriodApplicable(int category, int code)
{
    return category != kHemodynamicsCategory && (code == 0 || code == 1 || (code >= 17 && code <= 24));
}

// Maps a code and a period to an index in the category's norm block: 0-2 for code 0, 3-5 for code
// 1, 6-15 for the single codes and 20-43 for codes 17 to 24. Code 18 at position 2 gives 20 + 3 +
// 2 = 25. A position outside 0-2 gives -1 even for single codes, which otherwise ignore it.
int BpNormBodyIndex(int code, int periodPosition)
{
    static constexpr int kSingleCodes[] = { 3, 6, 7, 9, 10, 11, 12, 16, 25, 26 };
    if (periodPosition < 0 || periodPosition > 2)
        return -1;
    if (code == 0)
        return periodPosition;
    if (code == 1)
        return 3 + periodPosition;
    if (code >= 17 && code <= 24)
        return 20 + 3 * (code - 17) + periodPosition;
    for (int i = 0; i < 10; ++i) {
        if (kSingleCodes[i] == code)
            return 6 + i;
    }
    return -1;
}

NormScale* FindBpNorm(TProfileV27& profile, TProfileEx& norms, int category, int code, int periodPosition)
{
    // The period plays no part here; the code alone selects the item.
    if (category == kHemodynamicsCategory) {
        NormItem* item = norms.GetItem(code);
        return item ? &item->Scale : nullptr;
    }
    if (category < 0 || category >= kHemodynamicsCategory)
        return nullptr;
    const auto block = profile.BpNormsOf(static_cast<BpNormBlock>(category));
    const int body = BpNormBodyIndex(code, periodPosition);
    return body >= 0 && body < static_cast<int>(block.size()) ? &block[static_cast<std::size_t>(body)] : nullptr;
}

std::string PercentileHint(const TPercentiles& tables, int item)
{
    const TPercentileRecord* table = item > 0 ? tables.GetItem(item - 1) : nullptr;
    if (!table)
        return {};
    QString hint = QStringLiteral("Источник: ") + QString::fromStdString(table->Source());
    // Positions count characters from 1: a break goes after the first blank at or after the 50th
    // character of each line.
    for (qsizetype from = 49; from < hint.size();) {
        const qsizetype blank = hint.indexOf(QLatin1Char(' '), from);
        if (blank < 0)
            break;
        hint.insert(blank + 1, QLatin1Char('\n'));
        // The next line starts after the inserted break, at blank + 2, and its 50th character lies
        // 49 further on. A blank at 52 puts the break at 53 and resumes the search at 103.
        from = blank + 2 + 49;
    }
    return (hint + QLatin1Char('|')).toStdString();
}

// Starts the new category at its first parameter and period, which must be set before ShowBpNorm
// reads them. The notes grid is reloaded, so edits to the previous norm have to be stored
// beforehand.
void SelectBpCategory(TProfileV27& profile, TProfileEx& norms, TBpCriteriaPage& page, int category)
{
    page.Category = category;
    page.Params = BpParamItems(category);
    page.Param = 0;
    page.Period = 0;
    ShowBpNorm(profile, norms, page);
}

void ShowBpNorm(TProfileV27& profile, TProfileEx& norms, TBpCriteriaPage& page)
{
    page.PeriodEnabled = IsPeriodApplicable(page.Category, selectedCode(page));
    // Without a matching norm the notes grid keeps its contents, though PeriodEnabled is already
    // updated.
    const NormScale* norm = selectedNorm(profile, norms, page);
    if (!norm)
        return;
    LoadNormTable(*norm, kNotesTable, page.GridNotes);
}

void LoadBpCriteria(TProfileV27& profile, TProfileEx& norms, const TPercentiles& tables, TBpCriteriaPage& page)
{
    loadPairs(profile.BpThresholds, page.GridLevels);
    loadPairs(profile.BreakLimits, page.GridBreak);
    // An index the combo box does not hold leaves it as it was.
    if (profile.PercentileTable >= -1 && profile.PercentileTable <= tables.Count())
        page.Percentile = profile.PercentileTable;
    // Built from the page's item and not the profile's, so the hint matches the box even when the
    // index was refused.
    page.PercentileHint = PercentileHint(tables, page.Percentile);
    page.MorningBegin = profile.MorningBegin;
    page.MorningEnd = profile.MorningEnd;
    ShowBpNorm(profile, norms, page);
}

void StoreBpCriteria(const TBpCriteriaPage& page, TProfileV27& profile, TProfileEx& norms)
{
    profile.PercentileTable = page.Percentile;
    storePairs(page.GridLevels, BuiltInProfile().BpThresholds, profile.BpThresholds);
    storePairs(page.GridBreak, BuiltInProfile().BreakLimits, profile.BreakLimits);
    profile.MorningBegin = page.MorningBegin;
    profile.MorningEnd = page.MorningEnd;
    // Only the selected norm is written, as the notes grid holds no other.
    if (NormScale* norm = selectedNorm(profile, norms, page))
        StoreNormTable(page.GridNotes, kNotesTable, *norm);
}
