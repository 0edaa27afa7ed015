/*
 * Turns a diary event code into its text by indexing a fixed table.
 */
#include "foundation/diaryevents.h"

#include <array>
#include <string_view>

namespace {

constexpr uint32_t kFirstCode = 101;

// The position is the code minus 101, so code 118 reads row 17; a text inserted in the middle
// would rename the codes after it.
constexpr std::array<std::string_view, 18> kTexts = {
    "Физическая нагрузка",
    "Работа",
    "Прием пищи",
    "Позитивные эмоции",
    "Отдых",
    "Сон",
    "Боль",
    "Негативные эмоции",
    "Головокружение",
    "Сердцебиение",
    "Слабость",
    "Пробуждение",
    "Прогулка",
    "Лечебные процедуры",
    "Прием лекарств",
    "Вождение автомобиля",
    "Стресс",
    "Другое (см. дневник пациента)",
};

} // namespace

std::string DiaryEventText(uint32_t code)
{
    if (code < kFirstCode || code - kFirstCode >= kTexts.size())
        return {};
    return std::string(kTexts[code - kFirstCode]);
}
