/*
 * Holds the default colours and the captions of the display scheme and gives range-checked access
 * to them. Both tables are indexed by the color::Entry numbers, so the place of a row is its
 * meaning. Each TColorTable starts as a copy of the defaults and owns its colours from then on,
 * while the captions are constant and common to all tables. ColorTable() hands out the one shared
 * instance.
 */
#include "foundation/colortable.h"

#include <bit>

#include "formats/violate.h"

// The setting holds the entries as the memory of this array; the stored layout is little-endian.
static_assert(std::endian::native == std::endian::little);

namespace {

// The row number is the entry index, so a row may be recoloured but not moved. Red sits in the low
// byte: RgbColor(0, 128, 255) in row 2 is 0x00FF8000. Rows 0 and 3 are system colours, 0x80000005
// and 0x80000018, whose low byte is an index and not red. A list that is too short still compiles,
// because std::array fills the missing rows with 0, which is black.
constexpr std::array<TColor, TColorTable::kCount> kDefaultColors = {
    clWindow, // 0
    RgbColor(192, 192, 192), // 1
    RgbColor(0, 128, 255), // 2
    clInfoBk, // 3
    RgbColor(0, 0, 255), // 4
    RgbColor(0, 200, 0), // 5
    RgbColor(0, 255, 0), // 6
    RgbColor(0, 140, 0), // 7
    RgbColor(200, 255, 85), // 8
    RgbColor(0, 0, 255), // 9
    RgbColor(0, 200, 255), // 10
    RgbColor(255, 0, 255), // 11
    RgbColor(255, 0, 0), // 12
    RgbColor(175, 0, 0), // 13
    RgbColor(128, 0, 128), // 14
    RgbColor(0, 200, 150), // 15
    RgbColor(0, 0, 200), // 16
    RgbColor(175, 0, 240), // 17
    RgbColor(128, 128, 0), // 18
    RgbColor(0, 0, 128), // 19
    RgbColor(255, 0, 0), // 20
    RgbColor(0, 0, 255), // 21
    RgbColor(175, 0, 240), // 22
    RgbColor(0, 200, 0), // 23
    RgbColor(0, 200, 200), // 24
    RgbColor(255, 0, 255), // 25
    RgbColor(160, 160, 164), // 26
    RgbColor(0, 0, 255), // 27
    RgbColor(255, 0, 0), // 28
    RgbColor(0, 128, 0), // 29
    RgbColor(255, 0, 0), // 30
    RgbColor(192, 192, 192), // 31
    RgbColor(0, 0, 255), // 32
    RgbColor(255, 0, 0), // 33
    RgbColor(255, 255, 0), // 34
    RgbColor(255, 0, 0), // 35
    RgbColor(0, 200, 0), // 36
    RgbColor(0, 0, 255), // 37
    RgbColor(255, 0, 0), // 38
    RgbColor(255, 0, 255), // 39
    RgbColor(0, 0, 255), // 40
    RgbColor(128, 128, 0), // 41
    RgbColor(0, 128, 0), // 42
    RgbColor(0, 0, 128), // 43
    RgbColor(255, 0, 0), // 44
    RgbColor(255, 255, 0), // 45
    RgbColor(255, 0, 0), // 46
    RgbColor(255, 0, 0), // 47
    RgbColor(0, 255, 0), // 48
    RgbColor(0, 0, 255), // 49
    RgbColor(0, 255, 255), // 50
    RgbColor(128, 0, 0), // 51
    RgbColor(255, 0, 255), // 52
    RgbColor(0, 128, 0), // 53
    RgbColor(128, 128, 0), // 54
    RgbColor(160, 160, 164), // 55
    RgbColor(255, 0, 0), // 56
    RgbColor(230, 230, 0), // 57
    RgbColor(0, 255, 0), // 58
    RgbColor(255, 0, 0), // 59
    RgbColor(0, 0, 255), // 60
    RgbColor(114, 170, 233), // 61
    RgbColor(14, 200, 3), // 62
    RgbColor(255, 0, 255), // 63
    RgbColor(0, 255, 255), // 64
    RgbColor(0, 0, 128), // 65
    RgbColor(255, 0, 0), // 66
    RgbColor(0, 0, 255), // 67
};

// Must run parallel to kDefaultColors. Rows 5 to 18 take the base-rhythm names, so kind 0 is
// captioned by row 5 and kind 13 by row 18. A missing row would shift the later captions and leave
// an empty one at the end.
constexpr std::array<std::string_view, TColorTable::kCount> kCaptions = {
    "Цвет фона",
    "Разделительные линии",
    "Метки на графиках и трендах",
    "Фон Навигатора",
    "Метки Навигатора",
    formats::RhythmNames[0],
    formats::RhythmNames[1],
    formats::RhythmNames[2],
    formats::RhythmNames[3],
    formats::RhythmNames[4],
    formats::RhythmNames[5],
    formats::RhythmNames[6],
    formats::RhythmNames[7],
    formats::RhythmNames[8],
    formats::RhythmNames[9],
    formats::RhythmNames[10],
    formats::RhythmNames[11],
    formats::RhythmNames[12],
    formats::RhythmNames[13],
    "Нормальные комплексы",
    "Желудочковые комплексы",
    "Наджелудочковые экстрасистолы",
    "Стимулированные комплексы",
    "Артефакты",
    "Неопределенные комплексы",
    "Паузы",
    "Неразмеченные участки ЭКГ",
    "Стимуляция предсердий",
    "Стимуляция желудочков",
    "Интервалы NN",
    "Другие интервалы RR (не NN)",
    "Артефактные интервалы",
    "Вариация коротких участков",
    "Распределение интервалов RR",
    "Пороговые значения ВКР",
    "Диапазон очень низких частот",
    "Диапазон низких частот",
    "Диапазон высоких частот",
    "1 комплекс в кванте всего",
    "Нет комплексов подряд",
    "2 комплекса подряд",
    "3 комплекса подряд",
    "4 комплекса подряд",
    "Более 4 комплексов подряд",
    "Пороги элевации и депрессии ST",
    "Значительная динамика ST",
    "Ишемическая динамика ST",
    "Систолическое АД",
    "Среднее динамическое АД",
    "Диастолическое АД",
    "Пульсовое АД",
    "Частота пульса",
    "Двойное произведение САД на ЧП",
    "Вегетативный индекс Кердо",
    "Показатели гемодинамики",
    "Неактивное время суток",
    "Гипертонические эпизоды",
    "Гипотонические эпизоды",
    "Эпизоды нормального давления",
    "Давление в манжете",
    "Осцилляция в манжете",
    "Осцилляция в аорте",
    "Тоны Короткова (Сигнал ДПВ)",
    "Гистограмма частоты пульса по Осц",
    "Гистограмма частоты пульса по Аус",
    "Отметка скаттерограммы",
    "Регрессия оси Y по оси X",
    "Регрессия оси X по оси Y",
};

} // namespace

