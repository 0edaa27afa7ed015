/*
 * Packs a study's signal and a group of beats into a plug-in data block, runs the entry point of a
 * library loaded for this one call, and returns the position left in the block.
 */
#include "pages/complexes/compviewer.h"

#include <algorithm>
#include <array>

#include "foundation/loaders/viewerlibrary.h"
#include "foundation/recordtext.h"
#include "formats/signalview.h"
#include "study/research/pluginblock.h"
#include "study/research/research.h"
#include "study/signal/ecgsource.h"

bool RunCompViewer(const std::string& libraryName, const TResearch& study, const std::vector<const TComplex*>& beats,
    const QString& title, std::int32_t& position, const THostInterface* host)
{
    TViewerLibrary library(libraryName);
    if (library.Module() == nullptr || library.EntryPoint == nullptr)
        return false;

    // The block stores only a pointer to this text, so the buffer has to live until the entry
    // point returns.
    std::array<char, 128> titleText {};
    SetFieldText(titleText, title.toStdString());
    const TSignalView signal = SignalViewOf(study.Signal.get());
    TPluginData data {};
    data.Start = PluginTimeOf(study.StartTime);
    data.Samples = signal.Data;
    data.LeadCount = signal.Leads;
    // The count goes into 32 bits: 3,000,000,000 samples are announced as INT32_MAX rather than
    // wrapping to a negative number.
    data.SampleCount = static_cast<std::int32_t>(std::min<std::int64_t>(signal.Samples, INT32_MAX));
    data.AdcBits = signal.AdcBits;
    data.Position = position;
    data.PacingType = study.PacingType;
    data.Complexes.Items = beats.data();
    data.Complexes.Count = static_cast<std::int32_t>(beats.size());
    data.ChannelCount = signal.Channels;
    data.Title = titleText.data();
    library.EntryPoint(host, &data);
    position = data.Position;
    return true;
}
