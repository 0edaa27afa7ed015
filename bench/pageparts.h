#pragma once

// What the page benchmarks do not measure in a page's context: the built-in colours, a progress
// window that shows nothing, the program's dialog host, the built-in analysis profile and the
// linked analysis libraries, joined with the benchmark's study, settings and store (and profile).

#include "foundation/colortable.h"
#include "foundation/profile.h"
#include "study/analysis/analysisrun.h"
#include "study/hrv/vrslibrary.h"
#include "widgets/pagepieces/dialoghost.h"
#include "widgets/pagepieces/pagecontext.h"
#include "tools/ecgsynth/studyrun.h"

namespace benchday {

struct PageParts
{
    TColorTable Colors;
    ecgsynth::SilentProgress Progress;
    TProgramDialogHost Dialogs;
    TDefaults Defaults = [] {
        TDefaults d;
        InitBuiltInProfile(d);
        return d;
    }();
    TAnalysisLibraries Libraries = OurAnalysisLibraries();

    TPageContext Context(TResearch& study, TAppSettings& settings, TSettingsStore& store)
    {
        return Context(study, settings, store, Defaults);
    }
    TPageContext Context(TResearch& study, TAppSettings& settings, TSettingsStore& store, const TDefaults& defaults)
    {
        return { study, settings, store, Colors, Progress, Dialogs, defaults, LinkedVrsLibrary(), Libraries };
    }
};

} // namespace benchday
