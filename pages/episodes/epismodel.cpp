/*
 * Keeps the episode list's rules apart from the widgets: it reads and edits the episodes inside
 * the study's results, while Grid holds which cells are current and marked. An episode is known by
 * its index in that list, so an index means something only until the next sort, deletion or
 * refresh. Operations that can reorder or resize the list end in LoadEpisodes, which copies the
 * positions again, sizes the grid and recounts the statistics. Edits to the report flag or the
 * comment leave the order alone and only recount.
 */
#include "pages/episodes/epismodel.h"

#include <algorithm>
#include <cstdlib>

#include "foundation/settings.h"
#include "pages/episodes/episnames.h"
#include "core/codepage.h"
#include "formats/violate.h"
#include "core/format.h"
#include "study/recognize/heartrate/episodes.h"
#include "study/recognize/recognize.h"
#include "study/research/research.h"
#include "study/signal/timebase.h"

namespace {

constexpr std::string_view kBullet = "•";
constexpr std::string_view kPreference = "Preference";
constexpr std::string_view kEpisodeSort = "EpisodeSort";

std::string formatAt(const TResearch& study, std::string_view format, std::int32_t sample)
{
    return core::FormatDateTime(format, SampleToDateTime(study.TimeBase(), sample));
}

} // namespace

TEpisModel::TEpisModel(TResearch& study)
    : m_study(study)
{
}

int TEpisModel::Count() const
{
    return static_cast<int>(m_study.Results->Episodes.Items.size());
}

const TEpisode& TEpisModel::Episode(int index) const
{
    // The index is not checked here: it must lie in 0..Count()-1, so callers starting from the
    // grid's current cell test IsEpisode first.
    return m_study.Results->Episodes.Items[static_cast<std::size_t>(index)];
}

TEpisode& TEpisModel::episode(int index)
{
    return m_study.Results->Episodes.Items[static_cast<std::size_t>(index)];
}

std::string TEpisModel::EpisodeLabel(int index) const
{
    const TEpisode& e = Episode(index);
    // The bullet sets an episode with its own comment apart from one shown under the short name of
    // its type.
    return e.Comment.empty() ? std::string(EpisodeShortName(e.Type)) : std::string(kBullet) + e.Comment;
}

std::string TEpisModel::EpisodeName(int index) const
{
    const TEpisode& e = Episode(index);
    return e.Comment.empty() ? std::string(EpisodeShortName(e.Type)) : e.Comment;
}

std::string TEpisModel::TimeLabel(int index) const
{
    return formatAt(m_study, "tt", Episode(index).Position);
}

std::int32_t TEpisModel::hr(int index) const
{
    TRecognize& results = *m_study.Results;
    return EpisodeHr(Episode(index), results.Violates, results.Complexes, results.HeartRateSettings());
}

std::string TEpisModel::HrLabel(int index) const
{
    return "ЧСС " + std::to_string(hr(index));
}

std::string TEpisModel::EpisodeHint(int index) const
{
    if (!IsEpisode(index))
        return {};
    return "|Позиция эпизода: " + formatAt(m_study, "ddddd tt", Episode(index).Position)
        + "     <Shift>, <Ctrl> - выделение";
}

std::string TEpisModel::PointerHint(std::int32_t sample) const
{
    return "|Позиция указателя: " + formatAt(m_study, m_study.Loaded ? "ddddd tt" : "tt", sample);
}

std::string TEpisModel::ActiveText() const
{
    const int current = Grid.Current();
    if (!IsEpisode(current))
        return "Эпизоды";
    return EpisodeLabel(current) + ", " + TimeLabel(current);
}

void TEpisModel::Update()
{
    Grid.SetCount(0); // the first cell becomes current when the list is loaded
    // Rebuild does not sort, so the chosen order has to be applied before it.
    m_study.Results->Episodes.SortEpisodes(SortOrder);
    Rebuild();
}

void TEpisModel::Rebuild()
{
    TRecognize& results = *m_study.Results;
    results.Episodes.RefreshEpisodes(
        results.Violates, results.Complexes, results.HeartRateSettings(), results.SignalLength());
    LoadEpisodes(false);
}

