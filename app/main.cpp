#include "foundation/initglobals.h"
#include "foundation/ui/cursors.h"
#include "study/journal/prepare.h"
#include "components/fontdefence.h"
#include "shell/appmainwnd.h"
#include "shell/fatalerror.h"
#include "shell/holterapplication.h"
#include "shell/studycommands.h"

int main(int argc, char* argv[])
{
    THolterApplication app(argc, argv);
    THolterApplication::setApplicationDisplayName(ApplicationTitle());
    InstallComponentFontSubstitutes();

    // The study the main window works on; the stand-in holds none.
    TNoStudy noStudy;
    IStudyCommands* study = &noStudy;
    app.OnFatalError = [&study] { HandleFatalError(study); };

    try {
        TStartupHooks hooks;
        hooks.LoadCursors = [] { LoadCursors(); };
        hooks.IsPreparationFile = [](const std::string& path) { return IsPreparationFile(path); };
        ProgramGlobals globals(std::move(hooks));

        TAppMainWnd::TOptions options;
        options.Arguments = QCoreApplication::arguments().mid(1);
        TAppMainWnd window(*study, std::move(options));
        window.show();
        app.exec();
    } catch (...) {
        // An error out of start-up or shutdown, outside the event loop's guard.
        app.FatalError();
    }
    return 0;
}
