// The main window over the program's real study object: opening a file, the analysis commands
// with the linked analysis libraries, saving, reopening, and the analysis-profile menu.
#include "shell/appmainwnd.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QMenu>
#include <QProcess>
#include <QPushButton>

#include "core/codepage.h"
#include "core/registry.h"
#include "foundation/appsettings.h"
#include "foundation/datapaths.h"
#include "foundation/progress.h"
#include "foundation/profile.h"
#include "study/analysis/analysisrun.h"
#include "study/import/altonikaimport.h"
#include "study/research/research.h"
#include "dialogs/analysis/analinfownd.h"
#include "dialogs/analysis/analparamwnd.h"
#include "widgets/kit/messagewnd.h"
#include "dialogs/common/progresswnd.h"
#include "pages/rootframe.h"
#include "shell/fatalerror.h"
#include "shell/researchcommands.h"
#include "quietwindow.h"
#include "scopeddatapath.h"

namespace fs = std::filesystem;

namespace {

// What a study's analysis left behind, for comparing a study with itself after a round trip.
struct AnalysisSnapshot
{
    std::vector<TComplex> Beats;
    std::int32_t Clusters = 0;
    std::vector<TViolate> Single, Group, TachyBrady, BaseRhythms;

    static AnalysisSnapshot Of(const TResearch& study)
    {
        AnalysisSnapshot s;
        const TRecognize& r = *study.Results;
        for (std::int32_t i = 0; i < r.Complexes.Count(); ++i)
            s.Beats.push_back(*r.Complexes[i]);
        s.Clusters = r.Clusters.GetItemCount();
        s.Single = r.Violates.Single;
        s.Group = r.Violates.Group;
        s.TachyBrady = r.Violates.TachyBrady;
        s.BaseRhythms = r.Violates.BaseRhythms;
        return s;
    }
};

// The first beat that differs and the fields that do; empty when the lists are equal.
std::string BeatDifference(const std::vector<TComplex>& a, const std::vector<TComplex>& b)
{
    if (a.size() != b.size())
        return "counts " + std::to_string(a.size()) + " and " + std::to_string(b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] == b[i])
            continue;
        std::string fields;
        auto note = [&](const char* name, bool same) {
            if (!same)
                fields += std::string(" ") + name;
        };
        note("Position", a[i].Position == b[i].Position);
        note("Class", a[i].Class == b[i].Class);
        note("Cluster", a[i].Cluster == b[i].Cluster);
        note("Family", a[i].Family == b[i].Family);
        note("Rr", a[i].Rr == b[i].Rr);
        note("onsets", a[i].POffset == b[i].POffset && a[i].QrsOnset == b[i].QrsOnset);
        note("ends", a[i].QrsEnd == b[i].QrsEnd && a[i].TEnd == b[i].TEnd);
        note("P wave",
            std::equal(a[i].PWave, a[i].PWave + 3, b[i].PWave) && a[i].PProbability == b[i].PProbability
                && a[i].PConfidence == b[i].PConfidence);
        note("Descriptor", std::equal(a[i].Descriptor, a[i].Descriptor + 12, b[i].Descriptor));
        return "beat " + std::to_string(i) + " at " + std::to_string(a[i].Position) + ":" + fields;
    }
    return {};
}

// Every member a study file stores, section by section, as the study file writes it.
std::map<std::string, std::vector<std::uint8_t>> SavedSections(TResearch& study)
{
    std::map<std::string, std::vector<std::uint8_t>> sections;
    auto section = [&](const char* name, const std::function<bool(core::ByteWriter&)>& write) {
        core::ByteWriter out(sections[name]);
        EXPECT_TRUE(write(out)) << name;
    };
    section("patient", [&](core::ByteWriter& out) { return study.Patient->WriteToFile(out); });
    section("journal", [&](core::ByteWriter& out) { return study.Journal->WriteToFile(out); });
    section("study fields", [&](core::ByteWriter& out) { return study.WriteStudyFields(out); });
    section("report items", [&](core::ByteWriter& out) { return study.Report->SaveItems(out); });
    section("analysis results", [&](core::ByteWriter& out) { return study.Results->WriteToFile(out, true); });
    section("P waves", [&](core::ByteWriter& out) { return study.Results->WritePWaveSection(out); });
    return sections;
}

