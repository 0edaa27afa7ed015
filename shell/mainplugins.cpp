// The main window's analysis plug-ins, the patient diary of the menu "Отчет", and the operations
// that outside modules reach through the host table.
#include "shell/appmainwnd.h"

#include <array>

#include <QAction>
#include <QApplication>
#include <QMenu>

#include "dialogs/messagewnd.h"
#include "dialogs/pluginswnd.h"
#include "foundation/appsettings.h"
#include "foundation/updatecheck.h"
#include "formats/complex.h"
#include "pages/common/reviewform.h"
#include "pages/compframe.h"
#include "platform/core/datetime.h"
#include "shell/plugincalls.h"
#include "shell/studycommands.h"
#include "study/research/research.h"

namespace {

// The 84 stored bytes of a beat: the bytes the program does not interpret count too, and a float
// compares by its bits.
std::array<std::uint8_t, formats::ComplexRecordSize> StoredBytes(const TComplex& beat)
{
    // Comparing these bytes differs from comparing numbers: 0.0 and -0.0 count as different, while
    // a NaN equals another NaN with the same bits.
    std::array<std::uint8_t, formats::ComplexRecordSize> bytes {};
    formats::WriteComplex(beat, bytes);
    return bytes;
}

} // namespace

// Needs the menus to be built, as it connects their actions, and must run once: a second call
// would connect each command twice. The complexes page gets the host table only if its frame
// exists by now.
void TAppMainWnd::ConnectPluginCommands()
{
    // The enabled states are worked out as the menu opens, so they follow the study and position
    // of that moment and need no upkeep in between.
    connect(Menus.MenuAnalysis, &QMenu::aboutToShow, this, [this] { MenuAnalysisClick(); });
    connect(Menus.MenuReport, &QMenu::aboutToShow, this, [this] { MenuReportClick(); });
    connect(Menus.MenuPrintDiary, &QAction::triggered, this, [this] { MenuPrintDiaryClick(); });
    connect(Menus.MenuPluginsSetup, &QAction::triggered, this, [this] { MenuPluginsSetupClick(); });
    if (auto* complexes = qobject_cast<TCompFrame*>(Frame(CompPage)))
        complexes->HostTable = HostTable();
    BuildPluginMenu();
}

// Gives null both when there is no research object and when it holds no loaded study, so callers
// have a single test to make.
TResearch* TAppMainWnd::OpenResearch() const
{
    return m_research != nullptr && m_research->Loaded ? m_research : nullptr;
}

// Fills "Анализ" from the stored plug-in list, and can be called again after the list has changed.
// m_pluginItems and m_plugins run in parallel: item n starts plug-in n, and both are rebuilt
// together.
void TAppMainWnd::BuildPluginMenu()
{
    ClearPluginMenu();
    m_plugins = ReadPlugins(Store());
    QMenu* menu = Menus.MenuAnalysis;
    for (std::size_t n = 0; n < m_plugins.size(); ++n) {
        auto* item = new QAction(QString::fromStdString(m_plugins[n].Title), menu);
        TMainMenus::SetHint(item, QStringLiteral("Запуск дополнительного модуля анализа"));
        // The closure keeps its own copy of the index. It stays valid as long as the item does,
        // because ClearPluginMenu drops items and list together.
        const int index = static_cast<int>(n);
        connect(item, &QAction::triggered, this, [this, index] { PluginMenuItemClick(index); });
        // Each item goes right before the fixed separator, so the list's order is kept: A, then B,
        // then the separator.
        menu->insertAction(Menus.MenuSeparatorPlugins, item);
        m_pluginItems.push_back(item);
    }
}

// Removes only the items that BuildPluginMenu added; the menu's own separators and commands stay.
// Both lists are emptied so that their indexes keep matching.
void TAppMainWnd::ClearPluginMenu()
{
    for (QAction* item : m_pluginItems) {
        Menus.MenuAnalysis->removeAction(item);
        delete item;
    }
    m_pluginItems.clear();
    m_plugins.clear();
}

void TAppMainWnd::MenuAnalysisClick()
{
    TResearch* study = OpenResearch();
    // Without a loaded study the items are disabled and the modules are not asked at all.
    for (std::size_t n = 0; n < m_pluginItems.size(); ++n)
        m_pluginItems[n]->setEnabled(
            study != nullptr && PluginItemEnabled(m_plugins[n].Module, *study, CurrentPosition()));
}

// Runs one plug-in on the open study. PluginRun gets a copy of the position together with a flag,
// and the window moves only if the run succeeded and the flag was set. A missing research object
// counts as a failed start and gives the same message.
void TAppMainWnd::PluginMenuItemClick(int index)
{
    if (index < 0 || index >= static_cast<int>(m_plugins.size()))
        return;
    bool made = false;
    try {
        std::int32_t position = CurrentPosition();
        bool changed = false;
        made = m_research != nullptr
            && PluginRun(
                m_plugins[index].Module, *m_research, HostTable(), [this] { BringStQtResultsUpToDate(); }, position,
                changed);
        if (made && changed)
            SetPosition(position);
    } catch (...) {
        // An exception must not leave a Qt slot, so a failure of any type ends here and is
        // reported as a failed start.
        made = false;
    }
    if (!made)
        ShowMessageWnd(QStringLiteral("Ошибка запуска дополнительного модуля"), QStringLiteral("Ошибка"), 1);
}

void TAppMainWnd::MenuReportClick()
{
    if (Menus.MenuPrintDiary->isVisible())
        Menus.MenuPrintDiary->setEnabled(
            m_research != nullptr && PluginItemEnabled(DiaryLibraryPath(), *m_research, CurrentPosition()));
}

