#pragma once

// What a page's beat and event edits ask of the analysis: the rhythm events are made again from
// the beats. The main window hands every page that edits beats one implementation (its analysis
// controller); a page hands it on to its own editing models. User-interface thread only.
class IBeatEditAnalysis
{
public:
    virtual ~IBeatEditAnalysis() = default;

    // Beats or events were edited. Quiet: inside a command, the re-run has finished when the call
    // returns and no page is rebuilt; not quiet: the command is complete, every page is rebuilt.
    virtual void RerunAfterBeatEdit(bool quiet) = 0;
};
