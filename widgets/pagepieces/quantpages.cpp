/*
 * Works out figures and texts for a quantum, a run of neighbouring complexes, and stores grid
 * column widths. The mean rate goes by the quantum's index, while the shown span is found from its
 * sample position in the complex list. TGridWidths passes itself to the settings store, which
 * reads or writes the widths through it.
 */
#include "widgets/pagepieces/quantpages.h"

#include <algorithm>

#include "formats/complex.h"
#include "formats/stquant.h"
#include "study/recognize/beats/complexlist.h"

namespace {

constexpr std::string_view kQuantDesktop = "Desktop";

} // namespace

int QuantMeanHeartRate(const TComplexList& complexes, std::int32_t index)
{
    // Index 2 covers beats 16 to 23. Index 0 starts at beat 1, because each beat is checked
    // together with the one before it.
    const std::int64_t first = std::max<std::int64_t>(8 * std::int64_t { index }, 1);
    const std::int64_t last = std::min<std::int64_t>(8 * std::int64_t { index } + 7, complexes.Count() - 1);
    std::int64_t sum = 0;
    int counted = 0;
    for (std::int64_t b = first; b <= last; ++b) {
        const TComplex& c = *complexes[static_cast<std::int32_t>(b)];
        const TComplex& p = *complexes[static_cast<std::int32_t>(b - 1)];
        if (c.Class == formats::ComplexClassArtefact || p.Class == formats::ComplexClassArtefact)
            continue;
        // An Rr of 250 gives 60. A zero Rr gives rate 0 and is left out below, as is 751, which
        // gives 19, while 750 gives 20 and counts.
        const int rate = c.Rr != 0 ? 15000 / c.Rr : 0;
        if (rate < 20)
            continue;
        sum += rate;
        ++counted;
    }
    return counted > 0 ? static_cast<int>(sum / counted) : 0;
}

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
    // The upper 16 bits hold the run length: 0x00030000 gives 3 and "3 комплекса подряд".
    const auto run = static_cast<int>(status >> 16);
    if (run < 2)
        return "Нет комплексов подряд";
    return ComplexCountText(run) + " подряд";
}

std::optional<TQuantSpan> QuantShowSpan(const TComplexList& complexes, std::int32_t quantPosition)
{
    const std::int32_t first = complexes.FindComplexIndex(quantPosition);
    // A quantum cut short by the end of the list has no span.
    if (first < 0 || first + formats::QuantComplexes - 1 >= complexes.Count())
        return std::nullopt;
    TQuantSpan span;
    span.Start = formats::ComplexStart(*complexes[first]);
    span.End = formats::ComplexEnd(*complexes[first + formats::QuantComplexes - 1]);
    // The sum is taken in 64 bits, so two large positions cannot overflow before the halving.
    span.Centre = static_cast<std::int32_t>((static_cast<std::int64_t>(span.Start) + span.End) / 2);
    return span;
}

bool TGridWidths::Read(TSettingsStore& store, std::string_view name)
{
    if (!store.openSection(kQuantDesktop, false))
        return false;
    const bool read = store.readGridColWidths(name, *this);
    // The opened section is closed whether or not the widths were read.
    store.closeSection();
    return read;
}

bool TGridWidths::Write(TSettingsStore& store, std::string_view name) const
{
    return store.storeInSection(kQuantDesktop, [&] { return store.writeGridColWidths(name, *this); });
}