// Counts how often a window was shown.
class ShowCounter : public QObject
{
public:
    explicit ShowCounter(QWidget* window) { window->installEventFilter(this); }
    int shows = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            ++shows;
        return false;
    }
};

class MainAnalysisTest : public ::testing::Test
{
protected:
    MainAnalysisTest()
        : m_folder(fs::current_path() / "mainanalysis")
        , m_dataPath(m_folder / "data")
    {
        fs::remove_all(m_folder);
        fs::create_directories(m_folder / "data");
        m_hive = std::make_unique<core::RegistryHive>((m_folder / "settings.reg").string());
        m_store = std::make_unique<TSettingsStore>(*m_hive);
    }

    std::unique_ptr<TAppMainWnd> Make()
    {
        TAppMainWnd::TOptions options = QuietWindowOptions(m_store.get(), &m_study);
        options.ExecModal = [this](QDialog& dialog) { return answer ? answer(dialog) : 2; };
        return std::make_unique<TAppMainWnd>(m_commands, std::move(options));
    }

    // Writes a synthetic recording with the generator built beside this test; returns the beats
    // it holds (0 when it could not be made).
    int Synthesize(const fs::path& ecg, const QString& duration)
    {
        const fs::path tool = fs::read_symlink("/proc/self/exe").parent_path() / "ecgsynth";
        if (!fs::exists(tool)) {
            ADD_FAILURE() << "the generator is not built: " << tool;
            return 0;
        }
        QProcess process;
        process.start(QString::fromStdString(tool.string()),
            { QStringLiteral("--duration"), duration, QStringLiteral("--seed"), QStringLiteral("7"),
                QString::fromStdString(ecg.string()) });
        if (!process.waitForFinished(-1) || process.exitCode() != 0) {
            ADD_FAILURE() << process.readAllStandardError().toStdString();
            return 0;
        }
        const std::string out = process.readAllStandardOutput().toStdString();
        std::smatch match;
        if (!std::regex_search(out, match, std::regex(R"(, (\d+) beats \()"))) {
            ADD_FAILURE() << "unexpected output: " << out;
            return 0;
        }
        return std::stoi(match[1].str());
    }

    // Answers the start dialog with Ok as it was filled.
    static int ConfirmAnalysis(QDialog& dialog)
    {
        auto* wnd = dynamic_cast<TAnalParamWnd*>(&dialog);
        if (wnd == nullptr)
            return 2;
        wnd->FormShow();
        wnd->ButtonOk->click();
        return dialog.result();
    }

    fs::path m_folder;
    shelltest::ScopedDataPath m_dataPath;
    std::unique_ptr<core::RegistryHive> m_hive;
    std::unique_ptr<TSettingsStore> m_store;
    TResearch m_study;
    TResearchCommands m_commands { m_study };
    std::function<int(QDialog&)> answer;
};

