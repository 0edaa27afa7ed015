/*
 * Gathers the patient's marks from three sources into one table ordered by time, and carries
 * edited notes back to the study. Build makes rows from patient-started pressure measurements,
 * then journal labels, then voice recordings, joining a later source to a row that is already
 * near. Along the way it records what became of each label, and Store relies on that record, so
 * each Store needs a Build before it. Rows hold positions at the signal's rate, while labels and
 * voice keys are at the source rate and are converted on the way in and out.
 */
#include "dialogs/studybase/labelsmodel.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <numeric>
#include <set>
#include <utility>
#include <vector>

#include "abpm/bpanalysis.h"
#include "abpm/bptables.h"
#include "formats/rawvolume.h"
#include "widgets/kit/wavaudio.h"
#include "core/codepage.h"
#include "core/format.h"
#include "study/recordingjournal/journal.h"
#include "study/recognize/recognize.h"
#include "study/research/research.h"
#include "study/research/studynames.h"
#include "study/signal/timebase.h"
#include "study/signal/ecgsource.h"

namespace {

constexpr std::uint32_t kWavHeaderSize = 44;

// Strict: marks exactly NearMarkSamples apart are separate. TNearRows::Near applies the same
// limit. The 64-bit arguments keep the difference of two 32-bit positions from overflowing.
bool near(std::int64_t a, std::int64_t b)
{
    return std::llabs(a - b) < NearMarkSamples;
}

std::int32_t clampToInt32(std::int64_t value)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

// A row's note as a measurement's comment: the default note stands for none.
std::string commentOfNote(const std::string& note)
{
    return core::EqualsNoCase(note, ButtonMeasurementNote) ? std::string() : note;
}

// The rows being built, searchable for the first or the last row near a position in logarithmic
// time: a damaged study or voice container may bring tens of thousands of marks, and a search
// through every row for each of them would hold the window for seconds. Every position a row can
// take is known before the rows are made, so the positions are the leaves of a fixed tree whose
// nodes hold the lowest and the highest row index below them; a row that moves changes two leaves.
class TNearRows
{
public:
    explicit TNearRows(std::vector<std::int32_t> positions)
        : m_positions(std::move(positions))
    {
        std::sort(m_positions.begin(), m_positions.end());
        m_positions.erase(std::unique(m_positions.begin(), m_positions.end()), m_positions.end());
        // The leaf count is rounded up to a power of two: 5 positions give 8 leaves and 16 nodes,
        // with node 0 unused.
        while (m_leaves < m_positions.size())
            m_leaves *= 2;
        m_rows.resize(m_positions.size());
        // The empty values lose to every real row index in min and max, so unused leaves need no
        // special case.
        m_lowest.assign(2 * m_leaves, kNone);
        m_highest.assign(2 * m_leaves, -1);
    }

    // `row` is at `position`, one of those given to the constructor.
    void Add(int row, std::int32_t position)
    {
        const std::size_t leaf = leafOf(position);
        m_rows[leaf].insert(row);
        update(leaf);
    }

    void Move(int row, std::int32_t from, std::int32_t to)
    {
        // `from` must be the position the row was last put at; otherwise the old leaf would keep a
        // row that has left it.
        const std::size_t leaf = leafOf(from);
        m_rows[leaf].erase(row);
        update(leaf);
        Add(row, to);
    }

    // The lowest (or, `last`, the highest) index of a row near the position; -1 when none is.
    int Near(std::int32_t position, bool last) const
    {
        // The near positions form one run of the sorted list, from the first not below the lower
        // limit to just past the last not above the upper one. With NearMarkSamples at 5, position
        // 100 would take 96 to 104. The limits are computed in 64 bits and clamped, as they may
        // pass the 32-bit range.
        const auto begin = std::lower_bound(
            m_positions.begin(), m_positions.end(), clampToInt32(std::int64_t { position } - NearMarkSamples + 1));
        const auto end = std::upper_bound(
            m_positions.begin(), m_positions.end(), clampToInt32(std::int64_t { position } + NearMarkSamples - 1));
        std::size_t lo = static_cast<std::size_t>(begin - m_positions.begin()) + m_leaves;
        std::size_t hi = static_cast<std::size_t>(end - m_positions.begin()) + m_leaves;
        int lowest = kNone;
        int highest = -1;
        // Climbs from the leaves, taking whole subtrees that lie inside the half-open range. An
        // odd `lo` is a right child whose parent would reach too far left, so it is taken alone;
        // an odd `hi` does the same with its left neighbour. With 8 leaves and positions 1 to 4
        // the range is 9..13: nodes 9 and 12 are taken, then 5, which covers leaves 10 and 11.
        for (; lo < hi; lo /= 2, hi /= 2) {
            if (lo % 2 == 1) {
                lowest = std::min(lowest, m_lowest[lo]);
                highest = std::max(highest, m_highest[lo++]);
            }
            if (hi % 2 == 1) {
                lowest = std::min(lowest, m_lowest[--hi]);
                highest = std::max(highest, m_highest[hi]);
            }
        }
        if (last)
            return highest;
        return lowest == kNone ? -1 : lowest;
    }

private:
    static constexpr int kNone = std::numeric_limits<int>::max();

