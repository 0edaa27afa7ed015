/*
 * Keeps the rhythm events of a study in sorted lists by event type, and edits, searches, replays
 * and undoes them. Analysis results are appended unsorted; FinishRhythmAnalysis then sorts them,
 * rebuilds the derived events and replays the physician's edits, and only after that do the binary
 * searches hold. Single, Group and TachyBrady are also addressed through one combined index in
 * that order, so an insertion or removal shifts the indices behind it. Manual edits pass through
 * the journal, while replay and undo change the lists without journalling.
 */
#include "study/recognize/events/violatelists.h"

#include <algorithm>
#include <iterator>

// Both ranges include their end samples. The last test catches an event that spans the whole range
// with neither end inside it: 100..500 touches 200..300.
bool ViolateTouches(const TViolate& record, std::int32_t from, std::int32_t to)
{
    const auto inside = [from, to](std::int32_t s) { return s >= from && s <= to; };
    return inside(record.Start) || inside(record.End) || (record.Start <= from && to <= record.End);
}

namespace {

using namespace formats;

bool isGroupType(int type)
{
    return TViolateLists::ListForType(type) == TViolateList::Group;
}

void sortByStart(std::vector<TViolate>& list)
{
    // Stable, so records with the same start keep the order in which they were added.
    std::stable_sort(list.begin(), list.end(), [](const TViolate& a, const TViolate& b) { return a.Start < b.Start; });
}

} // namespace

// Types 514, 515 and 516, the longest run or pause, share the name of their ordinary kind. Types
// without a case, such as 269 or the base rhythms 0-13, get the general name at the end.
std::string ViolateName(int type)
{
    switch (type) {
    case 256:
        return "Желудочковые экстрасистолы";
    case 257:
        return "Желудочковые куплеты";
    case 258:
    case 514:
        return "Пробежки желудочковой тахикардии";
    case 259:
        return "Желудочковая бигеминия";
    case 260:
        return "Желудочковая тригеминия";
    case 261:
        return "Наджелудочковые экстрасистолы";
    case 262:
        return "Наджелудочковые куплеты";
    case 263:
    case 515:
        return "Пробежки наджелудочковой тахикардии";
    case 264:
        return "Наджелудочковая бигеминия";
    case 265:
        return "Наджелудочковая тригеминия";
    case 266:
    case 516:
        return "Паузы";
    case 267:
        return "Выскальзывающие комплексы";
    case 268:
        return "Эктопические ритмы";
    case 270:
        return "Парасистолия";
    case 271:
        return "Желудочковая квадригеминия";
    case 272:
        return "Наджелудочковая квадригеминия";
    case 273:
        return "Смешанные куплеты";
    case 274:
        return "Пробежки смешанной тахикардии";
    case 512:
        return "Тахикардия";
    case 513:
        return "Брадикардия";
    case 517:
        return "Минимальная ЧСС";
    case 518:
        return "Максимальная ЧСС";
    default:
        return "Другие эпизоды";
    }
}

std::string RhythmName(int kind)
{
    // The kind may come from stored data, so it is checked before it indexes the name array.
    if (kind < 0 || kind >= static_cast<int>(formats::RhythmNames.size()))
        return "Неопределенный ритм";
    return std::string(formats::RhythmNames[static_cast<std::size_t>(kind)]);
}

TColor RhythmColor(int kind, const TColorTable& table)
{
    // Kinds 0-12 have consecutive colour entries starting at RhythmFirst; everything else,
    // including the valid kind 13, shares RhythmOther.
    return table.Color(kind >= 0 && kind <= 12 ? color::RhythmFirst + kind : color::RhythmOther);
}