void TEpisModel::LoadEpisodes(bool atPosition, std::int32_t position)
{
    const int n = Count();
    m_positions.resize(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        m_positions[static_cast<std::size_t>(i)] = Episode(i).Position;
    // Read before SetCount below, which may move the current cell.
    int target = Grid.Current();
    if (atPosition) {
        // Accepts a distance of up to 3 samples: position 1000 matches 997 to 1003. The first
        // match in list order wins, even if a later one is nearer. The subtraction is done in 64
        // bits so that distant 32-bit values cannot overflow.
        const auto near = std::find_if(m_positions.begin(), m_positions.end(),
            [position](std::int32_t p) { return std::llabs(static_cast<long long>(p) - position) < 4; });
        // With no episode at the position, the first cell is taken.
        target = near == m_positions.end() ? 0 : static_cast<int>(near - m_positions.begin());
    }
    Grid.SetCount(n);
    Grid.ResetTo(target);
    FillStatistics();
}

TEpisModel::TReportBox TEpisModel::ReportBox() const
{
    TReportBox box;
    box.Enabled = Count() > 0;
    if (!box.Enabled)
        return box;
    const std::vector<int> marked = Grid.MarkedIndexes();
    const auto k = std::count_if(marked.begin(), marked.end(), [this](int i) { return Episode(i).Include != 0; });
    const auto n = static_cast<long>(marked.size());
    // With three marked episodes of which two are included, k is 2 and n is 3, so the box is grey;
    // it is checked only when all of them are included. With nothing marked it is neither.
    box.Checked = n > 0 && k == n;
    box.Grey = k > 0 && k < n;
    return box;
}

bool TEpisModel::ApplyReport(bool include)
{
    bool changed = false;
    for (const int i : Grid.MarkedIndexes()) {
        // The old flag must be compared before the next line overwrites it; one differing episode
        // is enough to report a change.
        changed = changed || (episode(i).Include != 0) != include;
        episode(i).Include = include ? 1 : 0;
    }
    FillStatistics();
    return changed;
}

// Works on the current cell alone, whatever is marked. The result is the new state of the flag,
// not whether something changed, and is also false when there is no current episode.
bool TEpisModel::ToggleCurrentReport()
{
    const int current = Grid.Current();
    if (!IsEpisode(current))
        return false;
    TEpisode& e = episode(current);
    e.Include = e.Include != 0 ? 0 : 1;
    FillStatistics();
    return e.Include != 0;
}

TEpisModel::TRenameInput TEpisModel::RenameInput() const
{
    TRenameInput input;
    const int current = Grid.Current();
    for (const int i : Grid.MarkedIndexes()) {
        // CurrentLine counts within the marked lines, not within the list: with 2, 5 and 7 marked
        // and 5 current it becomes 1.
        if (i == current)
            input.CurrentLine = static_cast<int>(input.Lines.size());
        input.Lines.push_back(TimeLabel(i) + "  " + EpisodeName(i));
    }
    if (Grid.MarkedCount() == 1 && IsEpisode(current))
        input.Name = EpisodeLabel(current);
    return input;
}

bool TEpisModel::Rename(const std::string& name)
{
    bool changed = false;
    for (const int i : Grid.MarkedIndexes()) {
        // The label's bullet is no part of the name: a name equal to the shown one but for letter
        // case leaves the episode as it is.
        if (core::EqualsNoCase(EpisodeName(i), name))
            continue;
        TEpisode& e = episode(i);
        // SetEpisodeComment decides what is really stored, so a change is recognised by comparing
        // the comment before and after the call.
        const std::string before = e.Comment;
        TRecognize::SetEpisodeComment(e, name);
        changed = changed || e.Comment != before;
    }
    if (changed)
        FillStatistics();
    return changed;
}

bool TEpisModel::DeleteMarked()
{
    const std::vector<int> marked = Grid.MarkedIndexes();
    if (marked.empty())
        return false;
    // Goes from the highest index down, because deleting 3 first would turn episode 4 into 3. This
    // relies on MarkedIndexes being in ascending order, as does the use of front() below.
    for (auto it = marked.rbegin(); it != marked.rend(); ++it)
        m_study.Results->Episodes.DeleteEpisode(*it);
    // Makes current the episode that moved into the first gap: after deleting 3 and 4 of ten, cell
    // 3 holds the former episode 5. It must precede LoadEpisodes, which takes its target from the
    // current cell.
    if (marked.front() < Count())
        Grid.ResetTo(marked.front());
    LoadEpisodes(false);
    return true;
}

void TEpisModel::Sort(int order, std::int32_t position)
{
    // Remembered because Update sorts by it again and MenuState shows it.
    SortOrder = order;
    m_study.Results->Episodes.SortEpisodes(order);
    // Sorting changes what each index refers to, so the current episode is found again by
    // position.
    LoadEpisodes(true, position);
}

void TEpisModel::MakeAuto()
{
    TRecognize& results = *m_study.Results;
    results.Episodes.MakeAutoEpisodes(
        results.Violates, results.Complexes, results.HeartRateSettings(), results.SignalLength());
    Rebuild();
}

int TEpisModel::ViolationType() const
{
    const int current = Grid.Current();
    if (!IsEpisode(current))
        return -1;
    // The "longest" types lead to the general kind they belong to. Types numbered above
    // ViolateLongestPause have no violation to show and give -1, as does having no current
    // episode.
    switch (const int type = Episode(current).Type) {
    case formats::ViolateLongestVentricularRun:
        return formats::ViolateVentricularRun;
    case formats::ViolateLongestSupraventricularRun:
        return formats::ViolateSupraventricularRun;
    case formats::ViolateLongestPause:
        return formats::ViolatePause;
    default:
        return type > formats::ViolateLongestPause ? -1 : type;
    }
}

void TEpisModel::FillStatistics()
{
    m_stats = {};
    m_reportCount = 0;
    for (const TEpisode& e : m_study.Results->Episodes.Items) {
        // Rows of m_stats are numbered as in the table, where 0 is the heading, so EpisodeStatRow
        // must give 1 to kEpisodeStatRows for the counts to appear.
        TStatRow& row = m_stats[static_cast<std::size_t>(EpisodeStatRow(e.Type))];
        ++row.Total;
        if (e.Include != 0) {
            ++row.Report;
            ++m_reportCount;
        }
    }
}

std::string TEpisModel::StatText(int row, int column) const
{
    static constexpr std::array<std::string_view, 3> headings { "Эпизоды", "Всего", "Отчет" };
    if (row < 0 || row > kEpisodeStatRows || column < 0 || column > 2)
        return {};
    if (row == 0)
        return std::string(headings[static_cast<std::size_t>(column)]);
    if (column == 0)
        return std::string(EpisodeStatNames[static_cast<std::size_t>(row - 1)].Caption);
    // An empty list leaves the count cells blank, while a zero in a filled list shows as a dash.
    if (Count() == 0)
        return {};
    const TStatRow& counts = m_stats[static_cast<std::size_t>(row)];
    const int value = column == 1 ? counts.Total : counts.Report;
    return value == 0 ? std::string("—") : std::to_string(value);
}

bool TEpisModel::StatRowActive(int row) const
{
    return row >= 1 && row <= kEpisodeStatRows && m_stats[static_cast<std::size_t>(row)].Total > 0;
}

int TEpisModel::StepInRow(int row) const
{
    if (!StatRowActive(row))
        return -1;
    // The last row gathers the types above ViolateLongestPause, so it is matched by range and not
    // by its first listed type.
    const bool others = row == kEpisodeStatRows;
    const int type = EpisodeStatNames[static_cast<std::size_t>(row - 1)].Types[0];
    const auto matches = [&](int i) {
        const int t = Episode(i).Type;
        return others ? t > formats::ViolateLongestPause : EpisodeTypeMatches(type, t);
    };
    const int n = Count();
    const int current = Grid.Current();
    const int from = IsEpisode(current) ? current + 1 : 0;
    // The search wraps round and leaves out the current episode: with five episodes and 3 current
    // it tries 4, 0, 1, 2. If the current one is the only one of its kind, the result is -1.
    // Without a current episode all n are tried from 0.
    const int span = IsEpisode(current) ? n - 1 : n;
    for (int step = 0; step < span; ++step) {
        const int i = (from + step) % n;
        if (matches(i))
            return i;
    }
    return -1;
}

TEpisModel::TMenuState TEpisModel::MenuState() const
{
    TMenuState state;
    const int current = Grid.Current();
    state.Episodes = Count() > 0;
    state.InReport = state.Episodes && Grid.MarkedCount() == 1;
    state.InReportChecked = IsEpisode(current) && Episode(current).Include != 0;
    state.SortTimeChecked = SortOrder == 0;
    state.SortNameChecked = SortOrder == 1;
    state.GotoVio
        = IsEpisode(current) && Episode(current).Type < formats::ViolateMinHeartRate && Grid.MarkedCount() == 1;
    // Depends on the complexes and not on the episodes, so the command stays available while the
    // list is empty.
    state.Rebuild = !m_study.Results->Complexes.Empty();
    return state;
}

int ReadEpisodeSort(TSettingsStore& store)
{
    // Stays 0, sorting by time, when the section cannot be opened.
    int order = 0;
    if (store.openSection(kPreference, false)) {
        store.readInt(kEpisodeSort, order, 0, 2);
        store.closeSection();
    }
    return order;
}

void WriteEpisodeSort(TSettingsStore& store, int order)
{
    store.storeInSection(kPreference, [&] { return store.writeInt(kEpisodeSort, order); });
}