// Runs the diary library the way a plug-in is run, but the position and the result it gives back
// are not used: the window stays where it is.
void TAppMainWnd::MenuPrintDiaryClick()
{
    if (m_research == nullptr)
        return;
    std::int32_t position = CurrentPosition();
    bool changed = false;
    PluginRun(
        DiaryLibraryPath(), *m_research, HostTable(), [this] { BringStQtResultsUpToDate(); }, position, changed);
}

// The menu is rebuilt only when the dialog ends with 1; otherwise the present items remain.
void TAppMainWnd::MenuPluginsSetupClick()
{
    TPluginsWnd dialog(AppSettings(), Store(), PluginProbe, this);
    if (ExecModal(dialog) == 1)
        BuildPluginMenu();
}

int32_t TAppMainWnd::HostSetPosition(int32_t position)
{
    SetPosition(position);
    return 1;
}

// Turns bit 0 of the signal flags on or off, keeps the other bits and returns the resulting flags.
// With flags 6, on gives 7 and off gives 6 again. Without a research object it returns 0; a study
// that is not loaded or has no ECG keeps its flags.
int32_t TAppMainWnd::SetBaselineCorrection(bool on)
{
    if (m_research == nullptr)
        return 0;
    TResearch& study = *m_research;
    if (!study.Loaded || (study.Kind & StudyKindEcg) == 0)
        return study.SignalFlags;
    const bool changed = study.SetSignalFilter(on ? (study.SignalFlags | 1) : (study.SignalFlags & ~1));
    // The check mark is taken from the study's flags, not from the request, so it is right even if
    // the filter did not change.
    Menus.MenuFlatBase->setChecked((study.SignalFlags & 1) != 0);
    // The ST and QT results were measured on the signal as filtered before. They are invalidated
    // before the pages are rebuilt, and only when the filter really changed.
    if (changed) {
        study.Results->InvalidateSt();
        study.Results->InvalidateQt();
        RebuildAllPages();
        Modified = true;
    }
    return study.SignalFlags;
}

// Returns 1 if the study opened and 0 otherwise, also when the user cancels at the save question.
// The ending is compared without regard to case, so "A.RSH" opens as a saved study.
int32_t TAppMainWnd::HostOpenStudy(const QString& path)
{
    if (m_research == nullptr)
        return 0;
    if (m_study.IsLoaded() && !QuerySaveStudy())
        return 0;
    QCoreApplication::processEvents();
    // A saved study opens as the study list opens it; any other file the program takes is
    // imported.
    if (path.endsWith(QStringLiteral(".rsh"), Qt::CaseInsensitive))
        OpenStudyFile(path);
    else
        OpenStudy(path, false);
    return m_research->LastError == 0 ? 1 : 0;
}

// Adds a beat for an outside module and returns 1, or returns 0 and changes nothing. With a signal
// of 1000 samples, positions 0 to 999 are accepted. A position that already has a beat is refused,
// and so is a study without beats. The rhythm analysis is not started here;
// HostRerunRhythmAnalysis is a call of its own.
int32_t TAppMainWnd::HostAddComplex(const TComplex* record)
{
    TResearch* study = OpenResearch();
    if (record == nullptr || study == nullptr)
        return 0;
    TRecognize& results = *study->Results;
    // A beat outside the recording has no signal to stand on.
    if (results.Complexes.Empty() || record->Position < 0 || record->Position >= results.SignalLength()
        || results.FindComplex(record->Position) != nullptr)
        return 0;
    results.InsertComplex(*record);
    return 1;
}

// Returns 0 for an index without a beat, a position outside the signal, or a record equal to the
// stored beat byte for byte, so 1 means that something really changed.
int32_t TAppMainWnd::HostReplaceComplex(int32_t index, const TComplex* record)
{
    TResearch* study = OpenResearch();
    if (record == nullptr || study == nullptr)
        return 0;
    TRecognize& results = *study->Results;
    const TComplex* beat = results.Complexes.At(index);
    if (beat == nullptr || record->Position < 0 || record->Position >= results.SignalLength()
        || StoredBytes(*record) == StoredBytes(*beat))
        return 0;
    results.ReplaceComplex(index, *record);
    return 1;
}

int32_t TAppMainWnd::HostDeleteComplex(int32_t index)
{
    TResearch* study = OpenResearch();
    if (study == nullptr || study->Results->Complexes.At(index) == nullptr)
        return 0;
    study->Results->DeleteComplex(index);
    return 1;
}

// Lets a module bring the rhythm up to date after its beat edits. It needs a loaded study with
// beats and an m_run object.
int32_t TAppMainWnd::HostRerunRhythmAnalysis()
{
    TResearch* study = OpenResearch();
    if (study == nullptr || study->Results->Complexes.Empty() || m_run == nullptr)
        return 0;
    RerunRhythmAnalysis(false);
    return 1;
}

// Saves by the same path as the menu command, so the user may see its questions and messages. The
// module gets no result back.
void TAppMainWnd::HostSaveStudy()
{
    if (IsStudyModified())
        MenuSaveDataClick();
}

void TAppMainWnd::UpdateFound()
{
    UpdatePending = true;
}

void TAppMainWnd::UpdateInstalling(int32_t value)
{
    // Only the low byte counts: 0x101 is taken as 1, while 0x102 gives 2 and is ignored.
    const int code = value & 0xFF;
    if (code != 0 && code != 1)
        return;
    // The time is stored before close(), which may end the program.
    StoreUpdateCheckTime(Store(), core::Now());
    if (code == 1)
        close();
}