TEST_F(MainAnalysisTest, SyntheticRecordingIsAnalysedSavedAndReopenedToTheSameBeats)
{
    const fs::path ecg = m_folder / "synthetic.ecg";
    // An hour holds enough beat families for some to tie in size, which the stored numbering must
    // survive.
    const int truthBeats = Synthesize(ecg, QStringLiteral("1h"));
    ASSERT_GT(truthBeats, 3000);

    auto wnd = Make();
    wnd->show();
    wnd->resize(1100, 720);
    std::vector<QString> boxes;
    int reply = kMrNo;
    ScopedMessageScript script([&](const TMessageWnd& box) {
        boxes.push_back(box.MessageText());
        return reply;
    });

    ASSERT_TRUE(wnd->OpenStudy(QString::fromStdString(ecg.string()), false));
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(m_study.Loaded);
    EXPECT_TRUE(wnd->Modified) << "an imported recording is unsaved until saved as a study";
    EXPECT_TRUE(wnd->windowTitle().startsWith(ApplicationTitle() + QStringLiteral(" - ")));
    EXPECT_TRUE(wnd->Menus.MenuRunAnalysis->isEnabled());
    EXPECT_EQ(wnd->StatusText(1), QStringLiteral("Анализ ЭКГ не выполнялся"));
    EXPECT_EQ(m_study.Results->Complexes.Count(), 0);

    // Nothing analysed yet: the information command only says so.
    wnd->Menus.MenuEcgParam->trigger();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], QStringLiteral("Автоматический анализ ЭКГ не выполнялся"));
    boxes.clear();

    // The full run from the menu, through the start dialog, with the linked libraries.
    int dialogs = 0;
    answer = [&](QDialog& dialog) {
        ++dialogs;
        return ConfirmAnalysis(dialog);
    };
    ShowCounter progress(wnd->Progress());
    wnd->Menus.MenuRunAnalysis->trigger();
    EXPECT_EQ(dialogs, 1);
    EXPECT_GE(progress.shows, 1) << "the run shows the progress window";
    EXPECT_TRUE(boxes.empty()) << boxes.front().toStdString();
    EXPECT_FALSE(wnd->AnalysisRunning);
    EXPECT_FALSE(wnd->Progress()->isVisible());
    const std::int32_t found = m_study.Results->Complexes.Count();
    // The first 10 seconds are skipped by default, about a dozen beats.
    EXPECT_NEAR(found, truthBeats, truthBeats * 0.05);
    EXPECT_GT(m_study.Results->Clusters.GetItemCount(), 0);
    EXPECT_GT(m_study.Results->Violates.BaseRhythms.size(), 0u);
    EXPECT_TRUE(wnd->Modified);
    EXPECT_EQ(wnd->StatusText(1), QStringLiteral("Анализ по отведениям №№ 1, 2, 3"));

    // A shot of the window after the analysis, for a person to look at.
    QApplication::processEvents();
    wnd->ApplicationEventsIdle();
    wnd->grab().toImage().save(QStringLiteral("mainanalysis.png"));

    // The information window opens for an analysed study.
    QString infoTitle;
    answer = [&](QDialog& dialog) {
        if (auto* info = dynamic_cast<TAnalInfoWnd*>(&dialog))
            infoTitle = info->windowTitle();
        return 1;
    };
    wnd->Menus.MenuEcgParam->trigger();
    EXPECT_EQ(infoTitle, QStringLiteral("Параметры анализа ЭКГ"));

    // The navigator's quick run asks first; Нет leaves the analysis as it is.
    const AnalysisSnapshot original = AnalysisSnapshot::Of(m_study);
    wnd->RunQuickAnalysis();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].startsWith(QStringLiteral("Автоматический анализ исследования уже выполнен. ")));
    EXPECT_EQ(m_study.Results->Complexes.Count(), found);
    boxes.clear();

    // The physician removes a beat (the pages then have the rhythm analysis re-run) and an event;
    // both edits go to the journal that the reopened study replays.
    ASSERT_FALSE(m_study.Results->Violates.Single.empty());
    m_study.Results->DeleteComplex(found / 2);
    wnd->Frame(TAppMainWnd::EcgPage)->RerunAfterBeatEdit(false);
    const std::size_t events = m_study.Results->Violates.Single.size();
    m_study.Results->Violates.DeleteViolate(0);
    EXPECT_TRUE(wnd->IsStudyModified());
    const AnalysisSnapshot analysed = AnalysisSnapshot::Of(m_study);
    ASSERT_EQ(analysed.Beats.size() + 1, original.Beats.size());
    ASSERT_EQ(analysed.Single.size() + 1, events);

    wnd->MenuSaveDataClick();
    EXPECT_FALSE(wnd->Progress()->isVisible());
    EXPECT_TRUE(boxes.empty());
    EXPECT_FALSE(wnd->Modified);
    const std::string saved = m_study.FileName;
    ASSERT_FALSE(saved.empty());
    ASSERT_TRUE(fs::exists(saved + ".rsh"));

    wnd->MenuCloseDataClick();
    EXPECT_TRUE(boxes.empty()) << "a saved study closes without a question";
    EXPECT_FALSE(m_study.Loaded);

    // Reopening re-runs the rhythm analysis over the stored beats: the same lists come back.
    ASSERT_TRUE(wnd->OpenStudy(QString::fromStdString(saved + ".rsh"), false));
    EXPECT_TRUE(boxes.empty());
    const AnalysisSnapshot reopened = AnalysisSnapshot::Of(m_study);
    EXPECT_EQ(BeatDifference(analysed.Beats, reopened.Beats), "");
    EXPECT_EQ(reopened.Clusters, analysed.Clusters);
    EXPECT_EQ(reopened.Single, analysed.Single);
    EXPECT_EQ(reopened.Group, analysed.Group);
    EXPECT_EQ(reopened.TachyBrady, analysed.TachyBrady);
    EXPECT_EQ(reopened.BaseRhythms, analysed.BaseRhythms);

    // Да to the quick run's question analyses the whole recording again.
    boxes.clear();
    reply = kMrYes;
    wnd->RunQuickAnalysis();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].contains(QStringLiteral("будут потеряны корректировки, внесенные врачом")));
    EXPECT_FALSE(wnd->AnalysisRunning);
    EXPECT_FALSE(wnd->Progress()->isVisible());
    // The corrections are given up: the beats are those of the first run again.
    EXPECT_EQ(BeatDifference(original.Beats, AnalysisSnapshot::Of(m_study).Beats), "");
    EXPECT_TRUE(wnd->Modified);
    wnd->Modified = false;
}

