/*
 * Runs the P-wave library over a range of beats and writes the P waves it finds back into them.
 * Analyze clears the beats, builds the windows and calls recognizeP, which reports through
 * onEvent; accepted descriptions gather in m_results and are then matched to the windows.
 * m_results and m_sampleCount serve one call at a time, while Distribution carries over to later
 * calls and decides how a single beat is handled.
 */
#include "study/recognize/measures/pwaveanalyzer.h"

#include <algorithm>

#include "foundation/progress.h"

TPWaveAnalyzer::TPWaveAnalyzer(const std::string& libraryName)
    : m_library(libraryName)
{
    recognizeP = m_library.recognizeP;
}

// Gives 0 only when Progress->Report returns true, and 1 in every other case, including null or
// unknown events.
std::int32_t TPWaveAnalyzer::onEvent(void* context, const PWaveEvent* event)
{
    auto* self = static_cast<TPWaveAnalyzer*>(context);
    if (self == nullptr || event == nullptr || event->Info == nullptr)
        return 1;
    const PWaveInfo& info = *event->Info;
    if (event->Kind == PWaveEventFound) {
        if (info.Rejected == 0) {
            Found found;
            found.Position = info.Position;
            found.Info = info;
            const std::int32_t n = std::clamp(info.AmplitudeCount, 0, 3);
            // The amplitudes are copied so that they stay valid after the callback; Analyze later
            // points Info at the copy.
            if (info.Amplitudes != nullptr)
                found.Amplitudes.assign(info.Amplitudes, info.Amplitudes + n);
            // Matches the count to what was copied, 0 for a null array, so ApplyPWave cannot read
            // past it.
            found.Info.AmplitudeCount = static_cast<std::int32_t>(found.Amplitudes.size());
            self->m_results.push_back(std::move(found));
        }
        return 1;
    }
    if (event->Kind == PWaveEventProgress && self->Progress != nullptr && self->m_sampleCount > 0) {
        // The product is 64-bit: 24 hours are 21600000 samples, and 100 times that exceeds 32
        // bits.
        const std::int64_t percent = 100 * (static_cast<std::int64_t>(info.Position) + 1) / self->m_sampleCount;
        return self->Progress->Report(AnalysisStepPWave, std::clamp<std::int64_t>(percent, 0, 100), 100) ? 0 : 1;
    }
    return 1;
}