    std::size_t leafOf(std::int32_t position) const
    {
        // The position must be one given to the constructor, as no exact match is tested: another
        // value would land on a neighbour's leaf or past the end.
        return static_cast<std::size_t>(
            std::lower_bound(m_positions.begin(), m_positions.end(), position) - m_positions.begin());
    }

    void update(std::size_t leaf)
    {
        // The set is ordered, so its ends are the lowest and the highest row.
        const std::set<int>& rows = m_rows[leaf];
        std::size_t node = leaf + m_leaves;
        m_lowest[node] = rows.empty() ? kNone : *rows.begin();
        m_highest[node] = rows.empty() ? -1 : *rows.rbegin();
        // Only the nodes above this leaf can change. Halving ends at the root, since 1 / 2 is 0.
        for (node /= 2; node >= 1; node /= 2) {
            m_lowest[node] = std::min(m_lowest[2 * node], m_lowest[2 * node + 1]);
            m_highest[node] = std::max(m_highest[2 * node], m_highest[2 * node + 1]);
        }
    }

    std::vector<std::int32_t> m_positions; // sorted, unique
    std::size_t m_leaves = 1;
    std::vector<std::set<int>> m_rows; // per position, the rows there
    std::vector<int> m_lowest; // per node of the tree (root 1, leaves from m_leaves)
    std::vector<int> m_highest;
};

} // namespace

TLabelsColumns LabelsColumns(std::uint32_t kind)
{
    TTimeBase base;
    base.Kind = kind;
    TLabelsColumns columns;
    if (base.HasEcg() && !base.HasBp()) {
        columns.Titles = { "№", "Время", "ЧСС, уд/мин", "Звуковая метка", "Примечание" };
        columns.FirstColumn = 2;
    } else if (base.HasBp() && !base.HasEcg()) {
        // Here the pressure stands before the pulse, yet the pulse is still a row's first value
        // and the pressure its second; the column numbers cross over, so the rows need not know
        // the layout.
        columns.Titles = { "№", "Время", "АД, мм рт.ст", "Пульс, уд/мин", "Звуковая метка", "Примечание" };
        columns.FirstColumn = 3;
        columns.SecondColumn = 2;
    } else {
        // Also taken when the kind has neither ECG nor pressure.
        columns.Titles = { "№", "Время", "ЧСС, уд/мин", "АД, мм рт.ст", "Звуковая метка", "Примечание" };
        columns.FirstColumn = 2;
        columns.SecondColumn = 3;
    }
    // The last two columns are always voice and note: 5 titles give 3 and 4, 6 titles give 4 and
    // 5.
    columns.NoteColumn = static_cast<int>(columns.Titles.size()) - 1;
    columns.VoiceColumn = columns.NoteColumn - 1;
    return columns;
}

std::string VoiceDurationText(formats::TRawVolume& volume, std::uint32_t key)
{
    std::uint32_t length = 0;
    // The call without a buffer only asks for the length; the second one reads the bytes.
    if (!volume.ReadSection(key, nullptr, length) || length < kWavHeaderSize)
        return {};
    // The whole section, so that the data size is bounded by the bytes that are there.
    std::vector<std::uint8_t> section(length);
    if (!volume.ReadSection(key, section.data(), length))
        return {};
    const auto info = ReadWavInfo(std::span<const std::uint8_t>(section.data(), length));
    // The byte rate is the divisor below. 24000 data bytes at 16000 a second give 1.5 seconds.
    if (!info || info->ByteRate == 0)
        return {};
    return core::Format("%1.1f сек", static_cast<double>(info->DataSize) / info->ByteRate);
}

