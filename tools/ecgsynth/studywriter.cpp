#include "tools/ecgsynth/studywriter.h"

#include <bit>
#include <cstdio>
#include <vector>

#include "study/signal/ecgcreator.h"
#include "tools/ecgsynth/eightlead.h"
#include "tools/ecgsynth/synthesizer.h"
#include "tools/ecgsynth/truth.h"

namespace ecgsynth {

static_assert(std::endian::native == std::endian::little, "samples are handed over as little-endian 16-bit values");

std::string TruthPathFor(const std::string& ecgPath)
{
    const std::size_t slash = ecgPath.find_last_of('/');
    const std::size_t dot = ecgPath.find_last_of('.');
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
    return (hasExtension ? ecgPath.substr(0, dot) : ecgPath) + ".truth.txt";
}

bool WriteSyntheticStudy(const SynthOptions& requested, const StudyTarget& target, std::string& error,
    const std::function<void(int percent)>& progress)
{
    SynthOptions options = requested;
    if (!core::IsValidSystemTime(target.Start)) {
        error = "the start date and time are not valid";
        return false;
    }
    options.StartSecondOfDay = target.Start.wHour * 3600 + target.Start.wMinute * 60 + target.Start.wSecond;
    error = CheckOptions(options);
    if (error.empty() && target.EightLeads && options.Leads != 3)
        error = "eight leads are made from the model's three leads";
    if (error.empty() && target.LimbsFromFoot && !target.EightLeads)
        error = "limbs against the left leg need eight leads";
    if (!error.empty())
        return false;

    Synthesizer synth(options);
    const std::string truthPath = target.TruthPath.empty() ? TruthPathFor(target.EcgPath) : target.TruthPath;
    {
        TEcgCreatorParams p;
        p.Surname = "Синтетический";
        p.FirstName = "Пациент";
        p.SexLetter = "М";
        p.BirthDate.wYear = 1962;
        p.BirthDate.wMonth = 4;
        p.BirthDate.wDay = 17;
        const int aux = options.PacemakerChannel ? 1 : 0;
        EightLeadMapper eight(target.LimbsFromFoot, aux, (1 << (options.AdcBits - 1)) - 1);
        const int rate = target.EightLeads ? EightLeadRate : SampleRate;
        p.Channels = target.EightLeads ? eight.Channels() : synth.Channels();
        p.AuxChannels = aux;
        p.LeadSystem = target.LimbsFromFoot ? 'A' : 0;
        p.SourceRate = rate;
        p.OutputRate = rate;
        p.SourceBits = options.AdcBits;
        p.OutputBits = options.AdcBits;
        p.SampleFormat = EcgFormatInt16;
        p.InversionMask = 0;
        p.StartTime = target.Start;
        p.StartTime.wMilliseconds = 0;
        p.SerialNumber = "SYNTH";
        char note[96];
        std::snprintf(
            note, sizeof note, "Synthetic recording, seed %llu", static_cast<unsigned long long>(options.Seed));
        p.Note = note;

        TEcgCreator creator(target.EcgPath, p);
        if (!creator.IsOpen()) {
            error = "cannot create " + target.EcgPath;
            return false;
        }
        std::vector<std::int16_t> block(static_cast<std::size_t>(60 * SampleRate * synth.Channels()));
        std::vector<std::int16_t> mapped;
        const auto append = [&](std::span<const std::int16_t> values) {
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(values.data());
            creator.AppendSamples({ bytes, values.size() * sizeof(std::int16_t) });
        };
        int reported = -1;
        while (synth.Position() < synth.Frames()) {
            const std::int64_t frames = synth.Render(block);
            const std::span<const std::int16_t> rendered(
                block.data(), static_cast<std::size_t>(frames * synth.Channels()));
            if (target.EightLeads) {
                mapped.clear();
                eight.Map(rendered, mapped);
                if (synth.Position() == synth.Frames())
                    eight.Finish(mapped);
                append(mapped);
            } else if (aux > 0) {
                // The file holds the recorders' inverted offset codes (a lead's rest at the middle
                // code); its pacemaker channel rests at twice the leads' zero, the top code, and a
                // spike takes it down to the middle code, as the painters and the imports of
                // recorders' files take it.
                mapped.assign(rendered.begin(), rendered.end());
                const int channels = synth.Channels();
                const auto zero = static_cast<std::int16_t>((1 << (options.AdcBits - 1)) - 1);
                for (std::size_t i = static_cast<std::size_t>(channels - 1); i < mapped.size();
                     i += static_cast<std::size_t>(channels))
                    mapped[i] = static_cast<std::int16_t>(mapped[i] - zero);
                append(mapped);
            } else {
                append(rendered);
            }
            if (!creator.IsOpen()) {
                error = "cannot write " + target.EcgPath;
                break;
            }
            const int percent = static_cast<int>(synth.Position() * 100 / synth.Frames());
            if (progress && percent != reported)
                progress(percent);
            reported = percent;
        }
    }
    if (!error.empty()) {
        std::remove(target.EcgPath.c_str());
        return false;
    }
    if (!WriteTruthFile(truthPath, synth.Plan().MakeTruth())) {
        error = "cannot write " + truthPath;
        return false;
    }
    return true;
}

} // namespace ecgsynth