TViolateTypeTable DefaultViolateTypeTable()
{
    // The order is the row order of the table and therefore of the encoded bytes. It is not
    // numeric: 271 and 272 follow the trigeminy of their own group.
    static constexpr std::int32_t types[ViolateTypeRowCount]
        = { 256, 257, 258, 259, 260, 271, 261, 262, 263, 264, 265, 272, 266, 267, 268, 270, 512, 513, 517, 518 };
    TViolateTypeTable table {};
    // Each row starts with Threshold 2 and Include 0.
    for (std::size_t i = 0; i < ViolateTypeRowCount; ++i)
        table[i] = TViolateTypeRow { types[i], 2, 0 };
    return table;
}

TViolateTypeTable& ViolateTypeTable()
{
    // One table for the whole program, built on the first call. It is returned by reference, so a
    // change made by one caller is seen by all the others.
    static TViolateTypeTable table = DefaultViolateTypeTable();
    return table;
}

// Each row takes 12 bytes: Type at 0, Threshold at 4, Include at 8, and bytes 9-11 stay zero.
// DecodeEpisodeParams reads the same offsets, so the two must change together.
std::array<std::uint8_t, EpisodeParamsSize> EncodeEpisodeParams(const TViolateTypeTable& table)
{
    std::array<std::uint8_t, EpisodeParamsSize> bytes {};
    // Writes the low byte first whatever the machine's byte order: 256 becomes 0, 1, 0, 0. The
    // unsigned copy keeps the shifts well defined for negative values.
    auto put32 = [&bytes](std::size_t at, std::int32_t value) {
        const auto u = static_cast<std::uint32_t>(value);
        for (int b = 0; b < 4; ++b)
            bytes[at + static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(u >> (8 * b));
    };
    for (std::size_t i = 0; i < ViolateTypeRowCount; ++i) {
        put32(i * 12, table[i].Type);
        put32(i * 12 + 4, table[i].Threshold);
        bytes[i * 12 + 8] = table[i].Include;
    }
    return bytes;
}

bool DecodeEpisodeParams(std::span<const std::uint8_t> bytes, TViolateTypeTable& table)
{
    // A block of another size is refused before anything is written, so the caller's table keeps
    // its values.
    if (bytes.size() != EpisodeParamsSize)
        return false;
    auto get32 = [&bytes](std::size_t at) {
        std::uint32_t u = 0;
        for (int b = 0; b < 4; ++b)
            u |= static_cast<std::uint32_t>(bytes[at + static_cast<std::size_t>(b)]) << (8 * b);
        return static_cast<std::int32_t>(u);
    };
    for (std::size_t i = 0; i < ViolateTypeRowCount; ++i)
        table[i] = TViolateTypeRow { get32(i * 12), get32(i * 12 + 4), bytes[i * 12 + 8] };
    return true;
}

// Returns the row count, not -1, for a type without a row; ViolateTypeThreshold and
// ViolateTypeInclude test for that and answer 0.
std::int32_t ViolateTypeIndex(int type, const TViolateTypeTable& table)
{
    // The longest run and longest pause have no rows of their own in the default table, so they
    // use the row of the ordinary kind.
    if (type == ViolateLongestVentricularRun)
        type = ViolateVentricularRun;
    else if (type == ViolateLongestSupraventricularRun)
        type = ViolateSupraventricularRun;
    else if (type == ViolateLongestPause)
        type = ViolatePause;
    for (std::size_t i = 0; i < ViolateTypeRowCount; ++i)
        if (table[i].Type == type)
            return static_cast<std::int32_t>(i);
    return static_cast<std::int32_t>(ViolateTypeRowCount);
}

std::int32_t ViolateTypeThreshold(int type, const TViolateTypeTable& table)
{
    const auto row = static_cast<std::size_t>(ViolateTypeIndex(type, table));
    return row < ViolateTypeRowCount ? table[row].Threshold : 0;
}

std::int32_t ViolateTypeInclude(int type, const TViolateTypeTable& table)
{
    const auto row = static_cast<std::size_t>(ViolateTypeIndex(type, table));
    return row < ViolateTypeRowCount ? table[row].Include : 0;
}

// This mapping decides where an event is stored, searched and replayed, so a new type needs a case
// here. Types 514-518 belong to no list and give None, as do negative values. Corrections is never
// returned, because correction records carry types that lead to other lists.
TViolateList TViolateLists::ListForType(int type)
{
    if (type >= 0 && type <= 13)
        return TViolateList::BaseRhythm;
    switch (type) {
    case 256:
    case 257:
    case 258:
    case 261:
    case 262:
    case 263:
    case 266:
    case 267:
    case 268:
    case 269:
    case 270:
    case 273:
    case 274:
        return TViolateList::Single;
    case 259:
    case 260:
    case 264:
    case 265:
    case 271:
    case 272:
        return TViolateList::Group;
    case 512:
    case 513:
        return TViolateList::TachyBrady;
    default:
        return TViolateList::None;
    }
}

std::vector<TViolate>* TViolateLists::List(TViolateList list)
{
    // Reuses the const overload to keep a single switch. Casting const away is valid because this
    // object is not const here.
    return const_cast<std::vector<TViolate>*>(static_cast<const TViolateLists*>(this)->List(list));
}

const std::vector<TViolate>* TViolateLists::List(TViolateList list) const
{
    switch (list) {
    case TViolateList::Single:
        return &Single;
    case TViolateList::Group:
        return &Group;
    case TViolateList::TachyBrady:
        return &TachyBrady;
    case TViolateList::BaseRhythm:
        return &BaseRhythms;
    case TViolateList::Corrections:
        return &Corrections;
    default:
        return nullptr;
    }
}

// The number of valid combined indices; base rhythms and corrections are not part of that
// numbering.
std::int32_t TViolateLists::CombinedCount() const
{
    return static_cast<std::int32_t>(Single.size() + Group.size() + TachyBrady.size());
}

// A limit of 0 is switched off. Both end samples count, so 1001..1399 is 399 samples long; the
// 64-bit arithmetic keeps extreme bounds from overflowing.
bool TViolateLists::pauseFails(std::int32_t start, std::int32_t end) const
{
    const std::int64_t length = static_cast<std::int64_t>(end) - start + 1;
    return (MinPause != 0 && length < MinPause) || (MaxRr != 0 && length > MaxRr);
}

void TViolateLists::journal(std::uint8_t kind, const TViolate& record)
{
    // Without a journal attached the edit still takes place, it is just not recorded.
    if (m_journal != nullptr)
        m_journal->JournalViolate(kind, record);
}

// Appends without sorting, so the returned combined index holds only until the lists are next
// changed or sorted. A refused record gives -1. Pauses from the library are first refitted to the
// gap between two beats; when no beat is found at their start they are stored as reported.
std::int32_t TViolateLists::AddAnalysisViolate(const TViolate& record, bool fromLibrary)
{
    TViolate copy = record;
    const TViolateList list = ListForType(copy.Type);
    // 269 is the physician's own event type; base-rhythm kinds come through AddBaseRhythm.
    if (list == TViolateList::None || list == TViolateList::BaseRhythm || copy.Type == ViolateUserEvent)
        return -1;
    if (copy.Type == ViolatePause && fromLibrary) {
        const std::int32_t i = m_beats.FindComplexIndex(copy.Start);
        if (i >= 0) {
            if (RhythmVersion == 1) {
                // In version 1 the beat found is the one that ends the pause. If the previous beat
                // ends at 1000 and this one starts at 1400, the pause becomes 1001..1399. The
                // first beat has nothing before it, so Start equals End and the record is refused
                // below.
                copy.End = ComplexStart(*m_beats[i]) - 1;
                copy.Start = i > 0 ? ComplexEnd(*m_beats[i - 1]) + 1 : copy.End;
                if (copy.Start >= copy.End || pauseFails(copy.Start, copy.End))
                    return -1;
            } else {
                // In other versions the limits are tested on the reported bounds, before the
                // refit. The beat found then opens the pause and the next beat closes it; after
                // the last beat the reported end is kept.
                if (pauseFails(copy.Start, copy.End))
                    return -1;
                copy.Start = ComplexEnd(*m_beats[i]) + 1;
                if (i + 1 < m_beats.Count())
                    copy.End = ComplexStart(*m_beats[i + 1]) - 1;
                if (copy.Start >= copy.End)
                    return -1;
            }
        }
    }
    // The pointer cannot be null here, since None was refused above and the remaining results each
    // name a stored list.
    std::vector<TViolate>& target = *List(list);
    target.push_back(copy);
    return CombinedViolateIndex(copy.Type, static_cast<std::int32_t>(target.size()) - 1);
}

std::int32_t TViolateLists::AddBaseRhythm(const TViolate& record)
{
    // The unsigned cast turns negative types into large numbers, so one comparison rejects both
    // sides of 0..13.
    if (static_cast<std::uint16_t>(record.Type) > 13)
        return -1;
    BaseRhythms.push_back(record);
    return static_cast<std::int32_t>(BaseRhythms.size()) - 1;
}

// Corrections survive this call; Clear drops them as well. Neither writes to the journal.
void TViolateLists::ClearViolates()
{
    Single.clear();
    Group.clear();
    TachyBrady.clear();
    BaseRhythms.clear();
}

void TViolateLists::Clear()
{
    ClearViolates();
    Corrections.clear();
}

// The order of steps matters. Sorting comes first because replay searches by bisection.
// Tachycardia and bradycardia are derived before the replay, so that edits of them act on the
// fresh result. Group patterns are derived after the edits of the other lists, since they are
// built from the extrasystoles as the physician left them.
void TViolateLists::FinishRhythmAnalysis(bool replayOnly, const TFinishSteps& steps)
{
    sortByStart(Single);
    sortByStart(BaseRhythms);
    // The library may report tachycardia or bradycardia too; they are searched like the rest.
    sortByStart(TachyBrady);
    if (!replayOnly && steps.FindTachyBrady)
        steps.FindTachyBrady();
    Group.clear();
    auto replay = [this, &steps](bool groups) {
        // Stored edits go before the ones still in the undo list, each in its recorded order. The
        // filter splits them into two passes, so each edit is replayed once.
        for (const auto* journalEdits : { &steps.Stored, &steps.Undo })
            for (const TViolateEdit& edit : *journalEdits)
                if (isGroupType(edit.Record.Type) == groups)
                    ReplayEdit(edit);
    };
    replay(false);
    if (!replayOnly && steps.FindGroupPatterns)
        steps.FindGroupPatterns();
    // The physician's group edits apply to the rebuilt groups, not to an empty list.
    replay(true);
    if (RhythmVersion == 2) {
        RemoveDuplicates(Single);
        RemoveDuplicates(Group);
        RemoveDuplicates(TachyBrady);
        RemoveDuplicates(BaseRhythms);
    }
}

// Applies one edit directly to its list and journals nothing, so a replay does not record the same
// edits again. Correction edits match no case and are passed over.
void TViolateLists::ReplayEdit(const TViolateEdit& edit)
{
    std::vector<TViolate>* list = List(ListForType(edit.Record.Type));
    if (list == nullptr)
        return;
    const TViolate& r = edit.Record;
    bool found = false;
    switch (edit.Kind) {
    case EditViolateAdded: {
        const std::int32_t at = FindInsertIndex(*list, r.Start, found);
        list->insert(list->begin() + at, r);
        break;
    }
    case EditViolateReplaced: {
        // The target is the event covering the new start; if the new analysis found none there,
        // the edit has no effect.
        if (TViolate* target = FindCoveringInList(*list, r.Start))
            *target = r;
        break;
    }
    case EditViolateDeleted: {
        const std::int32_t at = FindCoveringIndexInList(*list, r.Start);
        // One list holds several types, so the type is compared too: deleting a couplet (257) must
        // not remove an extrasystole (256) now found at that sample.
        if (at >= 0 && (*list)[static_cast<std::size_t>(at)].Type == r.Type)
            list->erase(list->begin() + at);
        break;
    }
    default:
        break;
    }
}

void TViolateLists::RemoveDuplicates(std::vector<TViolate>& list)
{
    // Drops only equal neighbours, which is why the list has to be sorted by start beforehand.
    list.erase(std::unique(list.begin(), list.end()), list.end());
}

// Needs a list sorted by start without overlaps, because only the last record starting at or
// before the sample is examined. With 100..200 and 300..400, sample 200 gives index 0, while 250
// also lands on the first record but lies past its end and gives -1.
std::int32_t TViolateLists::FindCoveringIndexInList(const std::vector<TViolate>& list, std::int32_t sample)
{
    const auto after = std::upper_bound(
        list.begin(), list.end(), sample, [](std::int32_t s, const TViolate& v) { return s < v.Start; });
    if (after == list.begin())
        return -1;
    const auto at = after - 1;
    return at->End >= sample ? static_cast<std::int32_t>(at - list.begin()) : -1;
}

// The pointer goes into the vector and becomes invalid once the list grows or shrinks.
TViolate* TViolateLists::FindCoveringInList(std::vector<TViolate>& list, std::int32_t sample)
{
    const std::int32_t at = FindCoveringIndexInList(list, sample);
    return at >= 0 ? &list[static_cast<std::size_t>(at)] : nullptr;
}

// Gives the first position whose start is not below the given one, so inserting there keeps the
// order. When found is set, the index is that of the existing record with the same start.
std::int32_t TViolateLists::FindInsertIndex(const std::vector<TViolate>& list, std::int32_t start, bool& found)
{
    const auto at = std::lower_bound(
        list.begin(), list.end(), start, [](const TViolate& v, std::int32_t s) { return v.Start < s; });
    found = at != list.end() && at->Start == start;
    return static_cast<std::int32_t>(at - list.begin());
}

TViolate* TViolateLists::FindViolate(std::int32_t sample)
{
    const std::int32_t combined = FindViolateIndex(sample);
    return combined >= 0 ? ViolateAt(combined) : nullptr;
}

// The lists are tried in combined order, so a single event wins over a group or a tachycardia
// covering the same sample. With 10 single and 4 group events, TachyBrady index 2 is returned as
// 16.
std::int32_t TViolateLists::FindViolateIndex(std::int32_t sample) const
{
    std::int32_t base = 0;
    for (const auto* list : { &Single, &Group, &TachyBrady }) {
        const std::int32_t at = FindCoveringIndexInList(*list, sample);
        if (at >= 0)
            return base + at;
        base += static_cast<std::int32_t>(list->size());
    }
    return -1;
}

TViolate* TViolateLists::FindBaseRhythm(std::int32_t sample)
{
    return FindCoveringInList(BaseRhythms, sample);
}

std::int32_t TViolateLists::FindBaseRhythmIndex(std::int32_t sample) const
{
    return FindCoveringIndexInList(BaseRhythms, sample);
}

// Adds the sizes of the lists in front. For single events, and for types outside the combined
// numbering, the list index comes back unchanged.
std::int32_t TViolateLists::CombinedViolateIndex(int type, std::int32_t listIndex) const
{
    switch (ListForType(type)) {
    case TViolateList::Group:
        return static_cast<std::int32_t>(Single.size()) + listIndex;
    case TViolateList::TachyBrady:
        return static_cast<std::int32_t>(Single.size() + Group.size()) + listIndex;
    default:
        return listIndex;
    }
}

TViolateList TViolateLists::ListOfCombined(std::int32_t combined) const
{
    if (combined < 0)
        return TViolateList::None;
    // Subtracts list sizes until the rest fits. With 10 single and 4 group events, 12 leaves 2 and
    // falls in Group; ListIndexOfCombined subtracts the same sizes to get that 2.
    std::size_t rest = static_cast<std::size_t>(combined);
    if (rest < Single.size())
        return TViolateList::Single;
    rest -= Single.size();
    if (rest < Group.size())
        return TViolateList::Group;
    rest -= Group.size();
    return rest < TachyBrady.size() ? TViolateList::TachyBrady : TViolateList::None;
}

std::int32_t TViolateLists::ListIndexOfCombined(std::int32_t combined) const
{
    switch (ListOfCombined(combined)) {
    case TViolateList::Single:
        return combined;
    case TViolateList::Group:
        return combined - static_cast<std::int32_t>(Single.size());
    case TViolateList::TachyBrady:
        return combined - static_cast<std::int32_t>(Single.size() + Group.size());
    default:
        return -1;
    }
}

TViolate* TViolateLists::ViolateAt(std::int32_t combined)
{
    std::vector<TViolate>* list = List(ListOfCombined(combined));
    // The index is computed only for a list that exists, so it is never the -1 of an invalid
    // combined index.
    return list != nullptr ? &(*list)[static_cast<std::size_t>(ListIndexOfCombined(combined))] : nullptr;
}

// Clips one record to the space between its neighbours, which themselves stay as they are. Between
// records ending at 200 and starting at 500, 150..600 becomes 201..499.
void TViolateLists::FixViolateBounds(std::vector<TViolate>& list, std::int32_t index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= list.size())
        return;
    TViolate& v = list[static_cast<std::size_t>(index)];
    if (index > 0 && list[static_cast<std::size_t>(index) - 1].End >= v.Start)
        v.Start = list[static_cast<std::size_t>(index) - 1].End + 1;
    if (static_cast<std::size_t>(index) + 1 < list.size() && v.End >= list[static_cast<std::size_t>(index) + 1].Start)
        v.End = list[static_cast<std::size_t>(index) + 1].Start - 1;
    // A record left with no room shrinks to a single sample: 150..180 after a neighbour ending at
    // 200 becomes 201..201.
    if (v.End < v.Start)
        v.End = v.Start;
}

