#include "widgets/pagepieces/quantpages.h"

#include "formats/complex.h"
#include "formats/stquant.h"
#include "study/recognize/beats/complexlist.h"

namespace {

constexpr std::string_view kQuantDesktop = "Desktop";

} // namespace

std::string ComplexCountText(int n)
{
    const char* ending = " комплексов";
    if (n == 1)
        ending = " комплекс";
    else if (n >= 2 && n <= 4)
        ending = " комплекса";
    return std::to_string(n) + ending;
}

std::string QuantQualityText(std::uint32_t status)
{
    const auto run = static_cast<int>(status >> 16);
    if (run < 2)
        return "Нет комплексов подряд";
    return ComplexCountText(run) + " подряд";
}

std::optional<TQuantSpan> QuantShowSpan(const TComplexList& complexes, std::int32_t quantPosition)
{
    const std::int32_t first = complexes.FindComplexIndex(quantPosition);
    if (first < 0 || first + formats::QuantComplexes - 1 >= complexes.Count())
        return std::nullopt;
    TQuantSpan span;
    span.Start = formats::ComplexStart(*complexes[first]);
    span.End = formats::ComplexEnd(*complexes[first + formats::QuantComplexes - 1]);
    span.Centre = static_cast<std::int32_t>((static_cast<std::int64_t>(span.Start) + span.End) / 2);
    return span;
}

bool TGridWidths::Read(TSettingsStore& store, std::string_view name)
{
    if (!store.openSection(kQuantDesktop, false))
        return false;
    const bool read = store.readGridColWidths(name, *this);
    store.closeSection();
    return read;
}

bool TGridWidths::Write(TSettingsStore& store, std::string_view name) const
{
    return store.storeInSection(kQuantDesktop, [&] { return store.writeGridColWidths(name, *this); });
}
