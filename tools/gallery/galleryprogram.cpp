#include "tools/gallery/gallerycommand.h"

#include <algorithm>
#include <functional>

#include "foundation/appsettings.h"
#include "study/recordingjournal/journalsettings.h"
#include "study/research/research.h"
#include "study/research/studysave.h"
#include "dialogs/studybase/openrshwnd.h"
#include "shell/programpages.h"
#include "shell/researchcommands.h"
#include "tools/gallery/galleryrecorder.h"
#include "tools/gallery/gallerystudies.h"
#include "tools/gallery/galleryrun.h"

namespace gallery {

PageMaker ProgramPages()
{
    return ProgramPageFactory();
}

GalleryResult RunGallery(const GalleryCommand& command, const PageMaker& pages)
{
    GalleryResult result;
    const std::string work = command.Work.toStdString();
    const std::string savedDataPath = AppSettings().DataPath;
    // The studies go where the program puts them by default; into the run's folder when there is
    // no such place.
    const std::string dataFolder = DefaultDataFolder();
    AppSettings().DataPath = !dataFolder.empty() && EnsureDataFolder(dataFolder) ? dataFolder : work + "/";
    // The recorder windows write their preparation file into the journal's data folder, as in the
    // program: the run's scratch folder, not the folder the gallery was started in.
    SetJournalSettingsSource([] {
        TJournalSettings settings;
        settings.DataPath = AppSettings().DataPath;
        return settings;
    });

    TResearch research;
    SetCurrentResearch(&research);
    {
        TResearchCommands commands(research);
        TGalleryRun run(command.Out);
        TAppMainWnd::TOptions options;
        options.Research = &research;
        options.PageFactory = pages;
        run.Prepare(options);
        TAppMainWnd window(commands, std::move(options));
        TOpenRshWnd studyList(&window);
        window.OpenRshWnd = &studyList;
        run.Attach(window, &research);

        // Each study opens on an empty window: nothing is left to ask about saving.
        auto has = [&](const char* name) {
            window.CloseStudyQuietly();
            return std::find(command.Studies.begin(), command.Studies.end(), name) != command.Studies.end();
        };
        // A synthetic recording written as `name`.ecg, opened as the program opens it, analysed and
        // pictured; the windows shown as it opens go with its pictures.
        auto synthetic = [&](const std::string& name, const QString& title,
                             const std::function<bool(const std::string&, std::string&)>& write) {
            const std::string ecg = work + "/" + name + ".ecg";
            const QString key = QString::fromStdString(name);
            run.BeginStudy(key, title);
            std::string error;
            if (!write(ecg, error))
                result.Notes.push_back(name + ": " + error);
            else if (!window.OpenStudy(QString::fromStdString(ecg), false))
                result.Notes.push_back(name + ": the program did not open " + ecg);
            else if (!run.AnalyseStudy())
                result.Notes.push_back(name + ": the analysis found no beats");
            else
                run.Render(key, title, true);
        };
        if (has("synthetic"))
            synthetic("synthetic", QStringLiteral("Синтетическое исследование, %1 с").arg(command.Seconds),
                [&](const std::string& ecg, std::string& error) {
                    return WriteSyntheticDay(ecg, command.Seconds, error);
                });
        // Short whatever the synthetic day's length: the conversion reads the whole recording.
        if (has("eightlead"))
            synthetic("eightlead", QStringLiteral("Восьмиканальная запись, преобразованная, %1 с").arg(ShortestFullDay),
                [](const std::string& ecg, std::string& error) {
                    return WriteEightLeadRecording(ecg, ShortestFullDay, error);
                });
        if (has("mitdb100")) {
            const std::string header = FindMitRecord100(command.TestData);
            if (header.empty())
                result.Notes.push_back("mitdb100: mitdb/100.hea is not in HOLTER_TESTDATA or " + command.TestData);
            else if (!window.OpenStudy(QString::fromStdString(header), false))
                result.Notes.push_back("mitdb100: the program did not open " + header);
            else
                run.Render(QStringLiteral("mitdb100"), QStringLiteral("MIT-BIH, запись 100"), true);
        }
        if (has("pressure")) {
            BuildPressureStudy(research);
            window.SetPosition(0);
            window.StudyChanged(false);
            run.Render(QStringLiteral("pressure"), QStringLiteral("Исследование АД"), true);
        }
        if (has("none")) {
            run.Render(QStringLiteral("none"), QStringLiteral("Без исследования"), true);
        }
        if (has("recorder")) {
            TGalleryRecorder recorder;
            run.RenderRecorderWindows(QStringLiteral("recorder"), QStringLiteral("Окна монитора"), recorder);
        }
        window.CloseStudyQuietly();
        result.Shots = run.Shots();
        result.Blank = run.BlankShots();
        result.Clipped = run.ClippedShots();
        result.StandIns = run.UnexpectedStandIns();
        result.IndexWritten = run.WriteIndex();
    }
    SetCurrentResearch(nullptr);
    SetJournalSettingsSource({});
    AppSettings().DataPath = savedDataPath;
    return result;
}

} // namespace gallery