// Adds an event, or replaces the one with exactly the same start. Base rhythms are turned away
// because SetBaseRhythm has its own journalling rule.
void TViolateLists::SetViolate(const TViolate& record)
{
    const TViolateList which = ListForType(record.Type);
    if (which == TViolateList::None || which == TViolateList::BaseRhythm)
        return;
    std::vector<TViolate>& list = *List(which);
    bool found = false;
    const std::int32_t at = FindInsertIndex(list, record.Start, found);
    if (found) {
        // Journalled as removal plus addition: a replay after a new analysis then removes the
        // analysis' record and puts the physician's in its place.
        const TViolate old = list[static_cast<std::size_t>(at)];
        list[static_cast<std::size_t>(at)] = record;
        FixViolateBounds(list, at);
        journal(EditViolateDeleted, old);
        journal(EditViolateAdded, list[static_cast<std::size_t>(at)]);
        return;
    }
    list.insert(list.begin() + at, record);
    FixViolateBounds(list, at);
    // The record is journalled after clipping, so the journal holds the bounds that are really in
    // the list.
    journal(EditViolateAdded, list[static_cast<std::size_t>(at)]);
}

void TViolateLists::DeleteViolate(std::int32_t combined)
{
    std::vector<TViolate>* list = List(ListOfCombined(combined));
    if (list == nullptr)
        return;
    const auto at = list->begin() + ListIndexOfCombined(combined);
    // Copied before the erase, which invalidates the reference but whose record the journal still
    // needs.
    const TViolate removed = *at;
    list->erase(at);
    journal(EditViolateDeleted, removed);
}

