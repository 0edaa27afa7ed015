#pragma once

// What the page benchmarks do not measure in a page's context: the built-in colours, a progress
// window that shows nothing and the program's dialog host, joined with the benchmark's study,
// settings and store.

#include "foundation/colortable.h"
#include "widgets/pagepieces/dialoghost.h"
#include "widgets/pagepieces/pagecontext.h"
#include "tools/ecgsynth/studyrun.h"

namespace benchday {

struct PageParts
{
    TColorTable Colors;
    ecgsynth::SilentProgress Progress;
    TProgramDialogHost Dialogs;

    TPageContext Context(TResearch& study, TAppSettings& settings, TSettingsStore& store)
    {
        return { study, settings, store, Colors, Progress, Dialogs };
    }
};

} // namespace benchday