std::string MarkCodeText(std::string_view cellText)
{
    // Reads back the cell Build writes for a failed measurement: "E007" gives code 7, while a
    // pressure such as "120 / 80" gives an empty text.
    if (cellText.size() < 4 || cellText[0] != 'E')
        return {};
    int code = 0;
    for (std::size_t i = 1; i < 4; ++i) {
        const char c = cellText[i];
        if (c < '0' || c > '9')
            return {};
        code = code * 10 + (c - '0');
    }
    return code == 0 ? std::string() : BpResultCodeText(code);
}

TLabelsModel::TLabelsModel(TResearch& study)
    : m_study(study)
{
}

TTimeBase TLabelsModel::TimeBase() const
{
    return m_study.TimeBase();
}

bool TLabelsModel::OpenVoiceVolume(formats::TRawVolume& volume) const
{
    const std::string path = FindStudyCompanion(m_study.FileName, VoiceContainerExtension);
    if (path.empty() || !volume.Open(path)) {
        // Leaves the volume closed after a failed opening, so that Build's IsOpen test passes over
        // it.
        volume.Close();
        return false;
    }
    return true;
}

std::int32_t TLabelsModel::fromSource(std::int64_t position) const
{
    return clampToInt32(m_study.Signal->FromSourceRate(position));
}

std::int32_t TLabelsModel::toSource(std::int32_t position) const
{
    return clampToInt32(m_study.Signal->ToSourceRate(position));
}

std::string TLabelsModel::heartRateText(std::int32_t position) const
{
    const TRecognize& results = *m_study.Results;
    const std::int32_t rate = SliceHeartRate(results.Complexes, position, results.HeartRateSettings());
    // A rate below 1 means there is no value to show at this place.
    return rate < 1 ? std::string(NoValueText) : core::Format("%d", rate);
}

