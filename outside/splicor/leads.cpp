// The leads a mask chooses, and how a source frame gives their values.
#include "outside/splicor/splicor.h"

#include <algorithm>
#include <array>
#include <bit>

#include "formats/limbleads.h"

namespace splicor {

namespace {

constexpr std::int32_t kStandardLeads = 12; // I, II, III, aVR, aVL, aVF, V1..V6
constexpr std::int32_t kMaskBits = (1 << kStandardLeads) - 1;
constexpr std::int32_t kMaxChosen = 3;

// aVF, V1, V5: the inferior lead and the classic Holter leads CM1 and CM5, in bit order.
constexpr std::int32_t kStandardDefault = 1 << 5 | 1 << 6 | 1 << 10;

// Dower's coefficients, lead = ES x [0] + AS x [1] + AI x [2] (the header cites the source).
constexpr std::array<std::array<double, 3>, kStandardLeads> kEasi { {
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

// The channels of an EASI file, in the order A-I, A-S, E-S.
constexpr int kEasiAi = 0, kEasiAs = 1, kEasiEs = 2;

} // namespace

bool TLeadSelection::AsRecorded() const
{
    if (m_from != TFrom::Channels)
        return false;
    for (std::size_t k = 0; k < m_picks.size(); ++k)
        if (m_picks[k] != static_cast<std::int32_t>(k))
            return false;
    return true;
}

void TLeadSelection::Values(const std::int32_t* channels, double* out) const
{
    switch (m_from) {
    case TFrom::Channels:
        for (std::size_t k = 0; k < m_picks.size(); ++k)
            out[k] = channels[m_picks[k]];
        break;
    case TFrom::Limbs: {
        // In half units the helper's halves are exact; the output rounds once, to the nearest unit.
        std::array<std::int32_t, 8> in;
        for (std::size_t c = 0; c < in.size(); ++c)
            in[c] = 2 * channels[c];
        const auto leads = formats::LeadsFromTwoLimbs32(in, m_fromFoot, false);
        for (std::size_t k = 0; k < m_picks.size(); ++k)
            out[k] = leads[static_cast<std::size_t>(m_picks[k])] / 2.0;
        break;
    }
    case TFrom::Easi:
        for (std::size_t k = 0; k < m_picks.size(); ++k) {
            const auto& c = kEasi[static_cast<std::size_t>(m_picks[k])];
            out[k] = c[0] * channels[kEasiEs] + c[1] * channels[kEasiAs] + c[2] * channels[kEasiAi];
        }
        break;
    }
}

void TLeadSelection::deriveFrom(const TSourceLayout& layout)
{
    if (layout.Easi) {
        m_from = TFrom::Easi;
    } else if (layout.Standard && layout.Leads == 8) {
        m_from = TFrom::Limbs;
        m_fromFoot = layout.FromFoot;
    }
}

std::int32_t OfferedLeads(const TSourceLayout& layout)
{
    if (layout.Standard || layout.Easi)
        return kStandardLeads;
    if (layout.Leads > kMaxChosen && !layout.Restored)
        return std::min(layout.Leads, kStandardLeads);
    return 0;
}

std::int32_t ResolveMask(const TSourceLayout& layout, std::int32_t mask, TLeadSelection& leads, std::int32_t& used)
{
    leads = {};
    const std::int32_t offered = OfferedLeads(layout);
    if (offered == 0 || (layout.Easi && mask == 0)) {
        // The leads as recorded, the first three of them.
        for (std::int32_t c = 0; c < layout.Leads && c < kMaxChosen; ++c)
            leads.m_picks.push_back(c);
        used = 0;
        return SplicorOk;
    }

    if (mask == 0)
        mask = layout.Standard ? kStandardDefault : 0b111;
    if ((mask & ~kMaskBits) != 0 || (mask >> offered) != 0
        || std::popcount(static_cast<std::uint32_t>(mask)) > kMaxChosen)
        return SplicorBadChoice;

    for (std::int32_t j = 0; j < kStandardLeads; ++j)
        if ((mask & (1 << j)) != 0)
            leads.m_picks.push_back(j);
    leads.deriveFrom(layout);
    used = mask;
    return SplicorOk;
}

TLeadSelection ShownLeads(const TSourceLayout& layout)
{
    TLeadSelection leads;
    const std::int32_t count = layout.Standard || layout.Easi ? kStandardLeads : layout.Leads;
    for (std::int32_t j = 0; j < count; ++j)
        leads.m_picks.push_back(j);
    leads.deriveFrom(layout);
    return leads;
}

} // namespace splicor
