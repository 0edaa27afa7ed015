/*
 * Holds the legend's content and arithmetic. The constant tables tie colour-table entries to
 * captions and are gathered into ten groups; one pair of functions picks group ids for the short
 * or the full legend, LegendLines expands those ids into flat lines, and LegendLayout turns the
 * line counts into pixel sizes. The functions keep no state between calls, so a caller can repeat
 * the chain whenever its view changes.
 */
#include "dialogs/setup/legendmodel.h"

#include <algorithm>

namespace {

// The order of the rows is the order on screen. The groups hold spans over these arrays and not
// copies, which works because the arrays live as long as the program.
constexpr TLegendEntry kRhythm[] = {
    { 5, "Нормальный синусовый ритм" },
    { 6, "Синусовая тахикардия" },
    { 7, "Синусовая брадикардия" },
    { 8, "Синусовая аритмия" },
    { 9, "Предсердный ритм" },
    { 10, "Узловой ритм" },
    { 11, "Миграция водителя ритма" },
    { 12, "Мерцание предсердий" },
    { 13, "Трепетание предсердий" },
    { 14, "Идиовентрикулярный ритм" },
    { 15, "Регулярный ритм" },
    { 16, "Нерегулярный ритм" },
    { 17, "Стимулированный ритм" },
    { 18, "Другой базовый ритм" },
};
constexpr TLegendEntry kMarks[] = {
    { 19, "Нормальные комплексы" },
    { 20, "Желудочковые комплексы" },
    { 21, "Наджелудочковые экстрасистолы" },
    { 22, "Стимулированные комплексы" },
    { 23, "Артефакты" },
    { 24, "Неопределенные комплексы" },
    { 25, "Паузы" },
    { 26, "Неразмеченные участки ЭКГ" },
    { 27, "Стимуляция предсердий" },
    { 28, "Стимуляция желудочков" },
};
// These entries are named singly because several groups repeat them; kNn, for instance, appears in
// three. One definition keeps number and caption the same everywhere.
constexpr TLegendEntry kNn = { 29, "Интервалы NN" };
constexpr TLegendEntry kOtherRr = { 30, "Другие интервалы RR (не NN)" };
constexpr TLegendEntry kArtifactRr = { 31, "Артефактные интервалы" };
constexpr TLegendEntry kShortVariation = { 32, "Вариация коротких участков" };
constexpr TLegendEntry kRrDistribution = { 33, "Распределение интервалов RR" };
constexpr TLegendEntry kVkr = { 34, "Пороговые значения ВКР" };
constexpr TLegendEntry kVlf = { 35, "Диапазон очень низких частот" };
constexpr TLegendEntry kLf = { 36, "Диапазон низких частот" };
constexpr TLegendEntry kHf = { 37, "Диапазон высоких частот" };
// This is the union of the four smaller groups that follow. The full legend lists it once in their
// place, so an entry added to one of them belongs here too.
constexpr TLegendEntry kVariability[]
    = { kNn, kOtherRr, kArtifactRr, kShortVariation, kRrDistribution, kVkr, kVlf, kLf, kHf };
constexpr TLegendEntry kRhythmogram[] = { kNn, kOtherRr, kArtifactRr };
constexpr TLegendEntry kShortSegments[] = { kShortVariation, kRrDistribution, kVkr };
constexpr TLegendEntry kScatter[] = { kNn, kOtherRr, kArtifactRr, kRrDistribution };
constexpr TLegendEntry kSpectrum[] = { kVlf, kLf, kHf };
constexpr TLegendEntry kSt[] = { { 45, "Значительная динамика" }, { 46, "Ишемическая динамика" } };
constexpr TLegendEntry kQuanta[] = {
    { 38, "1 комплекс в кванте всего" },
    { 39, "Нет комплексов подряд" },
    { 40, "2 комплекса подряд" },
    { 41, "3 комплекса подряд" },
    { 42, "4 комплекса подряд" },
    { 43, "Более 4 комплексов подряд" },
};
constexpr TLegendEntry kRegression[] = { { 66, "Регрессия оси Y по оси X" }, { 67, "Регрессия оси X по оси Y" } };

} // namespace

