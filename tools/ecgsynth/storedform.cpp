#include "tools/ecgsynth/storedform.h"

#include "tools/ecgsynth/synthesizer.h"

namespace ecgsynth {

StoredRecording RenderStored(const SynthOptions& options)
{
    Synthesizer synth(options);
    StoredRecording r;
    r.Frames = synth.Frames();
    r.Channels = synth.Channels();
    r.Leads = options.Leads;
    r.AdcBits = options.AdcBits;
    r.Samples.resize(static_cast<std::size_t>(r.Frames * r.Channels));
    const std::int32_t zero = 1 << (options.AdcBits - 1);
    std::vector<std::int16_t> block(static_cast<std::size_t>(SampleRate * 60 * r.Channels));
    std::size_t at = 0;
    while (synth.Position() < synth.Frames()) {
        const std::int64_t frames = synth.Render(block);
        const std::size_t values = static_cast<std::size_t>(frames * r.Channels);
        for (std::size_t k = 0; k < values; ++k)
            r.Samples[at + k] = static_cast<std::int16_t>(static_cast<std::uint16_t>(zero - block[k]));
        at += values;
    }
    return r;
}

} // namespace ecgsynth
