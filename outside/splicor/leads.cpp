// The leads a choice word can name, and the choice word itself.
#include "outside/splicor/splicor.h"

#include <array>

namespace splicor {

namespace {

constexpr std::int32_t kFieldBits = 5;
constexpr std::int32_t kFieldMask = (1 << kFieldBits) - 1;
constexpr std::int32_t kReservedMask = ~((1 << (3 * kFieldBits)) - 1);

// Numbers of the standard leads: I, II, III, aVR, aVL, aVF, V1..V6.
constexpr std::int32_t kLeadAvf = 6;
constexpr std::int32_t kLeadV1 = 7;
constexpr std::int32_t kLeadV5 = 11;

// Dower's EASI coefficients (Dower, Yakush, Nazzal, Jutzy, Ruiz 1988, "Deriving the 12-lead
// electrocardiogram from four (EASI) electrodes"): each standard lead as a x ES + b x AS + c x AI.
constexpr std::array<std::array<double, 3>, 12> kEasi { {
    { 0.026, -0.174, 0.701 }, // I
    { -0.002, 1.098, -0.763 }, // II
    { -0.028, 1.272, -1.464 }, // III
    { -0.012, -0.462, 0.031 }, // aVR
    { 0.027, -0.723, 1.082 }, // aVL
    { -0.015, 1.185, -1.114 }, // aVF
    { 0.641, -0.391, 0.080 }, // V1
    { 1.229, -1.050, 1.561 }, // V2
    { 0.947, -0.539, 1.922 }, // V3
    { 0.525, 0.004, 1.896 }, // V4
    { 0.179, 0.278, 1.097 }, // V5
    { -0.043, 0.431, 0.546 }, // V6
} };

TLeadFormula lead(std::int32_t index)
{
    return { { { index, 1.0 } } };
}

} // namespace

std::vector<TLeadFormula> NamedLeads(const TSourceLayout& layout)
{
    std::vector<TLeadFormula> leads;
    if (layout.Easi && layout.Leads == 3) {
        for (const auto& row : kEasi)
            leads.push_back({ { { 0, row[0] }, { 1, row[1] }, { 2, row[2] } } });
    } else if (layout.TwelveLead && layout.Leads == 8) {
        // I and II are measured; Einthoven's and Goldberger's relations give the other four.
        leads.push_back(lead(0));
        leads.push_back(lead(1));
        leads.push_back({ { { 1, 1.0 }, { 0, -1.0 } } }); // III
        leads.push_back({ { { 0, -0.5 }, { 1, -0.5 } } }); // aVR
        leads.push_back({ { { 0, 1.0 }, { 1, -0.5 } } }); // aVL
        leads.push_back({ { { 1, 1.0 }, { 0, -0.5 } } }); // aVF
        for (std::int32_t v = 0; v < 6; ++v)
            leads.push_back(lead(2 + v));
    } else {
        for (std::int32_t i = 0; i < layout.Leads; ++i)
            leads.push_back(lead(i));
    }
    return leads;
}

std::int32_t ResolveChoice(
    const TSourceLayout& layout, std::int32_t choice, std::vector<TLeadFormula>& leads, std::int32_t& used)
{
    leads.clear();
    if ((choice & kReservedMask) != 0)
        return SplicorBadChoice;
    const std::vector<TLeadFormula> named = NamedLeads(layout);
    const auto count = static_cast<std::int32_t>(named.size());

    std::array<std::int32_t, 3> numbers {};
    if (choice == 0) {
        if (layout.Easi || layout.TwelveLead)
            numbers = { kLeadV5, kLeadV1, kLeadAvf };
        else
            for (std::int32_t i = 0; i < 3 && i < count; ++i)
                numbers[static_cast<std::size_t>(i)] = i + 1;
    } else {
        for (std::int32_t i = 0; i < 3; ++i)
            numbers[static_cast<std::size_t>(i)] = (choice >> (kFieldBits * i)) & kFieldMask;
    }

    used = 0;
    std::int32_t slot = 0;
    for (const std::int32_t number : numbers) {
        if (number == 0)
            continue;
        if (number > count) {
            leads.clear();
            return SplicorBadChoice;
        }
        leads.push_back(named[static_cast<std::size_t>(number - 1)]);
        used |= number << (kFieldBits * slot++);
    }
    return leads.empty() ? SplicorBadChoice : SplicorOk;
}

} // namespace splicor
