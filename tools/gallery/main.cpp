// gallery: every page, dialog, window and report form of the program, rendered offscreen on a
// few studies into PNG files with an index page, for the people who build and review it.

#include <cstdio>
#include <cstdlib>

#include <QTemporaryDir>

#include "foundation/appsettings.h"
#include "foundation/colortable.h"
#include "foundation/initglobals.h"
#include "study/recognize/heartrate/episodeparams.h"
#include "widgets/kit/cursors.h"
#include "dialogs/setup/colorschememodel.h"
#include "reports/engine/reportoptions.h"
#include "shell/holterapplication.h"
#include "tools/gallery/gallerycommand.h"
#include "tools/gallery/galleryrun.h"

int main(int argc, char** argv)
{
    gallery::GalleryCommand command;
    command.TestData = GALLERY_TESTDATA_DEFAULT;
    std::string message;
    if (const int status = gallery::ParseGalleryCommand(argc, argv, command, message); status >= 0) {
        std::fputs(message.c_str(), status == 0 ? stdout : stderr);
        return status;
    }

    // The program as it would run, but offscreen and on settings of its own, so that nothing of
    // the user's set-up changes the pictures and nothing the windows store reaches the user's.
    // Static: the settings are written back at exit, after main has returned. Its path has one form
    // wherever the gallery is started from, so that the folders the windows show (the data folder
    // in the study lists) come out alike in every run.
    static QTemporaryDir work(QStringLiteral("/tmp/holter-gallery-XXXXXX"));
    if (!work.isValid()) {
        std::fprintf(stderr, "gallery: no scratch folder: %s\n", qPrintable(work.errorString()));
        return 1;
    }
    // On the offscreen platform's own 800 x 800 screen the ECG scales (which follow the screen's
    // size) would be half a real monitor's: the screen is one of the window's size.
    const QString screen = work.filePath(QStringLiteral("screen.json"));
    if (!gallery::WriteOffscreenScreen(screen, gallery::kGalleryScreen)) {
        std::fprintf(stderr, "gallery: cannot write %s\n", qPrintable(screen));
        return 1;
    }
    ::setenv("QT_QPA_PLATFORM", qPrintable(QStringLiteral("offscreen:configfile=") + screen), 1);
    command.Work = work.path();
    // The program's own data folder, where it would put it, inside the run's folder.
    ::setenv("XDG_DATA_HOME", qPrintable(work.filePath(QStringLiteral("data"))), 1);
    if (const char* registry = std::getenv("HOLTER_REGISTRY"); registry == nullptr || *registry == 0)
        ::setenv("HOLTER_REGISTRY", qPrintable(work.filePath(QStringLiteral("settings.reg"))), 1);

    THolterApplication app(argc, argv);
    PrepareApplication(app);
    TStartupHooks hooks;
    hooks.LoadCursors = [] { LoadCursors(); };
    hooks.AfterSettingsLoaded.push_back([] { ApplyStoredEpisodeParams(); });
    hooks.AfterSettingsLoaded.push_back([] { static TInitRepGlob reportOptions; });
    hooks.AfterSettingsLoaded.push_back([] { ApplyStoredColorScheme(AppSettings(), ColorTable()); });
    ProgramGlobals globals(std::move(hooks));

    const gallery::GalleryResult result = gallery::RunGallery(command);
    for (const std::string& note : result.Notes)
        std::fprintf(stderr, "gallery: left out %s\n", note.c_str());
    for (const QString& name : result.StandIns)
        std::fprintf(stderr, "gallery: not built: %s\n", qPrintable(name));
    for (const gallery::Shot& shot : result.Blank)
        std::fprintf(stderr, "gallery: blank: %s, %s (%s)\n", qPrintable(shot.Study), qPrintable(shot.Name),
            qPrintable(shot.File));
    for (const gallery::Shot& shot : result.Clipped)
        for (const QString& clipped : shot.Clipped)
            std::fprintf(stderr, "gallery: fault: %s, %s (%s): %s\n", qPrintable(shot.Study), qPrintable(shot.Name),
                qPrintable(shot.File), qPrintable(clipped));
    if (!result.IndexWritten)
        std::fprintf(stderr, "gallery: cannot write %s/index.html\n", qPrintable(command.Out));
    else
        std::printf("%zu pictures in %s/index.html\n", result.Shots.size(), qPrintable(command.Out));
    return gallery::GalleryExitStatus(command, result);
}
