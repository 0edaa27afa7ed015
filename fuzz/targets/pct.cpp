// The percentile tables ".pct": loaded as the start-up loads them, offered by the profile dialog's
// blood-pressure page, and looked up as the blood-pressure analysis takes a child's limits.
#include <algorithm>
#include <memory>

#include "dialogs/analysis/profiles/bpcriteria.h"
#include "foundation/percentiles.h"
#include "foundation/profilerecord.h"
#include "fuzz/fuzztarget.h"
#include "core/bytes.h"
#include "core/codepage.h"

namespace {

// A record as the tables are stored: name, source text, the age range, rows keyed by height.
void appendTable(fuzz::Bytes& out, const char* name, const char* source, int32_t minAge, int32_t maxAge,
    int32_t firstHeight)
{
    fuzz::Bytes head(292, 0);
    const std::string n = core::Utf8ToCp1251(name);
    const std::string s = core::Utf8ToCp1251(source);
    std::copy(n.begin(), n.end(), head.begin());
    std::copy(s.begin(), s.end(), head.begin() + 30);
    core::ByteWriter w(out);
    w.bytes(head);
    w.i32(minAge);
    w.i32(maxAge);
    for (int row = 0; row < 16; ++row) {
        w.i32(firstHeight + 5 * row);
        for (int pair = 0; pair < 4; ++pair) {
            w.i32(60 + row + 2 * pair); // diastolic
            w.i32(100 + row + 3 * pair); // systolic
        }
    }
}

} // namespace

HOLTER_FUZZ_TARGET(pct)
{
    TPercentiles tables;
    tables.LoadFromFile(fuzz::ScratchFile("tables.pct", input));
    if (input.size() % kPercentileRecordSize != 0) {
        FUZZ_CHECK(tables.Count() == 0);
        return;
    }
    FUZZ_CHECK(static_cast<std::size_t>(tables.Count())
        == std::min(input.size() / kPercentileRecordSize, kMaxPercentileRecords));
    FUZZ_CHECK(tables.GetItem(-1) == nullptr && tables.GetItem(tables.Count()) == nullptr);

    const std::vector<std::string> items = PercentileItems(tables);
    FUZZ_CHECK(items.size() == static_cast<std::size_t>(tables.Count()) + 1);
    for (const std::string& item : items)
        FUZZ_CHECK(core::IsValidUtf8(item));

    // The profile page shows the chosen table with its source.
    auto profile = std::make_unique<TProfileV27>(BuiltInProfile());
    TProfileEx norms;
    norms.LoadDefaults();
    for (int number = 1; number <= tables.Count() && number <= 4; ++number) {
        profile->PercentileTable = number;
        TBpCriteriaPage page;
        LoadBpCriteria(*profile, norms, tables, page);
        FUZZ_CHECK(page.Percentile == number);
        FUZZ_CHECK(core::IsValidUtf8(page.PercentileHint));
    }

    // The analysis: sex 1 or 2, age and height of a child, day and night; a pair is never half
    // empty, and it is one of the record's own.
    for (int index = 0; index < tables.Count() && index < 16; ++index) {
        const TPercentileRecord& record = *tables.GetItem(index);
        for (int sex = 0; sex <= 3; ++sex)
            for (const int age : { -1, 0, 7, 17, 2147483647 })
                for (const int height : { -5, 0, 1, 120, 2147483647 })
                    for (int half = 0; half <= 2; ++half) {
                        const PercentilePair* pair = PercentileLookup(record, sex, age, height, half);
                        if (!pair)
                            continue;
                        FUZZ_CHECK(sex >= 1 && sex <= 2 && half <= 1 && height > 0);
                        FUZZ_CHECK(pair->First != 0 && pair->Second != 0);
                        const auto* begin = reinterpret_cast<const uint8_t*>(record.Rows.data());
                        const auto* at = reinterpret_cast<const uint8_t*>(pair);
                        FUZZ_CHECK(at >= begin && at < begin + sizeof record.Rows);
                    }
    }
}

HOLTER_FUZZ_SEEDS(pct)
{
    fuzz::Bytes two;
    appendTable(two, "Мальчики", "Источник: рекомендации по измерению давления у детей и подростков", 1, 17, 80);
    appendTable(two, "Девочки", "", 1, 17, 78);
    fuzz::Bytes open;
    appendTable(open, "Все", "без ограничения возраста", 2147483647, -2147483647, 100);
    fuzz::Bytes ragged = two;
    ragged.push_back(0);
    return { two, open, ragged };
}