TColorTable::TColorTable()
{
    SetDefaults();
}

void TColorTable::Assign(const TColorTable& other)
{
    // The values are copied into this table's own array, so pointers taken from Data() stay valid
    // and see the new colours.
    m_colors = other.m_colors;
}

void TColorTable::SetDefaults()
{
    m_colors = kDefaultColors;
}

void TColorTable::SetColor(int index, TColor color)
{
    // The range is tested before the cast, since a negative int would become a huge index. Writes
    // through Data() do not pass this test.
    if (index >= 0 && index < kCount)
        m_colors[static_cast<std::size_t>(index)] = color;
}

TColor TColorTable::Color(int index) const
{
    // 0 is also plain black, so the result does not tell a bad index from a black entry.
    return index >= 0 && index < kCount ? m_colors[static_cast<std::size_t>(index)] : 0;
}

TColor TColorTable::ClassColor(char classLetter) const
{
    // The letter order must match entries 19 to 24, because the position is added to ClassNormal:
    // 's' is folded to 'S', found at 2, and gives entry 21.
    static constexpr std::string_view kClassLetters = "NVSPAU";
    const char upper
        = classLetter >= 'a' && classLetter <= 'z' ? static_cast<char>(classLetter - 'a' + 'A') : classLetter;
    const std::size_t pos = upper == '\0' ? std::string_view::npos : kClassLetters.find(upper);
    return Color(pos == std::string_view::npos ? color::Unmarked : color::ClassNormal + static_cast<int>(pos));
}

std::string_view TColorTable::Caption(int index)
{
    // The view points at constant data, so it stays valid for the whole run.
    return index >= 0 && index < kCount ? kCaptions[static_cast<std::size_t>(index)] : std::string_view();
}

TColorTable& ColorTable()
{
    // Built on the first call, which makes it usable from other static initialisers too.
    static TColorTable table;
    return table;
}
