/*
 * Converts the ECG page between the profile record's integers and the cells and edits shown. Two
 * row tables tie each caption to a record field and a display form, and loading and storing walk
 * the same tables, so both directions stay in step. The QT formula, the ST lead mask and the
 * numeric edits lie outside the tables and are converted one by one. Storing reads the built-in
 * profile for cells that hold no usable number.
 */
#include "dialogs/analysis/profiles/ecgcriteria.h"

#include <string>

#include "dialogs/analysis/profiles/criteriavalues.h"
#include "core/codepage.h"

namespace {

// Each form needs a case in both shownText and storedValue, and the two cases must undo each other
// apart from rounding.
enum class TShown
{
    Number,
    Seconds, // samples shown as whole seconds
    SecondsOrEmpty, // as Seconds, 0 shown (and stored) as an empty cell
    YesNo,
    Steps, // 4-ms steps shown as milliseconds
    StepsOrEmpty,
    Auto, // milliseconds, 0 shown as "Авто"
};

// The array position fixes the grid row: entry i belongs to row i + 1, so inserting or reordering
// entries moves captions and values together.
struct TRow
{
    const char* caption;
    int32_t TProfileV27::*field;
    TShown shown;
};

const TRow kEcgRows[] = {
    { "Максимальное количество кластеров", &TProfileV27::MaxClusters, TShown::Number },
    { "Максимальное количество семейств в кластере", &TProfileV27::MaxFamilies, TShown::Number },
    { "Учитывать интервал RR при кластеризации", &TProfileV27::RrInClustering, TShown::YesNo },
    { "Интервал усреднения для расчета ЧСС, сек", &TProfileV27::HrAverageInterval, TShown::Seconds },
    { "Пороговое значение ЧСС при тахикардии, уд/мин", &TProfileV27::TachyHr, TShown::Number },
    { "Пороговое значение ЧСС при брадикардии, уд/мин", &TProfileV27::BradyHr, TShown::Number },
    { "Наименьшая продолжительность тахикардии, сек", &TProfileV27::TachyMinDuration, TShown::SecondsOrEmpty },
    { "Наименьшая продолжительность брадикардии, сек", &TProfileV27::BradyMinDuration, TShown::SecondsOrEmpty },
    { "Учитывать регулярность ритма при анализе тахи- и брадикардий", &TProfileV27::RhythmRegularity, TShown::YesNo },
    { "Минимальная длительность паузы, мс", &TProfileV27::MinPause, TShown::StepsOrEmpty },
    { "Максимальная длительность паузы, мс", &TProfileV27::MaxPause, TShown::StepsOrEmpty },
    { "Максимальный предэктопический интервал, мс", &TProfileV27::MaxPreEctopic, TShown::Steps },
    { "Длительность рефрактерного периода, мс", &TProfileV27::RefractoryPeriod, TShown::Auto },
    { "Пороговый интервал RR для выделения эпизодов R на T, мс", &TProfileV27::RonTRr, TShown::Auto },
    { "Порог преждевременности желудочковых экстрасистол, мс", &TProfileV27::VpbPrematurity, TShown::Auto },
};

const TRow kQtRows[] = {
    { "Корреляция комплексов, %", &TProfileV27::QtCorrelation, TShown::Number },
    { "Комплексов в кванте, не менее", &TProfileV27::QtMinComplexes, TShown::Number },
    { "Минимальный интервал RR, мс", &TProfileV27::QtMinRr, TShown::Steps },
};
// The formula sits directly below the three kQtRows entries, so a fourth entry there would take
// this row unless the constant moves too.
constexpr int kQtFormulaRow = 4;

std::string shownText(TShown shown, int32_t value)
{
    switch (shown) {
    case TShown::Number:
        return std::to_string(value);
    case TShown::Seconds:
        // Whole division drops part seconds: 1100 samples show as 4, and storing that cell gives
        // 1000.
        return std::to_string(value / 250);
    case TShown::SecondsOrEmpty:
        return value == 0 ? std::string() : std::to_string(value / 250);
    case TShown::YesNo:
        return value != 0 ? kYesNoItems[1] : kYesNoItems[0];
    case TShown::Steps:
        // Widened to 64 bits before multiplying, since a large record value times 4 could overflow
        // int32.
        return std::to_string(static_cast<int64_t>(value) * 4);
    case TShown::StepsOrEmpty:
        return value == 0 ? std::string() : std::to_string(static_cast<int64_t>(value) * 4);
    case TShown::Auto:
        return value == 0 ? std::string(kAutoText) : std::to_string(value);
    }
    return {};
}

// Reverses shownText for one cell. The result depends on three cases: a number is converted, an
// empty cell may mean 0, and other text falls back to `builtIn`, which is in record units and not
// in the units shown.
int32_t storedValue(TShown shown, const std::string& text, int32_t builtIn)
{
    double value = 0;
    const bool number = CellNumber(text, value);
    const int32_t whole = number ? TruncatedInt(value) : 0;
    switch (shown) {
    case TShown::Number:
        return number ? whole : builtIn;
    case TShown::Seconds:
        // The built-in value is reduced to seconds first so that both branches pass through the
        // same multiplication; a typed 5 gives 1250, and a huge entry stops at the int32 limit.
        return SaturatedProduct(number ? whole : builtIn / 250, 250);
    case TShown::SecondsOrEmpty:
        // Tested before the fallback, because an empty cell is no number either and would
        // otherwise bring back the built-in value instead of 0.
        if (text.empty())
            return 0;
        return SaturatedProduct(number ? whole : builtIn / 250, 250);
    case TShown::YesNo:
        // Text other than the yes item, in any letter case, counts as no.
        return core::EqualsNoCase(text, kYesNoItems[1]) ? 1 : 0;
    case TShown::Steps:
        // Milliseconds are cut to whole 4-ms steps: 1501 gives 375, which shows as 1500 after the
        // next load.
        return number ? whole / 4 : builtIn;
    case TShown::StepsOrEmpty:
        if (text.empty())
            return 0;
        return number ? whole / 4 : builtIn;
    case TShown::Auto:
        // The automatic caption does not parse as a number and so becomes 0, the value that
        // shownText turns back into that caption.
        return number ? whole : 0;
    }
    return builtIn;
}

template <std::size_t N> void setCaptions(TProfileGrid& grid, const TRow (&rows)[N])
{
    for (std::size_t i = 0; i < N; ++i)
        grid.SetText(0, static_cast<int>(i) + 1, rows[i].caption);
}

template <std::size_t N> void loadRows(TProfileGrid& grid, const TRow (&rows)[N], const TProfileV27& profile)
{
    for (std::size_t i = 0; i < N; ++i)
        grid.SetText(1, static_cast<int>(i) + 1, shownText(rows[i].shown, profile.*rows[i].field));
}

// The same member pointer picks the target field and its fallback, so a row cannot take the
// default of another field.
template <std::size_t N> void storeRows(const TProfileGrid& grid, const TRow (&rows)[N], TProfileV27& profile)
{
    const TProfileV27& builtIn = BuiltInProfile();
    for (std::size_t i = 0; i < N; ++i)
        profile.*rows[i].field
            = storedValue(rows[i].shown, grid.Text(1, static_cast<int>(i) + 1), builtIn.*rows[i].field);
}

} // namespace