TEST_F(MainAnalysisTest, FailedOpensAreReportedByTheirCodeAndLeaveNoStudy)
{
    const fs::path good = m_folder / "short.ecg";
    ASSERT_GT(Synthesize(good, QStringLiteral("1m")), 0);
    std::ofstream(m_folder / "broken.ecg", std::ios::binary) << "not a signal file";
    std::ofstream(m_folder / "rec.bin", std::ios::binary) << "a recording only its maker's converter reads";
    struct Case
    {
        const char* file;
        QString message;
    };
    const std::vector<Case> cases = {
        { "missing.ecg", QStringLiteral("Файл missing.ecg не найден") },
        { "broken.ecg", QStringLiteral("Файл broken.ecg имеет неизвестный или несовместимый формат") },
        // The importer's own account comes before the common "Ошибка при чтении файла".
        { "rec.bin",
            QString::fromStdString(
                AltonikaImportMessage(-4, (m_folder / "rec.bin").string(), ProgramAltonikaOptions())) },
    };
    auto wnd = Make();
    wnd->show();
    for (const Case& c : cases) {
        std::vector<QString> boxes;
        ScopedMessageScript script([&](const TMessageWnd& box) {
            boxes.push_back(box.MessageText());
            return kMrOk;
        });
        // A study open before the failed open is given up, and the window shows no study.
        ASSERT_TRUE(wnd->OpenStudy(QString::fromStdString(good.string()), false));
        ASSERT_TRUE(wnd->Menus.MenuRunAnalysis->isEnabled());
        EXPECT_FALSE(wnd->OpenStudy(QString::fromStdString((m_folder / c.file).string()), false)) << c.file;
        ASSERT_EQ(boxes.size(), 1u) << c.file;
        EXPECT_EQ(boxes[0], c.message);
        EXPECT_FALSE(m_study.Loaded) << c.file;
        EXPECT_FALSE(wnd->Modified) << c.file;
        EXPECT_FALSE(wnd->Menus.MenuRunAnalysis->isEnabled()) << c.file;
        EXPECT_EQ(wnd->StatusText(1), QStringLiteral("Исследование не загружено")) << c.file;
    }
}

