#include "outside/recog/analysis.h"

#include <algorithm>
#include <vector>

#include "outside/recog/beat_run.h"
#include "outside/recog/detector.h"
#include "outside/recog/signal.h"

namespace recog {
namespace {

constexpr std::uint32_t LeadFlags = RecogLeadGood | RecogLeadNoisy | RecogLeadLowAmplitude;
// Frames analysed between two progress events: a few milliseconds of work, counted in frames
// rather than time so that the events are the same on every run.
constexpr std::int64_t Chunk = 16384;

// Calls back, and tells whether the run may go on.
class Events
{
public:
    Events(const TRecogCallback& callback, const std::atomic<bool>& abort)
        : m_callback(callback)
        , m_abort(abort)
    {
    }

    bool Send(std::uint8_t kind, std::int64_t reached, const TComplex* complex)
    {
        if (m_stopped || m_abort.load()) {
            m_stopped = true;
            return false;
        }
        TRecogEvent event;
        event.Kind = kind;
        event.Reached = static_cast<std::int32_t>(reached);
        if (complex != nullptr)
            event.Complex = *complex;
        bool goOn = false;
        try {
            goOn = m_callback ? m_callback(&event, nullptr) : true;
        } catch (...) {
            goOn = false;
        }
        if (!goOn || m_abort.load())
            m_stopped = true;
        return !m_stopped;
    }

private:
    const TRecogCallback& m_callback;
    const std::atomic<bool>& m_abort;
    bool m_stopped = false;
};

} // namespace

std::int32_t ReportError(const TRecogCallback& callback)
{
    if (callback) {
        TRecogEvent event;
        event.Kind = RecogEventError;
        try {
            callback(&event, nullptr);
        } catch (...) {
        }
    }
    return -1;
}

std::int32_t Run(const TRecogSignalSection& signal, const TRecogParamSection& params, const TRecogCallback& callback,
    const std::atomic<bool>& abort)
{
    if (signal.Samples == nullptr || signal.SamplesPerChannel <= 0 || signal.Channels < 1 || signal.Channels > 12
        || signal.AdcBits < 8 || signal.AdcBits > 16)
        return ReportError(callback);

    std::vector<int> leads;
    std::vector<int> weights;
    int pacemaker = -1;
    int mainLead = -1;
    const int flagged = std::min<int>(signal.Channels, 9);
    for (int ch = 0; ch < flagged; ++ch) {
        const std::uint32_t f = params.ChannelFlags[ch];
        if ((f & RecogPacemakerChannel) != 0) {
            if (pacemaker < 0)
                pacemaker = ch;
        } else if ((f & LeadFlags) != 0) {
            if (ch == params.MainLead)
                mainLead = static_cast<int>(leads.size());
            leads.push_back(ch);
            weights.push_back((f & RecogLeadNoisy) != 0 ? 128 : 256);
        }
    }
    if (leads.empty())
        return ReportError(callback);

    SignalView view(signal, leads, pacemaker);
    const std::int64_t frames = signal.SamplesPerChannel;
    const std::int64_t first = std::max<std::int64_t>(0, params.First);
    const std::int64_t last = std::min<std::int64_t>(frames - 1, params.Last);
    Events events(callback, abort);
    if (first > last)
        return 0;

    Detector detector(view, first, last, weights);
    std::int64_t reached = first;
    BeatRun run(view, first, last, mainLead,
        [&](std::uint8_t kind, const TComplex& record) { return events.Send(kind, reached, &record); });
    bool more = true;
    while (more) {
        more = detector.Advance(Chunk);
        reached = std::min(detector.Reached(), last);
        if (!run.Take(detector.Beats()) || !events.Send(RecogEventProgress, reached, nullptr))
            return 1;
    }
    reached = last;
    if (!run.Finish())
        return 1;
    return 0;
}

} // namespace recog