TEcgCriteriaPage::TEcgCriteriaPage()
{
    setCaptions(GridEcg, kEcgRows);
    setCaptions(GridQt, kQtRows);
    GridQt.SetText(0, kQtFormulaRow, "Расчет корригированного QT");
}

void LoadEcgCriteria(const TProfileV27& profile, TEcgCriteriaPage& page)
{
    loadRows(page.GridEcg, kEcgRows, profile);
    loadRows(page.GridQt, kQtRows, profile);
    // A formula code other than 1 or 2 shows as item 0, which also keeps the array index in range;
    // a later store then writes 0.
    const int formula = profile.QtFormula == 1 || profile.QtFormula == 2 ? profile.QtFormula : 0;
    page.GridQt.SetText(1, kQtFormulaRow, kQtFormulaItems[static_cast<std::size_t>(formula)]);
    // The shift binds tighter than the `&`, so this tests a single bit. The list position is not
    // the bit number: the fourth item, index 3, reads bit 4.
    for (std::size_t i = 0; i < kStCorrBits.size(); ++i)
        page.StCorr[i] = (profile.StLeadMask >> kStCorrBits[i] & 1) != 0;
    page.Elev = profile.StElevation * 0.01;
    // The record keeps depression as a negative number of hundredths, so -10 shows as 0.10; the
    // store negates it again.
    page.Depr = profile.StDepression * -0.01;
    page.Depth = profile.StDepth;
    page.QtMaxLevel = profile.QtLongLevel;
    page.QtMinLevel = profile.QtShortLevel;
    page.QtDepth = profile.QtDepth;
}

void StoreEcgCriteria(const TEcgCriteriaPage& page, TProfileV27& profile)
{
    storeRows(page.GridEcg, kEcgRows, profile);
    storeRows(page.GridQt, kQtRows, profile);
    // Set first so that a cell matching none of the formula items leaves 0.
    profile.QtFormula = 0;
    for (std::size_t i = 0; i < kQtFormulaItems.size(); ++i) {
        if (page.GridQt.Text(1, kQtFormulaRow) == kQtFormulaItems[i])
            profile.QtFormula = static_cast<int32_t>(i);
    }
    // Rebuilt from zero, so an unchecked item loses its bit. With only the first and fourth items
    // checked the mask is 1 + 16 = 17.
    profile.StLeadMask = 0;
    for (std::size_t i = 0; i < kStCorrBits.size(); ++i) {
        if (page.StCorr[i])
            profile.StLeadMask |= 1 << kStCorrBits[i];
    }
    profile.StElevation = TruncatedHundredths(page.Elev);
    profile.StDepression = -TruncatedHundredths(page.Depr);
    profile.StDepth = TruncatedInt(page.Depth);
    profile.QtLongLevel = TruncatedInt(page.QtMaxLevel);
    profile.QtShortLevel = TruncatedInt(page.QtMinLevel);
    profile.QtDepth = TruncatedInt(page.QtDepth);
}

// The level being left is the one that gives way. With long 300 and short 350, leaving the long
// edit makes both 350, while leaving the short edit makes both 300. A level of 0 or below takes no
// part in the comparison, so neither value changes.
bool QtLevelsExit(TEcgCriteriaPage& page, bool leavingLong)
{
    if (page.QtMaxLevel <= 0 || page.QtMinLevel <= 0)
        return false;
    if (leavingLong && page.QtMaxLevel < page.QtMinLevel) {
        page.QtMaxLevel = page.QtMinLevel;
        return true;
    }
    if (!leavingLong && page.QtMinLevel > page.QtMaxLevel) {
        page.QtMinLevel = page.QtMaxLevel;
        return true;
    }
    return false;
}