TEST_F(MainAnalysisTest, CommandLineFileIsOpenedWhenTheWindowIsShown)
{
    const fs::path good = m_folder / "short.ecg";
    ASSERT_GT(Synthesize(good, QStringLiteral("1m")), 0);
    struct Case
    {
        fs::path file;
        bool opened;
    };
    // A path that does not exist is not even tried: no message.
    for (const Case& c : { Case { good, true }, Case { m_folder / "missing.ecg", false } }) {
        int boxes = 0;
        ScopedMessageScript script([&](const TMessageWnd&) { return ++boxes, kMrOk; });
        TAppMainWnd::TOptions options;
        options.Store = m_store.get();
        options.ShowSplash = false;
        options.CheckUpdates = false;
        options.Research = &m_study;
        options.Arguments = { QString::fromStdString(c.file.string()) };
        TAppMainWnd wnd(m_commands, std::move(options));
        wnd.show();
        EXPECT_EQ(m_study.Loaded, c.opened) << c.file;
        EXPECT_EQ(wnd.Modified, c.opened) << c.file;
        EXPECT_EQ(boxes, 0) << c.file;
        wnd.Modified = false;
        m_study.Clear();
    }
}

TEST_F(MainAnalysisTest, ProfileMenuListsTheStoredProfilesAndFollowsTheChoice)
{
    const std::string pfa = CommonDataFileName(".pfa", true);
    {
        std::ofstream out(pfa, std::ios::binary | std::ios::trunc);
        for (const char* name : { "Дети", "Спортсмены" }) {
            std::vector<char> record(118496, 0);
            const std::string cp = core::FromUtf8(name, core::CodePage::Cp1251);
            std::copy(cp.begin(), cp.end(), record.begin());
            out.write(record.data(), static_cast<std::streamsize>(record.size()));
        }
    }
    auto wnd = Make();
    wnd->FillProfileMenu();
    auto entries = [&] {
        std::vector<std::pair<QString, bool>> list;
        for (QAction* action : wnd->Menus.MenuAnalysisProfile->actions())
            list.emplace_back(action->isSeparator() ? QStringLiteral("-") : action->text(), action->isChecked());
        return list;
    };
    using Entries = std::vector<std::pair<QString, bool>>;
    EXPECT_EQ(entries(),
        (Entries { { QStringLiteral("Стандартный"), true }, { QStringLiteral("Дети"), false },
            { QStringLiteral("Спортсмены"), false }, { QStringLiteral("-"), false },
            { QStringLiteral("Настройка профилей..."), false } }));
    ASSERT_EQ(wnd->Menus.ToolProfileBox->count(), 3);

    // Choosing in the box makes the profile current and checks its entry; no study, so nothing
    // is re-analysed or marked modified.
    wnd->Menus.ToolProfileBox->setCurrentIndex(2);
    EXPECT_EQ(Defaults().Profile, 1);
    EXPECT_TRUE(entries()[2].second);
    EXPECT_FALSE(entries()[0].second);
    EXPECT_FALSE(wnd->Modified);

    // The menu entry of the built-in profile goes back; the box follows.
    wnd->Menus.MenuAnalysisProfile->actions()[0]->trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Defaults().Profile, -1);
    EXPECT_EQ(wnd->Menus.ToolProfileBox->currentIndex(), 0);
    EXPECT_EQ(entries().size(), 5u);
    fs::remove(pfa);
}

