#include "foundation/initglobals.h"
#include "foundation/ui/cursors.h"
#include "study/journal/prepare.h"
#include "components/fontdefence.h"
#include "shell/appmainwnd.h"
#include "shell/fatalerror.h"
#include "shell/holterapplication.h"
#include "shell/researchcommands.h"
#include "shell/studycommands.h"
#include "study/research/research.h"

int main(int argc, char* argv[])
{
    THolterApplication app(argc, argv);
    THolterApplication::setApplicationDisplayName(ApplicationTitle());
    InstallComponentFontSubstitutes();

    // The study the fatal-error handler may copy; the stand-in (no study) outside the lifetime
    // of the study object.
    TNoStudy noStudy;
    IStudyCommands* study = &noStudy;
    app.OnFatalError = [&study] { HandleFatalError(study); };

    try {
        TStartupHooks hooks;
        hooks.LoadCursors = [] { LoadCursors(); };
        hooks.IsPreparationFile = [](const std::string& path) { return IsPreparationFile(path); };
        ProgramGlobals globals(std::move(hooks));

        // The one study object lives as long as the main window; opening, importing and closing
        // clear and refill it.
        TResearch research;
        SetCurrentResearch(&research);
        TResearchCommands researchCommands(research);
        study = &researchCommands;

        TAppMainWnd::TOptions options;
        options.Arguments = QCoreApplication::arguments().mid(1);
        TAppMainWnd window(*study, std::move(options));
        window.show();
        app.exec();
        study = &noStudy;
        SetCurrentResearch(nullptr);
    } catch (...) {
        // An error out of start-up or shutdown, outside the event loop's guard; the study object
        // is gone by now.
        study = &noStudy;
        app.FatalError();
    }
    return 0;
}
