#include "tools/gallery/gallerycommand.h"

#include <algorithm>
#include <charconv>
#include <string_view>

#include "foundation/appsettings.h"
#include "study/research/research.h"
#include "dialogs/openrshwnd.h"
#include "pages/compframe.h"
#include "pages/conclframe.h"
#include "pages/ecgframe.h"
#include "pages/episframe.h"
#include "pages/navframe.h"
#include "pages/trends/trendframe.h"
#include "pages/vioframe.h"
#include "shell/researchcommands.h"
#include "tools/gallery/gallerystudies.h"
#include "tools/gallery/galleryrun.h"

namespace gallery {

std::string GalleryUsage()
{
    return "usage: gallery [--out DIR] [--duration N[h|m|s]] [--study NAME ...] [--check]\n"
           "Renders the program offscreen at 1366 x 768 on each study: every upper and lower page (a\n"
           "beat, an event and an episode selected), every dialog and window its menu commands open\n"
           "(default state, answered Отмена), and the preview of each report form (pages 1 and 2),\n"
           "as PNG files with an index.html that shows them in a grid by study.\n"
           "  --out DIR        where the pictures and index.html go (default build/gallery)\n"
           "  --duration N     length of the synthetic study (default 24h; a bare number is seconds,\n"
           "                   at least 600 for every kind of event)\n"
           "  --study NAME     only these studies (may be given more than once):\n"
           "                     synthetic  a synthetic three-lead day (fixed seed) with paced beats,\n"
           "                                atrial fibrillation, ventricular runs and an ST episode,\n"
           "                                analysed by the program's analysis run\n"
           "                     mitdb100   MIT-BIH record 100 with its reference beats, from\n"
           "                                HOLTER_TESTDATA or ../shared/testdata beside the checkout\n"
           "                     pressure   a blood-pressure-only study built in code\n"
           "                     none       no study open\n"
           "  --check          exit 1 when a page or report form of an ECG study renders blank\n";
}

namespace {

bool ParseSeconds(std::string_view text, std::int64_t& seconds)
{
    std::int64_t unit = 1;
    if (!text.empty() && (text.back() == 'h' || text.back() == 'm' || text.back() == 's')) {
        unit = text.back() == 'h' ? 3600 : text.back() == 'm' ? 60 : 1;
        text.remove_suffix(1);
    }
    std::int64_t n = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), n);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size() || n < 1 || n > 48 * 3600 / unit)
        return false;
    seconds = n * unit;
    return true;
}

} // namespace

int ParseGalleryCommand(int argc, char** argv, GalleryCommand& out, std::string& message)
{
    std::vector<std::string> studies;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--help" || arg == "-h") {
            message = GalleryUsage();
            return 0;
        }
        if (arg == "--check") {
            out.Check = true;
        } else if (arg == "--out" && hasValue) {
            out.Out = QString::fromLocal8Bit(argv[++i]);
        } else if (arg == "--duration" && hasValue) {
            if (!ParseSeconds(argv[++i], out.Seconds)) {
                message = "gallery: bad duration: " + std::string(argv[i]) + "\n" + GalleryUsage();
                return 2;
            }
        } else if (arg == "--study" && hasValue) {
            const std::string name = argv[++i];
            if (std::find(kStudies.begin(), kStudies.end(), name) == kStudies.end()) {
                message = "gallery: unknown study: " + name + "\n" + GalleryUsage();
                return 2;
            }
            studies.push_back(name);
        } else {
            message = "gallery: bad argument: " + std::string(arg) + "\n" + GalleryUsage();
            return 2;
        }
    }
    if (!studies.empty()) {
        // The gallery's own order, whatever order they were named in.
        std::vector<std::string> ordered;
        for (const std::string& name : kStudies)
            if (std::find(studies.begin(), studies.end(), name) != studies.end())
                ordered.push_back(name);
        out.Studies = ordered;
    }
    return -1;
}

PageMaker ProgramPages(TResearch& research)
{
    return [&research](TAppMainWnd::TPage page, QWidget* parent) -> TRootFrame* {
        switch (page) {
        case TAppMainWnd::NavPage:
            return new TNavFrame(research, parent);
        case TAppMainWnd::CompPage:
            return new TCompFrame(research, parent);
        case TAppMainWnd::EpisPage:
            return new TEpisFrame(research, parent);
        case TAppMainWnd::VioPage:
            return new TVioFrame(research, parent);
        case TAppMainWnd::TrendPage:
            return new TTrendFrame(research, parent);
        case TAppMainWnd::NotePage:
            return new TNoteFrame(research, parent);
        case TAppMainWnd::EcgPage: {
            auto* ecg = new TEcgFrame(research, parent);
            ecg->UseScaleWindow();
            ecg->UseCompareWindow();
            return ecg;
        }
        default:
            return nullptr;
        }
    };
}

int GalleryExitStatus(const GalleryCommand& command, const GalleryResult& result)
{
    if (!result.IndexWritten)
        return 1;
    if (!command.Check)
        return 0;
    const bool anyChecked
        = std::any_of(result.Shots.begin(), result.Shots.end(), [](const Shot& shot) { return shot.Checked; });
    return result.Blank.empty() && result.Notes.empty() && anyChecked ? 0 : 1;
}

GalleryResult RunGallery(const GalleryCommand& command, const std::function<PageMaker(TResearch&)>& pages)
{
    GalleryResult result;
    const std::string work = command.Work.toStdString();
    const std::string savedDataPath = AppSettings().DataPath;
    AppSettings().DataPath = work + "/";

    TResearch research;
    SetCurrentResearch(&research);
    {
        TResearchCommands commands(research);
        TGalleryRun run(command.Out);
        TAppMainWnd::TOptions options;
        options.Research = &research;
        options.PageFactory = pages(research);
        run.Prepare(options);
        TAppMainWnd window(commands, std::move(options));
        TOpenRshWnd studyList(&window);
        window.OpenRshWnd = &studyList;
        run.Attach(window, &research);

        auto has = [&](const char* name) {
            return std::find(command.Studies.begin(), command.Studies.end(), name) != command.Studies.end();
        };
        if (has("synthetic")) {
            const std::string ecg = work + "/synthetic.ecg";
            std::string error;
            if (!WriteSyntheticDay(ecg, command.Seconds, error))
                result.Notes.push_back("synthetic: " + error);
            else if (!window.OpenStudy(QString::fromStdString(ecg), false))
                result.Notes.push_back("synthetic: the program did not open " + ecg);
            else if (!run.AnalyseStudy())
                result.Notes.push_back("synthetic: the analysis found no beats");
            else
                run.Render(QStringLiteral("synthetic"),
                    QStringLiteral("Синтетическое исследование, %1 с").arg(command.Seconds), true);
        }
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
            run.Render(QStringLiteral("pressure"), QStringLiteral("Исследование АД"), false);
        }
        if (has("none")) {
            window.CloseStudyQuietly();
            run.Render(QStringLiteral("none"), QStringLiteral("Без исследования"), false);
        }
        window.CloseStudyQuietly();
        result.Shots = run.Shots();
        result.Blank = run.BlankShots();
        result.IndexWritten = run.WriteIndex();
    }
    SetCurrentResearch(nullptr);
    AppSettings().DataPath = savedDataPath;
    return result;
}

} // namespace gallery