void TViolateLists::DeleteViolatesInRange(const TViolate& range)
{
    const TViolateList which = ListForType(range.Type);
    std::vector<TViolate>* list = List(which);
    // An empty or one-sample range deletes nothing. Base rhythms are not removed through here.
    if (list == nullptr || which == TViolateList::BaseRhythm || range.End <= range.Start)
        return;
    // The first record covering a sample of [start, end) and the last covering one of (start, end].
    // The list is sorted and its records do not overlap, so both starts and ends rise along it and
    // each bound is a binary search: a pattern command sets thousands of events over a day, each
    // clearing its span first.
    const auto first
        = std::partition_point(list->begin(), list->end(), [&range](const TViolate& v) { return v.End < range.Start; });
    const auto past = std::partition_point(
        list->begin(), list->end(), [&range](const TViolate& v) { return v.Start <= range.End; });
    // Leaves when nothing lies in the range, or when the only contact is at its edge sample: for
    // 100..200 a lone event 200..250 stays. Past this test first lies before past, which the
    // backward loop relies on to reach its end.
    if (first == list->end() || first->Start >= range.End || past == list->begin()
        || std::prev(past)->End <= range.Start)
        return;
    // Journalled last first, as deleting them one by one from the end would; erased at once.
    for (auto at = std::prev(past);; --at) {
        journal(EditViolateDeleted, *at);
        if (at == first)
            break;
    }
    list->erase(first, past);
}