// The order of the passes decides who joins whom: measurements always get a row, labels join
// those, and voice marks join either. Rows are known by their order of creation until the final
// sort, and m_labelRows is translated after it.
void TLabelsModel::Build(formats::TRawVolume* voice)
{
    const TTimeBase base = m_study.TimeBase();
    const bool ecg = base.HasEcg();
    const TBpAnalysis& pressure = *m_study.Pressure;
    std::vector<TMarkRow> rows;
    // Lets Store work again, now on fresh roles.
    m_stored = false;

    for (int m = 0; m < pressure.Count(); ++m) {
        if (!pressure.IsPatientMeasurement(m))
            continue;
        const TBpMeasure& measure = *pressure.Measure(m);
        TMarkRow row;
        row.Position = DateTimeToSample(base, measure.Time);
        // Code 7 shows as "E007"; a good measurement shows as "120 / 80".
        row.SecondValue = measure.Code != 0 ? core::Format("E%3.3d", static_cast<int>(measure.Code))
                                            : core::Format("%3d / %-3d", measure.Sbp, measure.Dbp);
        // With an ECG the rate is taken from it, so even a failed measurement can show one.
        // Without it the pulse comes from the measurement, and a failed one has none.
        if (ecg)
            row.FirstValue = heartRateText(row.Position);
        else
            row.FirstValue = measure.Code != 0 ? std::string(NoValueText) : core::Format("%d", measure.Hr);
        row.VoiceText = NoValueText;
        // The default note only fills the cell; commentOfNote turns it back into an empty comment
        // on storing.
        row.Note = measure.Comment().empty() ? std::string(ButtonMeasurementNote) : measure.Comment();
        rows.push_back(std::move(row));
    }

    const std::vector<TPatientLabel>& labels = m_study.Journal->Labels;
    std::vector<std::uint32_t> keys;
    if (voice != nullptr && voice->IsOpen())
        voice->GetKeys(keys);
    // The search tree needs all positions in advance. They come from the same conversions as in
    // the loops below, so each later lookup finds its exact leaf.
    std::vector<std::int32_t> positions;
    positions.reserve(rows.size() + labels.size() + keys.size());
    for (const TMarkRow& row : rows)
        positions.push_back(row.Position);
    for (const TPatientLabel& label : labels)
        positions.push_back(fromSource(label.Position));
    for (const std::uint32_t key : keys)
        positions.push_back(fromSource(key));
    TNearRows nearRows(std::move(positions));
    for (std::size_t i = 0; i < rows.size(); ++i)
        nearRows.Add(static_cast<int>(i), rows[i].Position);

    // Kept is the starting role: a label outside the recording, or one whose text no row takes
    // over, stays in the journal untouched by Store.
    m_labelRoles.assign(labels.size(), LabelRole::Kept);
    m_labelRows.assign(labels.size(), -1);
    const std::int64_t last = m_study.Signal->SampleCount - 1;
    for (std::size_t n = 0; n < labels.size(); ++n) {
        const TPatientLabel& label = labels[n];
        const std::int32_t p = fromSource(label.Position);
        if (p < 0 || p > last)
            continue;
        // Takes the near row created last, while the voice pass below takes the one created first.
        const int joined = nearRows.Near(p, true);
        if (joined >= 0) {
            m_labelRows[n] = joined;
            TMarkRow& row = rows[static_cast<std::size_t>(joined)];
            // Text is taken over only into an empty or default note. When two labels fall near one
            // measurement without a comment, the first non-empty text is adopted and the other
            // label stays Kept.
            if (!label.Text.empty() && (row.Note.empty() || row.Note == ButtonMeasurementNote)) {
                row.Note = label.Text;
                m_labelRoles[n] = LabelRole::Adopted;
            }
            continue;
        }
        TMarkRow row;
        row.Position = p;
        row.FirstValue = heartRateText(p);
        row.VoiceText = NoValueText;
        row.Note = label.Text;
        m_labelRoles[n] = LabelRole::Own;
        m_labelRows[n] = static_cast<int>(rows.size());
        // The size before push_back is the index the new row will get.
        nearRows.Add(static_cast<int>(rows.size()), p);
        rows.push_back(std::move(row));
    }

    for (const std::uint32_t key : keys) {
        const std::int32_t p = fromSource(key);
        const int joined = nearRows.Near(p, false);
        TMarkRow* row = joined >= 0 ? &rows[static_cast<std::size_t>(joined)] : nullptr;
        if (row == nullptr) {
            nearRows.Add(static_cast<int>(rows.size()), p);
            rows.emplace_back();
            // Taken after emplace_back, which may move the rows in memory.
            row = &rows.back();
            row->SecondValue = NoValueText;
            row->FirstValue = ecg ? heartRateText(p) : std::string(NoValueText);
            row->Note = VoiceMarkNote;
        } else {
            // A joined row moves to the voice mark's place. The tree is told first, while
            // row->Position still holds the old place.
            nearRows.Move(joined, row->Position, p);
        }
        row->Position = p;
        row->VoiceText = VoiceDurationText(*voice, key);
        row->HasVoice = true;
        row->VoiceKey = key;
    }

    // Indexes are sorted instead of rows so that the old numbers can be translated. Equal
    // positions keep the order of creation.
    std::vector<int> order(rows.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&rows](int a, int b) {
        return rows[static_cast<std::size_t>(a)].Position < rows[static_cast<std::size_t>(b)].Position;
    });
    std::vector<int> placeOf(rows.size());
    Rows.clear();
    Rows.reserve(rows.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        // The reverse of `order`: for {2, 0, 1} old row 2 goes to place 0, row 0 to 1 and row 1 to
        // 2.
        placeOf[static_cast<std::size_t>(order[i])] = static_cast<int>(i);
        Rows.push_back(std::move(rows[static_cast<std::size_t>(order[i])]));
    }
    for (int& row : m_labelRows)
        if (row >= 0)
            row = placeOf[static_cast<std::size_t>(row)];
}

// The nearest row at whatever distance, -1 for an empty table. On a tie the earlier row wins:
// between 100 and 200, position 150 gives the row at 100.
int TLabelsModel::NearestRow(std::int32_t position) const
{
    int best = -1;
    std::int64_t bestDistance = 0;
    for (std::size_t i = 0; i < Rows.size(); ++i) {
        const std::int64_t distance = std::llabs(static_cast<std::int64_t>(Rows[i].Position) - position);
        if (best < 0 || distance < bestDistance) {
            best = static_cast<int>(i);
            bestDistance = distance;
        }
    }
    return best;
}

