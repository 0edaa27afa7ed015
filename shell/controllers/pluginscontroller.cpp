/*
 * Turns the plug-in and utility records of the settings into menu items, runs the outside modules
 * behind them, and carries out the beat and baseline changes those modules request. The link
 * between an item and its record is the index captured when the item is made, so the action list
 * and the record list are built and cleared as a pair. A plug-in run first receives the host table
 * and a callback that refreshes ST and QT results, then may hand back a new position. The beat
 * operations show no message: they answer 1 when the study was changed and 0 when the request was
 * refused.
 */
#include "shell/controllers/pluginscontroller.h"

#include <array>

#include <QAction>
#include <QFileInfo>
#include <QIcon>
#include <QMenu>

#include "foundation/appsettings.h"
#include "formats/complex.h"
#include "study/research/research.h"
#include "widgets/kit/messagewnd.h"
#include "dialogs/setup/pluginswnd.h"
#include "dialogs/setup/utilitieswnd.h"
#include "shell/mainmenus.h"
#include "shell/plugincalls.h"

namespace {

// The 84 stored bytes of a beat: the bytes the program does not interpret count too, and a float
// compares by its bits.
std::array<std::uint8_t, formats::ComplexRecordSize> StoredBytes(const TComplex& beat)
{
    std::array<std::uint8_t, formats::ComplexRecordSize> bytes {};
    formats::WriteComplex(beat, bytes);
    return bytes;
}

} // namespace

TPluginsController::TPluginsController(TResearch* research, IPluginsHost& host)
    : m_research(research)
    , m_host(host)
{
}

TPluginsController::~TPluginsController()
{
    // Both menus must still exist here if they hold items, because clearing goes through the
    // stored menu pointer.
    ClearUtilitiesMenu();
    ClearPluginMenu();
}

TResearch* TPluginsController::openResearch() const
{
    return LoadedStudy(m_research);
}

// Menu and Before survive the clearing: the set-up dialogs rebuild the items at the same place
// from these two pointers.
void TPluginsController::clearItems(TMenuItems& items)
{
    for (QAction* item : items.Actions) {
        if (items.Menu != nullptr)
            items.Menu->removeAction(item);
        delete item;
    }
    items.Actions.clear();
}

template <class Record>
void TPluginsController::fillItems(TMenuItems& items, QMenu& menu, QAction* before, const std::vector<Record>& records,
    const QString& hint, void (TPluginsController::*run)(int))
{
    items.Menu = &menu;
    items.Before = before;
    // Inserting each item before the same action keeps the record order: A and then B put before X
    // give A, B, X. With a null `before`, Qt appends to the end of the menu.
    for (std::size_t n = 0; n < records.size(); ++n) {
        auto* item = new QAction(QString::fromStdString(records[n].Title), items.Menu);
        TMainMenus::SetHint(item, hint);
        items.Menu->insertAction(items.Before, item);
        items.Actions.push_back(item);
        const int index = static_cast<int>(n);
        // The item is also the context object of the connection, so deleting it drops the handler
        // along with it.
        QObject::connect(item, &QAction::triggered, item, [this, run, index] { (this->*run)(index); });
    }
}

void TPluginsController::BuildPluginMenu(QMenu& menu, QAction* before)
{
    // The old items go first because fillItems only appends; leftovers would shift the actions
    // against the records that EnablePluginItems pairs by index.
    ClearPluginMenu();
    m_plugins = ReadPlugins(m_host.Store());
    fillItems(m_pluginItems, menu, before, m_plugins, QStringLiteral("Запуск дополнительного модуля анализа"),
        &TPluginsController::RunPlugin);
}

void TPluginsController::ClearPluginMenu()
{
    clearItems(m_pluginItems);
    m_plugins.clear();
}

void TPluginsController::EnablePluginItems()
{
    TResearch* study = openResearch();
    for (std::size_t n = 0; n < m_pluginItems.Actions.size(); ++n)
        m_pluginItems.Actions[n]->setEnabled(
            study != nullptr && PluginItemEnabled(m_plugins[n].Module, *study, m_host.CurrentPosition()));
}

void TPluginsController::RunPlugin(int index)
{
    if (index < 0 || index >= static_cast<int>(m_plugins.size()))
        return;
    bool made = false;
    try {
        std::int32_t position = m_host.CurrentPosition();
        bool changed = false;
        // A missing study object counts as a failed start and ends in the message below, while an
        // index outside the records returns silently.
        made = m_research != nullptr
            && PluginRun(
                m_plugins[index].Module, *m_research, m_host.HostTable(), [this] { m_host.BringStQtResultsUpToDate(); },
                position, changed);
        // The position goes in by reference and is applied only when the run succeeded and
        // reported a change; otherwise the pages stay where they were.
        if (made && changed)
            m_host.SetPosition(position);
    } catch (...) {
        // An exception from the run or from applying the position is turned into the same failure
        // message, so none leaves the menu handler.
        made = false;
    }
    if (!made)
        m_host.ShowMessage(QStringLiteral("Ошибка запуска дополнительного модуля"), QStringLiteral("Ошибка"), 1);
}

void TPluginsController::EnableDiaryItem(QAction& item)
{
    // A hidden item keeps its state, and the diary library is not queried for it.
    if (item.isVisible())
        item.setEnabled(
            m_research != nullptr && PluginItemEnabled(DiaryLibraryPath(), *m_research, m_host.CurrentPosition()));
}

