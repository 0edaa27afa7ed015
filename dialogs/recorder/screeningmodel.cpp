/*
 * Turns a binary screening record into display texts by means of a fixed table of rows.
 * ScreeningRows holds the title, byte offset and kind of each row; ScreeningTexts walks that
 * table, reads the 32-bit word at the offset and hands it to the formatter for the kind. A zero
 * word comes out as a dash whatever its kind.
 */
#include "dialogs/recorder/screeningmodel.h"

#include <algorithm>
#include <cstring>

#include "formats/tdvxscreening.h"
#include "core/format.h"

namespace {

constexpr const char* kNone = "—";

} // namespace

const std::array<TScreeningRow, kScreeningRows>& ScreeningRows()
{
    using V = TScreeningValue;
    // The order is that of the display, not of the record: offset 64 comes before 56, and offsets
    // 8 and 32 have no row. An offset must leave four bytes inside the record, as ScreeningTexts
    // does not check it.
    static const std::array<TScreeningRow, kScreeningRows> rows = { {
        { "Одиночных желудочковых экстрасистол", 0, V::Count, 0 },
        { "Желудочковых куплетов", 4, V::Count, 0 },
        { "Продолжительность желудочковых пробежек", 12, V::Duration, 0 },
        { "Длительность эпизодов желудочковой бигеминии", 16, V::Duration, 0 },
        { "Длительность эпизодов желудочковой тригеминии", 20, V::Duration, 0 },
        { "Одиночных наджелудочковых экстрасистол", 24, V::Count, 3 },
        { "Наджелудочковых куплетов", 28, V::Count, 3 },
        { "Продолжительность наджелудочковых пробежек", 36, V::Duration, 3 },
        { "Длительность эпизодов наджелудочковой бигеминии", 40, V::Duration, 3 },
        { "Длительность эпизодов наджелудочковой тригеминии", 44, V::Duration, 3 },
        { "Количество пауз", 48, V::Count, 0 },
        { "Выскальзывающих комплексов", 52, V::Count, 0 },
        { "Длительность идиовентрикулярных ритмов", 64, V::Duration, 0 },
        { "Продолжительность тахикардии", 56, V::Duration, 3 },
        { "Продолжительность брадикардии", 60, V::Duration, 3 },
        { "Средняя дисперсия смещения сегмента ST", 68, V::StValue, 0 },
        { "Средняя дисперсия наклона сегмента ST", 72, V::StValue, 0 },
    } };
    return rows;
}

std::string FormatCount(std::int32_t n)
{
    return n == 0 ? kNone : std::to_string(n);
}

std::string FormatDuration(std::int32_t n, std::int32_t rate)
{
    if (n == 0)
        return kNone;
    // With n = 922500 and rate = 250 this is 3690 s, shown as " 1:01:30". A negative rate falls
    // back to 250 just as zero does.
    const std::int64_t seconds = std::int64_t { n } / (rate > 0 ? rate : 250);
    return core::Format("%2lld:%2.2lld:%2.2lld", static_cast<long long>(seconds / 3600),
        static_cast<long long>(seconds % 3600 / 60), static_cast<long long>(seconds % 60));
}

std::string FormatStValue(std::int32_t n, std::int32_t bits)
{
    if (n == 0)
        return kNone;
    // Bit counts outside any ADC would shift past the word.
    const std::int32_t b = std::clamp(bits, 0, 40);
    // At 12 bits the step is 2500 >> 2 = 625, so n = 16 gives 16 x 625 x 0.001 = 10 µV. The right
    // shift drops fractions: 14 bits give 156, not 156.25.
    const std::int64_t step = b <= 10 ? std::int64_t { 2500 } << (10 - b) : std::int64_t { 2500 } >> (b - 10);
    return core::Format("%1.0f мкВ", static_cast<double>(n) * static_cast<double>(step) * 0.001);
}

TScreeningTexts ScreeningTexts(const TdvxScreening& screening, std::int32_t rate, std::int32_t bits)
{
    TScreeningTexts texts;
    const auto* bytes = reinterpret_cast<const unsigned char*>(&screening);
    for (std::size_t i = 0; i < kScreeningRows; ++i) {
        const TScreeningRow& row = ScreeningRows()[i];
        std::int32_t value = 0;
        // Copying the bytes avoids reading an integer through a cast pointer, which would depend
        // on alignment and aliasing rules.
        std::memcpy(&value, bytes + row.Offset, sizeof value);
        switch (row.Kind) {
        case TScreeningValue::Count:
            texts[i] = FormatCount(value);
            break;
        case TScreeningValue::Duration:
            texts[i] = FormatDuration(value, rate);
            break;
        case TScreeningValue::StValue:
            texts[i] = FormatStValue(value, bits);
            break;
        }
    }
    return texts;
}