// The predicate sees each event once, list by list, and each event is journalled just before it
// goes. Removal keeps the order of the rest, so no new sort is needed.
void TViolateLists::DeleteViolatesIf(const std::function<bool(const TViolate&)>& which)
{
    for (std::vector<TViolate>* list : { &Single, &Group, &TachyBrady })
        std::erase_if(*list, [&](const TViolate& event) {
            if (!which(event))
                return false;
            journal(EditViolateDeleted, event);
            return true;
        });
}

std::int32_t TViolateLists::SetBaseRhythm(const TViolate& record)
{
    bool found = false;
    const std::int32_t at = FindInsertIndex(BaseRhythms, record.Start, found);
    if (found) {
        // The replacement does the journalling and clipping itself and keeps the index.
        ReplaceBaseRhythm(at, record);
        return at;
    }
    BaseRhythms.insert(BaseRhythms.begin() + at, record);
    FixViolateBounds(BaseRhythms, at);
    // Base rhythm edits are journalled only below version 2; the same condition guards replacing
    // and deleting.
    if (RhythmVersion < 2)
        journal(EditViolateAdded, BaseRhythms[static_cast<std::size_t>(at)]);
    return at;
}

void TViolateLists::ReplaceBaseRhythm(std::int32_t index, const TViolate& record)
{
    if (index < 0 || static_cast<std::size_t>(index) >= BaseRhythms.size())
        return;
    // Below version 2 this journals the removal, and the insertion below journals the addition,
    // the same pair SetViolate writes. The index was checked above and remains a valid insertion
    // place after the erase.
    DeleteBaseRhythm(index);
    BaseRhythms.insert(BaseRhythms.begin() + index, record);
    FixViolateBounds(BaseRhythms, index);
    if (RhythmVersion < 2)
        journal(EditViolateAdded, BaseRhythms[static_cast<std::size_t>(index)]);
}

