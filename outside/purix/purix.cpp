#include "outside/purix/purix.h"

#include <algorithm>
#include <new>
#include <vector>

// The baseline is a linear-phase low-pass built from moving averages only, so that each sample
// costs a constant number of integer operations whatever the kernel length:
//   B = boxcar(N) applied twice (a triangle of 2N - 1 taps),
//   L = 3 B^2 - 2 B^3 (the polynomial that flattens the pass band and deepens the stop band of B),
// and the output is the input minus L. All running sums are exact integers, so they never drift;
// rounding happens only where a stage's sum is scaled back, which adds no memory of its own.
//
// N = 300 puts the half-power point of the high-pass near 0.45 Hz and keeps its gain within 1 %
// from 0.67 Hz up; the kernel of L spans 6 (N - 1) + 1 = 1795 samples, which fits inside the
// fixed delay of 1024 frames on either side.

namespace {

constexpr int BoxLength = 300;
constexpr std::int64_t BoxArea = std::int64_t { BoxLength } * BoxLength;
constexpr int HalfKernel = 3 * (BoxLength - 1);
constexpr int FractionBits = 16; // fixed-point fraction of the baseline
constexpr std::int64_t RingFrames = 2 * PurixDelay;
static_assert(HalfKernel < PurixDelay, "the kernel must fit inside the delay");
static_assert((RingFrames & (RingFrames - 1)) == 0, "the ring is indexed by masking");

// Six running sums (three B stages of two boxcars each) and the delay that lines B^2 up with B^3.
constexpr int Boxes = 6;

std::int64_t roundedQuotient(std::int64_t value, std::int64_t divisor)
{
    return value >= 0 ? (value + divisor / 2) / divisor : -((-value + divisor / 2) / divisor);
}

} // namespace

struct PurixFilter::State
{
    int leads = 0;
    std::int32_t low = 0;
    std::int32_t high = 0;

    std::vector<std::int16_t> ring; // the last RingFrames frames put, frame m at m & (RingFrames - 1)
    std::int64_t puts = 0; // frames put
    std::int64_t pops = 0; // frames popped
    std::int64_t fed = -HalfKernel; // next signal index to feed into the low-pass
    bool flushing = false;

    // Per lead: the lines of the six boxcars and of the B^2 delay, all BoxLength long, sharing one
    // write position; and the running sums.
    std::vector<std::int64_t> lines; // [lead][Boxes + 1][BoxLength]
    std::vector<std::int64_t> sums; // [lead][Boxes]
    int position = 0;
    std::vector<std::int64_t> baseline; // [lead] the low-pass at the last centre fed, scaled

    std::int16_t input(std::int64_t index, int lead) const
    {
        return ring[static_cast<std::size_t>((index & (RingFrames - 1)) * leads + lead)];
    }

    // The signal at any index: inside [0, puts) the frame put; outside it the mirror image about
    // the first and the last frame, folded again for a recording shorter than the kernel.
    std::int64_t sourceIndex(std::int64_t index) const
    {
        if (index >= 0 && index < puts)
            return index;
        if (puts == 1)
            return 0;
        const std::int64_t period = 2 * (puts - 1);
        std::int64_t folded = index % period;
        if (folded < 0)
            folded += period;
        return folded < puts ? folded : period - folded;
    }

    void feed(std::int64_t index)
    {
        const std::int64_t source = sourceIndex(index);
        const int next = position + 1 == BoxLength ? 0 : position + 1;
        for (int lead = 0; lead < leads; ++lead) {
            std::int64_t* line = &lines[static_cast<std::size_t>(lead) * (Boxes + 1) * BoxLength];
            std::int64_t* sum = &sums[static_cast<std::size_t>(lead) * Boxes];
            std::int64_t value = std::int64_t { input(source, lead) } * (std::int64_t { 1 } << FractionBits);
            std::int64_t stage[3];
            for (int b = 0; b < 3; ++b) {
                for (int k = 2 * b; k < 2 * b + 2; ++k) {
                    std::int64_t* box = line + static_cast<std::ptrdiff_t>(k) * BoxLength;
                    sum[k] += value - box[position];
                    box[position] = value;
                    value = sum[k];
                }
                value = roundedQuotient(value, BoxArea);
                stage[b] = value;
            }
            // B^2 delayed by N - 1 samples shares its centre with B^3.
            std::int64_t* delay = line + static_cast<std::ptrdiff_t>(Boxes) * BoxLength;
            delay[position] = stage[1];
            baseline[static_cast<std::size_t>(lead)] = 3 * delay[next] - 2 * stage[2];
        }
        position = next;
    }
};

PurixFilter::PurixFilter() = default;
PurixFilter::~PurixFilter() = default;
PurixFilter::PurixFilter(PurixFilter&&) noexcept = default;
PurixFilter& PurixFilter::operator=(PurixFilter&&) noexcept = default;

bool InitFilter(PurixFilter& filter, const BBInitStruct& init)
{
    filter.m_state.reset();
    if (init.Leads < 1 || init.Leads > PurixMaxLeads || init.AdcBits < 8 || init.AdcBits > 16)
        return false;
    auto state = std::unique_ptr<PurixFilter::State>(new (std::nothrow) PurixFilter::State);
    if (!state)
        return false;
    try {
        state->leads = init.Leads;
        state->ring.assign(static_cast<std::size_t>(RingFrames) * init.Leads, 0);
        state->lines.assign(static_cast<std::size_t>(init.Leads) * (Boxes + 1) * BoxLength, 0);
        state->sums.assign(static_cast<std::size_t>(init.Leads) * Boxes, 0);
        state->baseline.assign(init.Leads, 0);
    } catch (...) {
        return false;
    }
    const std::int32_t half = std::int32_t { 1 } << (init.AdcBits - 1);
    state->low = 1 - half;
    state->high = std::min<std::int32_t>(half, 32767);
    filter.m_state = std::move(state);
    return true;
}

bool FilterPutSample(PurixFilter& filter, const SamplesPull& samples)
{
    PurixFilter::State* s = filter.m_state.get();
    if (!s || s->flushing || s->puts - s->pops >= RingFrames)
        return false;
    std::int16_t* frame = &s->ring[static_cast<std::size_t>((s->puts & (RingFrames - 1)) * s->leads)];
    std::copy_n(samples.Samples, s->leads, frame);
    ++s->puts;
    return true;
}

bool FilterPopSample(PurixFilter& filter, SamplesPull& samples)
{
    PurixFilter::State* s = filter.m_state.get();
    if (!s || s->pops >= s->puts)
        return false;
    const std::int64_t centre = s->pops;
    if (centre + HalfKernel >= s->puts)
        s->flushing = true; // the frames after the last put are now taken as its mirror image
    while (s->fed <= centre + HalfKernel)
        s->feed(s->fed++);
    for (int lead = 0; lead < s->leads; ++lead) {
        const std::int64_t scaled = std::int64_t { s->input(centre, lead) } * (std::int64_t { 1 } << FractionBits)
            - s->baseline[static_cast<std::size_t>(lead)];
        const std::int64_t value = roundedQuotient(scaled, std::int64_t { 1 } << FractionBits);
        samples.Samples[lead] = static_cast<std::int16_t>(std::clamp<std::int64_t>(value, s->low, s->high));
    }
    ++s->pops;
    return true;
}
