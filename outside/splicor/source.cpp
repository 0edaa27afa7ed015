// The source's prefix and counts, checked against the file, the coding of its samples and their reader.
#include "outside/splicor/splicor.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "formats/studyfileprefix.h"

namespace splicor {

namespace {

namespace field = formats::prefixfield;

constexpr std::int32_t kMaxChannels = 64;
constexpr std::int32_t kMaxLeads = 31; // far above any recorder: a bound for a count read from a file
constexpr int kProbePlaces = 64;
constexpr std::int64_t kProbeFrames = 32;

bool isLetter(std::uint8_t byte, char upper)
{
    return byte == static_cast<std::uint8_t>(upper) || byte == static_cast<std::uint8_t>(upper + ('a' - 'A'));
}

// Whether the leads' samples sit around M = 2^(bits - 1) rather than around 0.
bool looksOffsetBinary(std::span<const std::uint8_t> frames, const TSourceLayout& layout)
{
    const std::int32_t zero = 1 << (layout.AdcBits - 1);
    const std::int64_t frameBytes = 2LL * layout.Channels;
    std::int64_t nearZero = 0, nearMiddle = 0;
    const int places = static_cast<int>(std::min<std::int64_t>(kProbePlaces, layout.Frames));
    for (int place = 0; place < places; ++place) {
        const std::int64_t first = layout.Frames * place / places;
        const std::int64_t last = std::min(first + kProbeFrames, layout.Frames);
        for (std::int64_t f = first; f < last; ++f) {
            const std::uint8_t* frame = frames.data() + f * frameBytes;
            for (std::int32_t lead = 0; lead < layout.Leads; ++lead) {
                const std::int32_t code = frame[2 * lead] | (frame[2 * lead + 1] << 8);
                const std::int32_t fromZero = std::min(code, 65536 - code);
                const std::int32_t fromMiddle = std::abs(code - zero);
                if (fromMiddle < fromZero)
                    ++nearMiddle;
                else
                    ++nearZero;
            }
        }
    }
    return nearMiddle > nearZero;
}

} // namespace

TSourceSamples::TSourceSamples(std::span<const std::uint8_t> frames, const TSourceLayout& layout)
    : m_frames(frames.data())
    , m_channels(layout.Channels)
    , m_zero(1 << (layout.AdcBits - 1))
    , m_offsetBinary(layout.OffsetBinary)
{
}

void TSourceSamples::Frame(std::int64_t frame, std::int32_t* out) const
{
    for (std::int32_t c = 0; c < m_channels; ++c)
        out[c] = Value(frame, c);
}

std::int32_t ReadSourceLayout(std::span<const std::uint8_t> file, std::int32_t flags, TSourceLayout& layout)
{
    layout = {};
    if (file.size() < formats::StudyFilePrefixSize)
        return SplicorBadSource;
    const auto prefix = formats::TStudyFilePrefix::FromBytes(file);

    layout.Rate = prefix.SignalRate();
    layout.Channels = prefix.SignalChannels();
    layout.AuxChannels = prefix.DigitsNumber(field::AuxChannels);
    layout.AdcBits = prefix.SignalAdcBits();
    if (layout.Channels < 1 || layout.Channels > kMaxChannels || layout.AuxChannels < 0
        || layout.AuxChannels >= layout.Channels)
        return SplicorBadSource;
    layout.Leads = layout.Channels - layout.AuxChannels;
    if (layout.Leads > kMaxLeads)
        return SplicorBadSource;

    const std::uint64_t dataBytes = file.size() - formats::StudyFilePrefixSize;
    layout.Frames = static_cast<std::int64_t>(dataBytes / (2u * static_cast<std::uint64_t>(layout.Channels)));
    if (layout.Frames < 1 || layout.Frames * 250 / layout.Rate < 1)
        return SplicorBadSource;

    // The lead count decides first: a recorder writes 'E' into an 8-channel recording whose set-up
    // asks for EASI, and its leads are still I, II, V1..V6.
    const std::uint8_t letter = prefix.Bytes()[field::LeadSystem.Offset];
    const bool easi = (flags & SplicorFlagEasi) != 0 || isLetter(letter, 'E');
    const bool restored = (flags & SplicorFlagRestored) != 0 || isLetter(letter, 'C');
    layout.Standard = layout.Leads == 12 || layout.Leads == 8;
    layout.FromFoot = layout.Leads == 8 && isLetter(letter, 'A');
    layout.EasiMarked = easi;
    layout.RestoredMarked = restored;
    layout.Easi = !layout.Standard && easi;
    layout.Restored = !layout.Standard && !easi && restored;
    if (layout.Easi && layout.Leads != 3)
        return SplicorBadSource;

    // The program's writers store narrow files in offset binary; only wide ones need a look.
    layout.OffsetBinary = (layout.Leads <= 3 && layout.AuxChannels <= 1)
        || looksOffsetBinary(file.subspan(formats::StudyFilePrefixSize), layout);
    return SplicorOk;
}

} // namespace splicor