void TViolateLists::DeleteBaseRhythm(std::int32_t index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= BaseRhythms.size())
        return;
    const TViolate removed = BaseRhythms[static_cast<std::size_t>(index)];
    BaseRhythms.erase(BaseRhythms.begin() + index);
    if (RhythmVersion < 2)
        journal(EditViolateDeleted, removed);
}

// Makes room for the new correction by cutting, splitting or removing the ones it overlaps, then
// adds it. New edges are taken from the beat list, not from a and b directly. The early exit
// relies on Corrections being sorted by start.
void TViolateLists::AddRhythmCorrection(const TViolate& record)
{
    const std::int32_t a = record.Start;
    const std::int32_t b = record.End;
    for (std::size_t i = 0; i < Corrections.size();) {
        TViolate& q = Corrections[i];
        if (q.End < a) {
            ++i;
            continue;
        }
        if (b < q.Start)
            break;
        if (q.Start < a && b < q.End) {
            // Changes are journalled with the old record, before q is touched, because UndoEdit
            // writes that record back.
            journal(EditCorrectionChanged, q);
            // The new range lies strictly inside q, so q keeps the front and a copy takes the
            // back. For 100..900 and a new 400..500, the front ends at the beat position before
            // 400 and the tail starts at the one after 500.
            TViolate tail = q;
            q.End = m_beats.PrevComplexPosition(a);
            tail.Start = m_beats.NextComplexPosition(b);
            Corrections.insert(Corrections.begin() + static_cast<std::ptrdiff_t>(i) + 1, tail);
            journal(EditCorrectionAdded, tail);
            // Steps over both halves. The insertion may have moved the storage, so q must not be
            // used after it.
            i += 2;
        } else if (q.Start < a) {
            journal(EditCorrectionChanged, q);
            q.End = m_beats.PrevComplexPosition(a);
            ++i;
        } else if (b < q.End) {
            journal(EditCorrectionChanged, q);
            q.Start = m_beats.NextComplexPosition(b);
            ++i;
        } else {
            journal(EditCorrectionRemoved, q);
            // The next correction slides into place i, so the index does not advance.
            Corrections.erase(Corrections.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    Corrections.push_back(record);
    sortByStart(Corrections);
    journal(EditCorrectionAdded, record);
}

// Reverses one journalled edit and returns a sample of it: the midpoint for an event, the start
// for a correction, -1 when the kind or type has no list. A correction that split another left
// several entries, which fit together again when undone newest first.
std::int32_t TViolateLists::UndoEdit(std::uint8_t kind, const TViolate& saved)
{
    bool found = false;
    switch (kind) {
    case EditViolateAdded:
    case EditViolateReplaced:
    case EditViolateDeleted: {
        std::vector<TViolate>* list = List(ListForType(saved.Type));
        if (list == nullptr)
            break;
        const std::int32_t at = FindCoveringIndexInList(*list, saved.Start);
        if (kind == EditViolateAdded) {
            // Taking back an addition removes the event at the saved start, but only if its type
            // still matches.
            if (at >= 0 && (*list)[static_cast<std::size_t>(at)].Type == saved.Type)
                list->erase(list->begin() + at);
        } else if (kind == EditViolateReplaced) {
            if (at >= 0)
                (*list)[static_cast<std::size_t>(at)] = saved;
        } else {
            list->insert(list->begin() + FindInsertIndex(*list, saved.Start, found), saved);
        }
        return formats::ViolateMidpoint(saved);
    }
    case EditCorrectionAdded: {
        const std::int32_t at = FindCoveringIndexInList(Corrections, saved.Start);
        if (at >= 0 && Corrections[static_cast<std::size_t>(at)].Type == saved.Type)
            Corrections.erase(Corrections.begin() + at);
        return saved.Start;
    }
    case EditCorrectionChanged: {
        std::int32_t at = FindCoveringIndexInList(Corrections, saved.Start);
        // A cut at the front moves the start past the saved one, so the remainder is then found by
        // its end: 100..900 cut by 50..300 no longer covers 100 but still covers 900.
        if (at < 0 || Corrections[static_cast<std::size_t>(at)].Type != saved.Type)
            at = FindCoveringIndexInList(Corrections, saved.End);
        if (at >= 0 && Corrections[static_cast<std::size_t>(at)].Type == saved.Type)
            Corrections[static_cast<std::size_t>(at)] = saved;
        return saved.Start;
    }
    case EditCorrectionRemoved:
        Corrections.insert(Corrections.begin() + FindInsertIndex(Corrections, saved.Start, found), saved);
        return saved.Start;
    default:
        break;
    }
    return -1;
}
