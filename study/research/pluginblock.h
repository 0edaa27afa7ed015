#pragma once

#include <cstdint>
#include <vector>

#include "formats/plugindata.h"
#include "core/datetime.h"

class TResearch;

// The description of the open study that the plug-ins, the diary library and the outside viewers
// are handed (formats/plugindata.h), with the arrays it points into.
//
// Fill() zero-fills the block and sets, from the study: the patient's full name; the study file
// (the study's own ".rsh"; else the file a converted signal came from; else the signal file in
// use; else the blood-pressure signal file; else empty), both in CP1251 cut to 259 bytes; the
// start; the signal's first sample, leads, samples per channel, ADC bits and channels; the given
// position; the selection's start and end when it is one interval, else -1; the pacing type; the
// beats and the four event lists; the study object. The title, study-kind word and diary value
// stay zero: the caller sets them where its call has them.
//
// The beats are the study's own array; the event lists are arrays of pointers built here. Both
// hold while the block lives and the study's lists are not changed. Linear in the number of
// events; the beats are not copied.
class TPluginBlock
{
public:
    TPluginBlock() = default;
    TPluginBlock(const TPluginBlock&) = delete;
    TPluginBlock& operator=(const TPluginBlock&) = delete;

    void Fill(TResearch& study, std::int32_t position);

    TPluginData Data {};

private:
    std::vector<const TViolate*> m_baseRhythms;
    std::vector<const TViolate*> m_single;
    std::vector<const TViolate*> m_group;
    std::vector<const TViolate*> m_tachyBrady;
};

// A moment as the block's SYSTEMTIME; all zero when it does not convert.
TPluginTime PluginTimeOf(TDateTime moment);
