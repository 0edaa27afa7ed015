#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <QString>

#include "formats/plugindata.h"

struct TComplex;
class TResearch;

// The outside viewer of the complexes page ("Kompleksor.plg"), which shows the beats of one group
// in its own window and may hand back a position.
//
// The library is looked for only as `<libdir>/lib<name>.so` in the program's library folder
// (TDllWrapper): never in the working folder or on the search path, so a file of that name planted
// beside a patient's data never runs. It is loaded for one call and freed after it. It is no
// registered plug-in and is absent from the product.
//
// The block (formats/plugindata.h) carries the study's start, signal, lead, sample and channel
// counts, ADC bits, pacing type, the position, the beats and their count, and the title in CP1251;
// everything else is zero. The beats and the title are valid only during the call.
//
// Returns false, having done nothing, when the library or its "_EntryPoint" is missing. Otherwise
// `position` holds what the viewer left in the block. User-interface thread only.
bool RunCompViewer(const std::string& libraryName, const TResearch& study, const std::vector<const TComplex*>& beats,
    const QString& title, std::int32_t& position, const THostInterface* host);