int TLabelsModel::nearButtonMeasurement(std::int32_t position) const
{
    const TBpAnalysis& pressure = *m_study.Pressure;
    const TTimeBase base = m_study.TimeBase();
    // The first near measurement in the analysis' own order wins, even if a later one is closer.
    for (int m = 0; m < pressure.Count(); ++m)
        if (pressure.IsPatientMeasurement(m) && near(DateTimeToSample(base, pressure.Measure(m)->Time), position))
            return m;
    return -1;
}

bool TLabelsModel::Store()
{
    // The labels' roles describe the journal as Build found it.
    if (m_stored)
        return false;
    // Set before the work, so a second call does nothing until Build runs again.
    m_stored = true;
    return m_study.TimeBase().HasBp() ? storeWithBp() : storeWithoutBp();
}

bool TLabelsModel::storeWithoutBp()
{
    const std::vector<TPatientLabel>& labels = m_study.Journal->Labels;
    // A row is unchanged when the first near label that takes part carries its note. A row without
    // such a label counts as changed, so a new voice row is enough to have the labels written.
    const auto changed = [&](const TMarkRow& row) {
        // Labels that keep their place whatever the rows say take no part in the test.
        for (std::size_t n = 0; n < labels.size(); ++n) {
            if (n < m_labelRoles.size() && m_labelRoles[n] == LabelRole::Kept)
                continue;
            if (near(fromSource(labels[n].Position), row.Position))
                return !core::EqualsNoCase(labels[n].Text, row.Note);
        }
        return true;
    };
    // One changed row rewrites the labels from all rows; with none changed, or no rows at all, the
    // journal is left alone.
    if (std::none_of(Rows.begin(), Rows.end(), changed))
        return false;
    std::vector<const TMarkRow*> all;
    for (const TMarkRow& row : Rows)
        all.push_back(&row);
    rewriteLabels(all);
    return true;
}

bool TLabelsModel::storeWithBp()
{
    TBpAnalysis& pressure = *m_study.Pressure;
    bool changed = false;
    std::vector<const TMarkRow*> asLabels;
    for (const TMarkRow& row : Rows) {
        // A row near a patient measurement gives its note to that measurement as the comment;
        // elsewhere a non-empty note becomes a journal label.
        const int m = nearButtonMeasurement(row.Position);
        if (m >= 0) {
            const std::string comment = commentOfNote(row.Note);
            if (!core::EqualsNoCase(pressure.Measure(m)->Comment(), comment)) {
                pressure.SetComment(m, comment);
                changed = true;
            }
        } else if (!row.Note.empty()) {
            asLabels.push_back(&row);
        }
    }
    if (!asLabels.empty()) {
        // A copy, because rewriteLabels edits the journal's list in place.
        const std::vector<TPatientLabel> before = m_study.Journal->Labels;
        rewriteLabels(asLabels);
        // Rows that only give back the labels they came from change nothing.
        if (m_study.Journal->Labels != before)
            changed = true;
    }
    return changed;
}

// The pointers must point into Rows itself: a label's row is recognised by its address, so
// pointers to copies would never match.
void TLabelsModel::rewriteLabels(const std::vector<const TMarkRow*>& rows)
{
    TJournal& journal = *m_study.Journal;
    const auto writtenBack = [&rows, this](int row) {
        return row >= 0 && std::find(rows.begin(), rows.end(), &Rows[static_cast<std::size_t>(row)]) != rows.end();
    };
    // From the end, so that a deletion does not shift the labels still to be visited and k keeps
    // matching m_labelRoles.
    for (std::size_t k = journal.Labels.size(); k-- > 0;) {
        // An Own label goes, as its row holds its text. An Adopted one goes only if its row is
        // written back as a label; when the note went to a measurement's comment instead, the
        // label stays.
        const bool survives = k < m_labelRoles.size()
            && (m_labelRoles[k] == LabelRole::Kept
                || (m_labelRoles[k] == LabelRole::Adopted && !writtenBack(m_labelRows[k])));
        if (!survives)
            journal.DeleteLabel(static_cast<std::int32_t>(k));
    }
    // Added after the deletions, while the roles are no longer needed to index the list.
    for (const TMarkRow* row : rows)
        journal.AddLabel(TPatientLabel { row->Note, toSource(row->Position) });
}
