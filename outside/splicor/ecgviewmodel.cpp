// The 12-lead view's rules: leads shown and offered, the choice and its mask, the view's position.
#include "outside/splicor/ecgviewmodel.h"

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cmath>

#include "formats/studyfileprefix.h"

namespace splicor {

namespace {

constexpr std::int32_t kStudyKindEasi = 0x1000;
constexpr std::int32_t kStudyKindRestored = 0x2000;
constexpr std::int32_t kProgramRate = 250;

constexpr std::array<const char*, 12> kStandardNames { "I", "II", "III", "aVR", "aVL", "aVF", "V1", "V2", "V3", "V4",
    "V5", "V6" };

// a / b rounded down, for b > 0.
std::int64_t floorDiv(std::int64_t a, std::int64_t b)
{
    const std::int64_t q = a / b;
    return (a % b != 0 && a < 0) ? q - 1 : q;
}

// count x num / den to the nearest whole number, halves up.
std::int64_t scaleRounded(std::int64_t count, std::int64_t num, std::int64_t den)
{
    return floorDiv(2 * count * num + den, 2 * den);
}

} // namespace

std::int32_t TEcgViewModel::FlagsOfStudyKind(std::int32_t studyKind)
{
    return ((studyKind & kStudyKindEasi) != 0 ? SplicorFlagEasi : 0)
        | ((studyKind & kStudyKindRestored) != 0 ? SplicorFlagRestored : 0);
}

std::int64_t TEcgViewModel::ToFileRate(std::int64_t count, std::int32_t rate)
{
    return scaleRounded(count, rate, kProgramRate);
}

std::int64_t TEcgViewModel::FromFileRate(std::int64_t count, std::int32_t rate)
{
    return scaleRounded(count, kProgramRate, rate);
}

std::int32_t TEcgViewModel::Open(const std::string& path, std::int32_t flags)
{
    m_samples.reset();
    m_names.clear();
    if (m_file.Open(path) != 0)
        return SplicorCannotOpen;
    if (const std::int32_t result = ReadSourceLayout(m_file.Data(), flags, m_layout); result != SplicorOk) {
        m_file.Close();
        return result;
    }
    m_samples.emplace(m_file.Data().subspan(formats::StudyFilePrefixSize), m_layout);
    m_shown = ShownLeads(m_layout);
    m_unitsPerMv = 100.0 * std::ldexp(1.0, m_layout.AdcBits - 10);
    const bool standard = m_layout.Standard || m_layout.Easi;
    for (std::size_t k = 0; k < m_shown.Count(); ++k)
        m_names.push_back(standard ? std::string(kStandardNames[k]) : "Отв. " + std::to_string(k + 1));
    m_frame.assign(static_cast<std::size_t>(m_layout.Channels), 0);
    m_offered = OfferedLeads(m_layout);
    m_refused = false;
    SetMask(0);
    SetPosition(0);
    return SplicorOk;
}

std::string TEcgViewModel::Caption() const
{
    if (m_layout.EasiMarked)
        return "Реконструкция 12 отведений";
    if (m_layout.RestoredMarked)
        return "Восстановленные отведения";
    const bool converted = m_layout.Leads > 3 || m_layout.AuxChannels > 1 || m_layout.Rate != kProgramRate;
    if (converted && !m_layout.Standard)
        return "Просмотр исходной ЭКГ";
    return "Просмотр ЭКГ в 12 отведениях";
}

void TEcgViewModel::Values(std::int64_t frame, double* out) const
{
    m_samples->Frame(frame, m_frame.data());
    m_shown.Values(m_frame.data(), out);
    for (std::size_t k = 0; k < m_shown.Count(); ++k)
        out[k] /= m_unitsPerMv;
}

void TEcgViewModel::SetMask(std::int32_t mask)
{
    TLeadSelection leads;
    std::int32_t used = 0;
    if (ResolveMask(m_layout, mask, leads, used) != SplicorOk)
        ResolveMask(m_layout, 0, leads, used);
    m_mask = used;
    m_refused = false;
}

bool TEcgViewModel::IsChosen(std::int32_t lead) const
{
    return IsOffered(lead) && (m_mask & (1 << lead)) != 0;
}

std::int32_t TEcgViewModel::ChosenCount() const
{
    return std::popcount(static_cast<std::uint32_t>(m_mask));
}

TEcgViewModel::TCheck TEcgViewModel::SetChosen(std::int32_t lead, bool on)
{
    m_refused = false;
    if (!IsOffered(lead))
        return TCheck::NotOffered;
    if (on && !IsChosen(lead) && ChosenCount() >= MaxChosen) {
        m_refused = true;
        return TCheck::RefusedFourth;
    }
    if (on)
        m_mask |= 1 << lead;
    else
        m_mask &= ~(1 << lead);
    return TCheck::Done;
}

bool TEcgViewModel::CanConfirm() const
{
    const std::int32_t chosen = ChosenCount();
    return !HasChoice() || (chosen >= 1 && chosen <= MaxChosen) || (chosen == 0 && m_layout.Easi);
}

std::string TEcgViewModel::ChoiceText() const
{
    if (!HasChoice())
        return "Отведения этой записи анализируются так, как записаны";
    if (m_refused)
        return "Для анализа можно выбрать не более трех отведений";
    if (ChosenCount() == 0)
        return m_layout.Easi ? "Для анализа берутся записанные отведения A-I, A-S, E-S"
                             : "Выберите для анализа от одного до трех отведений";
    std::string text = "Выбрано для анализа: ";
    bool first = true;
    for (std::int32_t lead = 0; lead < m_offered; ++lead)
        if (IsChosen(lead)) {
            text += (first ? "" : ", ") + LeadName(lead);
            first = false;
        }
    return text;
}

void TEcgViewModel::SetPosition(std::int32_t position)
{
    SetCentre(ToFileRate(position, m_layout.Rate));
    m_startCentre = m_centre;
    m_startPosition = position;
}

void TEcgViewModel::SetCentre(std::int64_t frame)
{
    m_centre = std::clamp<std::int64_t>(frame, 0, std::max<std::int64_t>(0, ScrollMaximum()));
}

std::int32_t TEcgViewModel::Position() const
{
    // Unmoved, the position stays exactly as given: the round trip through a rate below 250
    // would otherwise shift it, and the program would take that for a move.
    if (m_centre == m_startCentre)
        return m_startPosition;
    return static_cast<std::int32_t>(std::min<std::int64_t>(FromFileRate(m_centre, m_layout.Rate), INT32_MAX));
}

} // namespace splicor
