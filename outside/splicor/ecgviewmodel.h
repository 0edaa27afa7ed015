#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "outside/splicor/splicor.h"
#include "core/mappedfile.h"

namespace splicor {

// What the 12-lead view shows of one recording and the rules it follows (splicor.h, _EcgView):
// which leads, which of them the physician may choose and how many, the mask a choice gives, and
// where the view stands in the recording at the file's rate and at 250 per second. The window only
// draws and forwards what the physician does. Texts are UTF-8.
class TEcgViewModel
{
public:
    // Why a lead's check was refused, or not.
    enum class TCheck
    {
        Done,
        RefusedFourth, // three are chosen already
        NotOffered, // the recording offers no choice, or not this lead
    };

    static constexpr std::int32_t MaxChosen = 3;

    // The _EcgRemux flags that the study-kind bits (0x1000 EASI, 0x2000 restored leads) stand for.
    static std::int32_t FlagsOfStudyKind(std::int32_t studyKind);
    // A count of samples at 250 per second at `rate` per second, and back; rounded to the nearest
    // whole sample with halves up, as the program's signal store does.
    static std::int64_t ToFileRate(std::int64_t count, std::int32_t rate);
    static std::int64_t FromFileRate(std::int64_t count, std::int32_t rate);

    // Maps and checks the recording; SplicorOk, SplicorCannotOpen or SplicorBadSource. Then the
    // view stands at the start with the default choice.
    std::int32_t Open(const std::string& path, std::int32_t flags);

    const TSourceLayout& Layout() const { return m_layout; }
    std::string Caption() const;

    // The leads shown, top to bottom.
    std::int32_t LeadCount() const { return static_cast<std::int32_t>(m_names.size()); }
    const std::string& LeadName(std::int32_t lead) const { return m_names[static_cast<std::size_t>(lead)]; }
    // Every shown lead's value in mV at one frame of the file (0 .. Frames() - 1) into `out`.
    void Values(std::int64_t frame, double* out) const;

    // ---- The choice -------------------------------------------------------------------------
    // Starts from a mask: the given one when it is a valid choice for the recording, else the
    // default (splicor.h). Without a choice nothing is chosen.
    void SetMask(std::int32_t mask);
    bool HasChoice() const { return m_offered > 0; }
    // Whether the lead can be checked (the first 12 leads of a recording that offers a choice).
    bool IsOffered(std::int32_t lead) const { return lead >= 0 && lead < m_offered; }
    bool IsChosen(std::int32_t lead) const;
    std::int32_t ChosenCount() const;
    TCheck SetChosen(std::int32_t lead, bool on);
    // 1 to 3 chosen, none for an EASI recording (its leads as recorded), or no choice offered.
    bool CanConfirm() const;
    // The mask a confirm writes: bit j = shown lead j; 0 without a choice.
    std::int32_t Mask() const { return m_mask; }
    // What the choice stands at, for the window's status line.
    std::string ChoiceText() const;

    // ---- Where the view stands ----------------------------------------------------------------
    std::int32_t Rate() const { return m_layout.Rate; }
    std::int64_t Frames() const { return m_layout.Frames; }
    // Puts the centre at a position at 250 per second, kept within the recording; a confirm
    // without a move answers this very position.
    void SetPosition(std::int32_t position);
    // The centre, a frame of the file, and its scroll range: 0 .. the last frame.
    std::int64_t Centre() const { return m_centre; }
    void SetCentre(std::int64_t frame);
    std::int64_t ScrollMaximum() const { return m_layout.Frames - 1; }
    // The centre at 250 per second, as a confirm writes it.
    std::int32_t Position() const;
    // Seconds from the start of the recording to the centre.
    double CentreSeconds() const { return static_cast<double>(m_centre) / m_layout.Rate; }

private:
    core::MappedFile m_file;
    TSourceLayout m_layout;
    std::optional<TSourceSamples> m_samples;
    TLeadSelection m_shown;
    double m_unitsPerMv = 100;
    std::vector<std::string> m_names;
    std::int32_t m_offered = 0;
    std::int32_t m_mask = 0;
    bool m_refused = false; // the last check asked for a fourth lead
    std::int64_t m_centre = 0;
    std::int64_t m_startCentre = 0; // where SetPosition put the centre
    std::int32_t m_startPosition = 0; // and the position it was given
    mutable std::vector<std::int32_t> m_frame; // one frame's channels, reused
};

} // namespace splicor