void TPWaveAnalyzer::Analyze(
    TComplexList& complexes, const TSignalView& signal, std::int32_t first, std::int32_t last, std::uint16_t mask)
{
    if (!Usable() || signal.Data == nullptr || complexes.Empty())
        return;
    first = std::max(first, 0);
    last = std::min(last, complexes.Count() - 1);
    if (first > last)
        return;
    // Clearing comes before the class test below, so a single beat of a class that is not searched
    // ends without a P wave.
    for (std::int32_t i = first; i <= last; ++i)
        ClearPWave(*complexes[i]);
    const std::int32_t leads = std::clamp(signal.Leads, 0, 3);
    // A changed lead count discards the statistics, which makes Filled() false for the next test.
    if (Distribution.Count() != leads)
        Distribution.Resize(leads);

    const TComplex* target = nullptr;
    // One beat without statistics is searched along with the whole list, and `target` marks the
    // only beat that gets a result. Once Distribution is filled, a single beat takes the ordinary
    // path with its own window.
    if (first == last && !Distribution.Filled()) {
        target = complexes[first];
        const char cls = target->Class;
        if (cls != 'N' && cls != 'P' && cls != 'U')
            return;
        first = 0;
        last = complexes.Count() - 1;
    }
    const std::vector<PWaveSearchWindow> windows = BuildPWaveWindows(complexes, first, last);
    if (windows.empty())
        return;

    std::uint8_t used[3] = {};
    // Bit i of the mask selects lead i: mask 5 uses leads 0 and 2.
    for (std::int32_t i = 0; i < leads; ++i)
        used[i] = (mask >> i & 1) != 0 ? 1 : 0;
    ECGBaseInform base { double { kSamplesPerSecond }, signal.Data,
        static_cast<std::int16_t>((1 << (std::clamp(signal.AdcBits, 1, 16) - 1)) - 1), signal.Channels, leads, -1, 0,
        used, signal.Samples };
    const std::int32_t shift = signal.AdcBits - 10;
    // The scale follows the ADC resolution: 1000 at 10 bits, 4000 at 12, 250 at 8. The levels
    // below become 3 and 12 at 10 bits, 12 and 48 at 12. Shifting by a negative count is
    // undefined, hence the two branches.
    const std::int32_t s = shift >= 0 ? 1000 << shift : 1000 >> -shift;
    std::vector<std::int16_t> low(static_cast<std::size_t>(leads), static_cast<std::int16_t>(s * 30 / 10000));
    std::vector<std::int16_t> high(static_cast<std::size_t>(leads), static_cast<std::int16_t>(s * 120 / 10000));
    const PWaveParameters firstParams { 10, low.data(), leads };
    const PWaveParameters secondParams { 37, high.data(), leads };
    const PWaveOptions options { -1, 0 };
    const PWaveEventSink sink { this, &TPWaveAnalyzer::onEvent };
    // The arrays are passed as pointers into Distribution, so they must not be resized before the
    // call returns.
    AllDistributionParameters dist { Distribution.Head, Distribution.First.data(), Distribution.Second.data(),
        Distribution.Count() };
    // Both members are set before the call because onEvent uses them during it.
    m_results.clear();
    m_sampleCount = signal.Samples;
    recognizeP(windows.data(), static_cast<std::int32_t>(windows.size()), &base, &dist, &firstParams,
        &secondParams, &sink, &options);
    // Filled() reads word 4 of this head, so it has to be taken back from dist.
    Distribution.Head = dist.Head;

    if (target != nullptr) {
        const auto window = std::find_if(
            windows.begin(), windows.end(), [&](const PWaveSearchWindow& w) { return w.Complex == target; });
        if (window != windows.end()) {
            // Going backwards picks the latest P wave in the window, the one nearest the QRS.
            // Stopping at the first position before From relies on results in ascending order.
            for (auto it = m_results.rbegin(); it != m_results.rend(); ++it) {
                if (it->Position < window->From)
                    break;
                if (it->Position <= window->To) {
                    it->Info.Amplitudes = it->Amplitudes.data();
                    ApplyPWave(*complexes[complexes.IndexOf(target)], it->Info);
                    break;
                }
            }
        }
        if (Progress != nullptr)
            Progress->Report(AnalysisStepPWave, 100, 100);
    } else {
        // One backwards cursor over the results: at most one description per beat.
        std::ptrdiff_t cursor = static_cast<std::ptrdiff_t>(m_results.size()) - 1;
        for (auto w = windows.rbegin(); w != windows.rend() && cursor >= 0; ++w) {
            // Results beyond this window's end belong to no window still to come, as the windows
            // are walked from last to first.
            while (cursor >= 0 && m_results[static_cast<std::size_t>(cursor)].Position > w->To)
                --cursor;
            if (cursor < 0)
                break;
            Found& found = m_results[static_cast<std::size_t>(cursor)];
            if (found.Position >= w->From) {
                found.Info.Amplitudes = found.Amplitudes.data();
                // The cast is valid because the windows point at beats of `complexes`, which is
                // not const here.
                ApplyPWave(*const_cast<TComplex*>(w->Complex), found.Info);
                // For windows 1000..1100 and 1300..1400 with results 1050, 1320 and 1380, the
                // later beat takes 1380, 1320 is dropped here and 1050 goes to the earlier beat.
                while (cursor >= 0 && m_results[static_cast<std::size_t>(cursor)].Position >= w->From)
                    --cursor;
            }
        }
    }
    m_results.clear();
}
