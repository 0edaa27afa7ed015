/*
 * Small helpers shared by the controllers, which take over the checks for a null or unloaded study
 * and for a progress window that is not showing.
 */
#include "shell/controllers/shellhost.h"

#include "foundation/progress.h"
#include "study/research/research.h"
#include "study/research/studynames.h"

TResearch* LoadedStudy(TResearch* research)
{
    return research != nullptr && research->Loaded ? research : nullptr;
}

std::string StudyDisplayName(const TResearch* research)
{
    return research != nullptr ? MakeDisplayName(*research->Patient, research->Kind, research->StartTime)
                               : std::string();
}

void FinishProgress(IProgress& progress)
{
    if (progress.Visible())
        progress.Finish();
}