const std::array<TLegendGroup, 10>& LegendGroups()
{
    // A group is found by using its TLegendGroupId as the index, so the rows must stay in the
    // order of the enum. Titles are no key: three groups share "Вариабельность ритма".
    static const std::array<TLegendGroup, 10> groups = { {
        { "Базовый ритм", kRhythm },
        { "Разметка ЭКГ", kMarks },
        { "Вариабельность ритма", kVariability },
        { "Ритмограмма", kRhythmogram },
        { "Вариабельность ритма", kShortSegments },
        { "Вариабельность ритма", kScatter },
        { "Спектральный анализ", kSpectrum },
        { "Динамика сегмента ST", kSt },
        { "Раскраска квантов", kQuanta },
        { "Корреляция и регрессия", kRegression },
    } };
    return groups;
}

std::vector<TLegendLine> LegendLines(const std::vector<TLegendGroupId>& groups)
{
    std::vector<TLegendLine> lines;
    // For { G8 } the result is three lines: the title with mark 68, then entries 45 and 46.
    for (const TLegendGroupId id : groups) {
        const TLegendGroup& group = LegendGroups()[id];
        lines.push_back({ kLegendHeaderMark, group.Title });
        for (const TLegendEntry& entry : group.Entries)
            lines.push_back({ entry.Entry, entry.Name });
    }
    return lines;
}

std::vector<TLegendGroupId> ShortLegendGroups(const TLegendView& view)
{
    std::vector<TLegendGroupId> groups;
    const int s = view.UpperSubPage;
    switch (view.UpperPage) {
    case 0:
        if (view.HasEcg)
            groups.push_back(G1);
        break;
    case 1:
    case 2:
    case 3:
        groups.push_back(G2);
        break;
    case 4:
        // Sub-page 0 gives G4 and G1, 2 gives G4 and G5, 6 gives G4 and G7; 4 and 5 give G6 alone,
        // and any other gives G4 alone.
        groups.push_back(s == 4 || s == 5 ? G6 : G4);
        if (s == 0)
            groups.push_back(G1);
        else if (s == 2)
            groups.push_back(G5);
        else if (s == 6)
            groups.push_back(G7);
        break;
    case 5:
    case 6:
        // Sub-page 1 adds nothing here and leaves the choice to the fallback at the end. The
        // default of -1 gets G9.
        if (s == 3)
            groups.push_back(G10);
        else if (s != 1)
            groups.push_back(G9);
        if (view.UpperPage == 5 && s == 2)
            groups.push_back(G8);
        break;
    case 7:
        if (view.HasEcg)
            groups.push_back(G2);
        break;
    default:
        break;
    }
    const bool hasMarks = std::find(groups.begin(), groups.end(), G2) != groups.end();
    // Over the ECG page, G2 is added unless it is already there, so it never appears twice; over
    // another lower page it only fills an empty list. Either way the result has at least one
    // group. Page 4, sub-page 0 over the ECG gives G4, G1, G2.
    if (view.LowerPage == 0 ? !hasMarks : groups.empty())
        groups.push_back(G2);
    return groups;
}

std::vector<TLegendGroupId> FullLegendGroups(bool second)
{
    if (second)
        return { G3, G8, G9, G10 };
    return { G1, G2 };
}

TLegendLayout LegendLayout(int firstLines, int secondLines)
{
    TLegendLayout layout;
    layout.FirstHeight = firstLines * TLegendLayout::kItemHeight;
    // The full legend has 26 and 23 lines, so its lists are 338 and 299 pixels high, the box is
    // 494 by 356, the client area 510 by 407 and the button top 375. The box height follows the
    // first list alone, which therefore has to be the taller one.
    if (secondLines >= 0) {
        layout.SecondHeight = secondLines * TLegendLayout::kItemHeight;
        layout.BoxWidth = 2 * TLegendLayout::kListWidth + 26;
        layout.BoxHeight = layout.FirstHeight + 18;
    } else {
        layout.BoxWidth = TLegendLayout::kListWidth + 18;
        // With one list the box gets 30 pixels more below it than with two, to make room for the
        // tool buttons; in the full legend they fit under the shorter second list.
        layout.BoxHeight = layout.FirstHeight + 48;
    }
    layout.ClientWidth = layout.BoxWidth + 16;
    layout.ClientHeight = layout.BoxHeight + 51;
    layout.ButtonTop = layout.ClientHeight - 32;
    return layout;
}
