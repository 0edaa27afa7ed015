#include "tools/ecgsynth/eightlead.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace ecgsynth {

namespace {

constexpr int kModelLeads = 3;

// Weights of the model's leads (left precordial, right precordial, inferior) in each output lead.
constexpr std::array<std::array<double, kModelLeads>, 8> kBlend { {
    { 0.55, 0.0, 0.10 }, // I
    { 0.10, 0.0, 1.00 }, // II
    { 0.0, 1.00, 0.0 }, // V1
    { 0.45, 0.70, 0.0 }, // V2
    { 0.75, 0.40, 0.0 }, // V3
    { 1.00, 0.15, 0.0 }, // V4
    { 1.00, 0.0, 0.0 }, // V5
    { 0.75, 0.0, 0.20 }, // V6
} };

} // namespace

EightLeadMapper::EightLeadMapper(bool fromFoot, int auxChannels, int limit)
    : m_fromFoot(fromFoot)
    , m_aux(auxChannels)
    , m_limit(limit)
{
}

void EightLeadMapper::Map(std::span<const std::int16_t> frames, std::vector<std::int16_t>& out)
{
    const std::size_t width = static_cast<std::size_t>(kModelLeads + m_aux);
    for (std::size_t at = 0; at + width <= frames.size(); at += width) {
        const std::int16_t* frame = frames.data() + at;
        if (!m_previous.empty())
            append(m_previous.data(), frame, 0.5, out);
        append(frame, frame, 0, out);
        m_previous.assign(frame, frame + width);
    }
}

void EightLeadMapper::Finish(std::vector<std::int16_t>& out)
{
    if (!m_previous.empty())
        append(m_previous.data(), m_previous.data(), 0, out);
}

void EightLeadMapper::append(
    const std::int16_t* from, const std::int16_t* to, double share, std::vector<std::int16_t>& out) const
{
    std::array<double, kModelLeads + 1> model {};
    for (int c = 0; c < kModelLeads + m_aux; ++c)
        model[static_cast<std::size_t>(c)] = from[c] + share * (to[c] - from[c]);
    std::array<double, 8> leads {};
    for (std::size_t l = 0; l < leads.size(); ++l)
        for (int m = 0; m < kModelLeads; ++m)
            leads[l] += kBlend[l][static_cast<std::size_t>(m)] * model[static_cast<std::size_t>(m)];
    if (m_fromFoot) {
        const double i = leads[0], ii = leads[1];
        leads[0] = -ii; // A = -II
        leads[1] = i - ii; // B = -III
    }
    for (const double v : leads)
        out.push_back(static_cast<std::int16_t>(std::lrint(std::clamp(v, -1.0 * m_limit, 1.0 * m_limit))));
    if (m_aux > 0)
        out.push_back(static_cast<std::int16_t>(std::lrint(model[kModelLeads])));
}

} // namespace ecgsynth