void TPluginsController::PrintDiary()
{
    if (m_research == nullptr)
        return;
    std::int32_t position = m_host.CurrentPosition();
    bool changed = false;
    PluginRun(
        DiaryLibraryPath(), *m_research, m_host.HostTable(), [this] { m_host.BringStQtResultsUpToDate(); }, position,
        changed);
}

void TPluginsController::SetupPlugins()
{
    TPluginsWnd dialog(AppSettings(), m_host.Store(), PluginProbe, m_host.DialogParent());
    // The rebuild needs a menu remembered from an earlier build; before the first one Menu is null
    // and only the dialog is shown.
    if (m_host.ExecModal(dialog) == 1 && m_pluginItems.Menu != nullptr)
        BuildPluginMenu(*m_pluginItems.Menu, m_pluginItems.Before);
}

void TPluginsController::BuildUtilitiesMenu(QMenu& menu, QAction* before)
{
    ClearUtilitiesMenu();
    m_utilities = ReadUtilities(m_host.Store());
    fillItems(m_utilityItems, menu, before, m_utilities, QStringLiteral("Запуск внешней утилиты"),
        &TPluginsController::RunUtility);
    // Linux programs carry no icon of their own; the icon theme may have one by their name.
    for (std::size_t n = 0; n < m_utilities.size(); ++n) {
        // baseName stops at the first dot and drops the folder: "/opt/viewer.bin.sh" gives
        // "viewer". An empty name or one the theme lacks leaves the item without an icon.
        const QString iconName = QFileInfo(QString::fromStdString(m_utilities[n].Module)).baseName();
        if (!iconName.isEmpty() && QIcon::hasThemeIcon(iconName))
            m_utilityItems.Actions[n]->setIcon(QIcon::fromTheme(iconName));
    }
}

void TPluginsController::ClearUtilitiesMenu()
{
    clearItems(m_utilityItems);
    m_utilities.clear();
}

void TPluginsController::RunUtility(int index)
{
    if (index < 0 || index >= static_cast<int>(m_utilities.size()))
        return;
    if (!StartUtility(m_utilities[index]))
        m_host.ShowMessage(QString::fromUtf8(kUtilityStartError), QStringLiteral("Ошибка"), 1);
}

void TPluginsController::SetupUtilities()
{
    TUtilitiesWnd dialog(AppSettings(), m_host.Store(), m_host.DialogParent());
    if (m_host.ExecModal(dialog) == 1 && m_utilityItems.Menu != nullptr)
        BuildUtilitiesMenu(*m_utilityItems.Menu, m_utilityItems.Before);
}

// Returns the signal flags in force after the call, or 0 without a study object. A study that is
// not loaded or has no ECG gets its flags back untouched.
int32_t TPluginsController::SetBaselineCorrection(bool on)
{
    if (m_research == nullptr)
        return 0;
    TResearch& study = *m_research;
    if (!study.Loaded || (study.Kind & StudyKindEcg) == 0)
        return study.SignalFlags;
    // Only bit 0 is switched and the other filter bits are kept: flags 6 become 7 when turned on,
    // and 7 becomes 6 when turned off.
    const bool changed = study.SetSignalFilter(on ? (study.SignalFlags | 1) : (study.SignalFlags & ~1));
    // The check mark is taken from the flags after the call, not from `on`, so the menu shows what
    // the study really holds.
    m_host.SetFlatBaseChecked((study.SignalFlags & 1) != 0);
    if (changed) {
        // ST and QT results rest on the filtered signal, so they are invalidated before the pages
        // are rebuilt from them.
        study.Results->InvalidateSt();
        study.Results->InvalidateQt();
        m_host.RebuildAllPages();
        m_host.SetModified();
    }
    return study.SignalFlags;
}

int32_t TPluginsController::AddComplex(const TComplex* record)
{
    TResearch* study = openResearch();
    if (record == nullptr || study == nullptr)
        return 0;
    TRecognize& results = *study->Results;
    // A beat outside the recording has no signal to stand on.
    if (results.Complexes.Empty() || record->Position < 0 || record->Position >= results.SignalLength()
        || results.FindComplex(record->Position) != nullptr)
        return 0;
    // Reached only with a non-empty beat list, a position from 0 to SignalLength() - 1, and no
    // beat found at that position.
    results.InsertComplex(*record);
    return 1;
}

int32_t TPluginsController::ReplaceComplex(int32_t index, const TComplex* record)
{
    TResearch* study = openResearch();
    if (record == nullptr || study == nullptr)
        return 0;
    TRecognize& results = *study->Results;
    const TComplex* beat = results.Complexes.At(index);
    // A record identical to the stored beat is refused with 0, so the caller can tell that nothing
    // was changed.
    if (beat == nullptr || record->Position < 0 || record->Position >= results.SignalLength()
        || StoredBytes(*record) == StoredBytes(*beat))
        return 0;
    results.ReplaceComplex(index, *record);
    return 1;
}

int32_t TPluginsController::DeleteComplex(int32_t index)
{
    TResearch* study = openResearch();
    if (study == nullptr || study->Results->Complexes.At(index) == nullptr)
        return 0;
    study->Results->DeleteComplex(index);
    return 1;
}