TEST_F(MainAnalysisTest, WindowHooksItsProgressIntoTheStudyOnlyWhileItLives)
{
    {
        auto wnd = Make();
        ASSERT_NE(wnd->AnalysisRun(), nullptr);
        IProgress* window = wnd->Progress();
        EXPECT_EQ(m_study.Progress(), window);
        EXPECT_EQ(m_study.Signal->Progress, window);
        EXPECT_EQ(m_study.Results->Progress(), window);
        EXPECT_EQ(&wnd->AnalysisRun()->Progress(), window);
    }
    // The study outlives the window: nothing may call into the freed window afterwards.
    EXPECT_EQ(m_study.Progress(), nullptr);
    EXPECT_EQ(m_study.Signal->Progress, nullptr);
    EXPECT_EQ(m_study.Results->Progress(), nullptr);
    EXPECT_EQ(m_study.Results->Clusters.Progress, nullptr);
}

// The physician's work on episodes, clusters and report items survives saving and reopening
// through the window's open command, with the baseline-aligned view off and on: the reopened
// study stores exactly what was saved.
TEST_F(MainAnalysisTest, AReopenedStudyHoldsExactlyWhatWasSaved)
{
    const fs::path ecg = m_folder / "edited.ecg";
    ASSERT_GT(Synthesize(ecg, QStringLiteral("10m")), 500);
    auto wnd = Make();
    std::vector<QString> boxes;
    ScopedMessageScript script([&](const TMessageWnd& box) {
        boxes.push_back(box.MessageText());
        return kMrYes; // the second save replaces the first under the same name
    });
    ASSERT_TRUE(wnd->OpenStudy(QString::fromStdString(ecg.string()), false));
    answer = ConfirmAnalysis;
    wnd->Menus.MenuRunAnalysis->trigger();
    answer = {};
    ASSERT_GT(m_study.Results->Complexes.Count(), 500);

    for (const bool aligned : { false, true }) {
        SCOPED_TRACE(aligned ? "aligned view" : "plain view");
        TRecognize& results = *m_study.Results;
        ASSERT_GE(results.Episodes.Items.size(), 3u);
        results.Episodes.Items[0].Comment = aligned ? "Осмотрено дважды" : "Осмотрено";
        results.Episodes.Items[0].Include = 1;
        results.Episodes.DeleteEpisode(1);
        TComplex* beat = results.Complexes[100];
        results.Clusters.RemoveComplex(beat);
        results.Clusters.AddNewCluster(beat);
        results.Clusters.Sort();
        TEcgFragment fragment;
        fragment.Position = 250 * 60;
        fragment.Note = "Фрагмент";
        m_study.Report->Ecg.AddItem(fragment);
        // The window's baseline command: the view switched, ST and QT measured on it again.
        if (m_study.SetSignalFilter(aligned ? 1 : 0)) {
            results.InvalidateSt();
            results.InvalidateQt();
        }
        ASSERT_EQ(m_study.Signal->Filtered, aligned);

        wnd->MenuSaveDataClick();
        ASSERT_FALSE(wnd->Modified);
        const std::string saved = m_study.FileName;
        const auto before = SavedSections(m_study);
        const std::int32_t clusters = results.Clusters.GetItemCount();
        wnd->MenuCloseDataClick();
        ASSERT_FALSE(m_study.Loaded);

        ASSERT_TRUE(wnd->OpenStudy(QString::fromStdString(saved + ".rsh"), false));
        EXPECT_EQ(m_study.Signal->Filtered, aligned);
        EXPECT_EQ(m_study.Results->Clusters.GetItemCount(), clusters);
        const auto after = SavedSections(m_study);
        for (const auto& [name, bytes] : before)
            EXPECT_TRUE(after.at(name) == bytes) << name << " differs after reopening";
    }
    EXPECT_TRUE(boxes.size() <= 1u) << boxes.back().toStdString();
    wnd->Modified = false;
}

} // namespace
