/*
 * Carries out the ECG page's edits of beats, rhythm events and the selection, and decides which
 * menu items suit the current state. State tells where the pointer, the popup and the header are;
 * the commands weigh it against the selection, and most of the choices turn on the number of
 * selected intervals. Beat commands end in finish, which reports a change or just repaints. Rhythm
 * commands that retype beats fire ComplexesChanged(1) before they touch the events, and
 * RhythmCommand or finish reports with 0 at the end. Such steps can make indexes and event
 * pointers stale, so values needed later are copied first.
 */
#include "pages/ecg/ecgedit.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include <QKeyEvent>

#include "foundation/appsettings.h"
#include "study/recognize/beats/selector.h"
#include "study/recognize/recognize.h"
#include "study/research/research.h"

namespace {

// Names the method RhythmCommand calls for a menu row. Items of one kind differ only in the event
// type and the letters they pass on.
enum class TCommandKind
{
    Artefact,
    Extrasystole,
    PairRun,
    Pattern,
    Pause,
    Cardia,
    Undefine,
    DeleteEvents,
};

struct TRhythmRow
{
    const char* Name;
    const char* Caption; // singular
    const char* Plural; // the caption for several complexes; null: the same
    TCommandKind Kind;
    // The event type the command sets, where it takes one from the row. EcgMenuRules also compares
    // it with the event under the pointer to place the check mark.
    std::int16_t Type;
    // Extrasystole and PairRun use only the first letter; Pattern repeats the whole string over
    // the beats.
    const char* Letters; // the class letter, or the pattern's letters
};

// Rows in menu order (TRhythmItem).
constexpr TRhythmRow kRhythmRows[kRhythmItemCount] = {
    { "EcgMenuArtefact", "Артефакт", nullptr, TCommandKind::Artefact, formats::ViolatePause, "A" },
    { "EcgMenuVpbSys", "Желудочковая экстрасистола", "Желудочковые экстрасистолы", TCommandKind::Extrasystole,
        formats::ViolateVentricularExtrasystole, "V" },
    { "EcgMenuVpbPair", "Желудочковый куплет", nullptr, TCommandKind::PairRun, formats::ViolateVentricularCouplet,
        "V" },
    { "EcgMenuVpbRun", "Пробежка желудочковой тахикардии", nullptr, TCommandKind::PairRun,
        formats::ViolateVentricularRun, "V" },
    { "EcgMenuVpbBig", "Желудочковая бигеминия", nullptr, TCommandKind::Pattern,
        formats::ViolateVentricularExtrasystole, "VN" },
    { "EcgMenuVpbTrig", "Желудочковая тригеминия", nullptr, TCommandKind::Pattern,
        formats::ViolateVentricularExtrasystole, "VNN" },
    { "EcgMenuVpbQuad", "Желудочковая квадригеминия", nullptr, TCommandKind::Pattern,
        formats::ViolateVentricularExtrasystole, "VNNN" },
    { "EcgMenuSvpbSys", "Наджелудочковая экстрасистола", "Наджелудочковые экстрасистолы", TCommandKind::Extrasystole,
        formats::ViolateSupraventricularExtrasystole, "N" },
    { "EcgMenuSvpbPair", "Наджелудочковый куплет", nullptr, TCommandKind::PairRun,
        formats::ViolateSupraventricularCouplet, "N" },
    { "EcgMenuSvpbRun", "Пробежка наджелудочковой тахикардии", nullptr, TCommandKind::PairRun,
        formats::ViolateSupraventricularRun, "N" },
    { "EcgMenuSvpbBig", "Наджелудочковая бигеминия", nullptr, TCommandKind::Pattern,
        formats::ViolateSupraventricularExtrasystole, "NN" },
    { "EcgMenuSvpbTrig", "Наджелудочковая тригеминия", nullptr, TCommandKind::Pattern,
        formats::ViolateSupraventricularExtrasystole, "NNN" },
    { "EcgMenuSvpbQuad", "Наджелудочковая квадригеминия", nullptr, TCommandKind::Pattern,
        formats::ViolateSupraventricularExtrasystole, "NNNN" },
    { "EcgMenuPause", "Пауза", "Паузы", TCommandKind::Pause, formats::ViolatePause, "" },
    { "EcgMenuEscape", "Выскальзывающий комплекс", "Выскальзывающие комплексы", TCommandKind::Extrasystole,
        formats::ViolateEscape, "V" },
    { "EcgMenuEctopic", "Ускоренный эктопический ритм", nullptr, TCommandKind::Cardia, formats::ViolateEctopicRhythm,
        "" },
    { "EcgMenuParasys", "Парасистолия", nullptr, TCommandKind::Cardia, formats::ViolateParasystole, "" },
    { "EcgMenuTachy", "Эпизод тахикардии", nullptr, TCommandKind::Cardia, formats::ViolateTachycardia, "" },
    { "EcgMenuBrady", "Эпизод брадикардии", nullptr, TCommandKind::Cardia, formats::ViolateBradycardia, "" },
    { "EcgMenuUndefine", "Неопределенное нарушение", nullptr, TCommandKind::Undefine, formats::ViolateUserEvent, "" },
    { "EcgMenuDelVio", "Удалить нарушение", nullptr, TCommandKind::DeleteEvents, 0, "" },
};

// The enum value is the row number and is not checked, so a new item must go to the same place in
// TRhythmItem and in the table.
const TRhythmRow& rowOf(TRhythmItem item)
{
    return kRhythmRows[static_cast<int>(item)];
}

// The events whose deletion gives their ventricular complexes back as undefined.
bool retypesOnDelete(int type)
{
    // The first test is a numeric range and so depends on the order of the event constants; the
    // two types outside it are named one by one.
    return (type >= formats::ViolateVentricularExtrasystole && type <= formats::ViolateVentricularTrigeminy)
        || type == formats::ViolateEscape || type == formats::ViolateVentricularQuadrigeminy;
}

// Takes 64 bits so that the difference of two samples cannot overflow before it is limited: 40000
// becomes 32767 and -40000 becomes -32768.
std::int16_t offset16(std::int64_t offset)
{
    return static_cast<std::int16_t>(std::clamp<std::int64_t>(
        offset, std::numeric_limits<std::int16_t>::min(), std::numeric_limits<std::int16_t>::max()));
}

// Zero means that the key stands for no class. HotKey uses this to tell the Delete key from the
// letters.
char letterOfKey(int key)
{
    switch (key) {
    case Qt::Key_N:
        return 'N';
    case Qt::Key_V:
        return 'V';
    case Qt::Key_P:
        return 'P';
    case Qt::Key_A:
        return 'A';
    case Qt::Key_U:
        return 'U';
    default:
        return 0;
    }
}

} // namespace

// An item outside 0 to 4 gives a null string, so the -1 of EcgClassItem can be passed in.
QString EcgClassCaption(int item)
{
    static const char* const captions[]
        = { "Нормальный", "Желудочковый", "Стимулированный", "Артефакт", "Неопределенный" };
    return item >= 0 && item < 5 ? QString::fromUtf8(captions[item]) : QString();
}

// A letter outside the list gives -1, which the correction panel uses for "no button down".
int EcgClassItem(char letter)
{
    const auto at = std::find(kEcgClassLetters.begin(), kEcgClassLetters.end(), letter);
    return at == kEcgClassLetters.end() ? -1 : static_cast<int>(at - kEcgClassLetters.begin());
}

const char* RhythmItemName(TRhythmItem item)
{
    return rowOf(item).Name;
}

QString RhythmItemCaption(TRhythmItem item)
{
    return QString::fromUtf8(rowOf(item).Caption);
}

// The study, the settings and the index are held by reference and must outlive the model. A later
// change of the settings therefore takes effect at once.
TEcgEditModel::TEcgEditModel(TResearch& study, const TAppSettings& settings, int& currentIndex)
    : m_study(study)
    , m_settings(settings)
    , m_currentIndex(currentIndex)
{
}

// --- Lookups ---

TEcgEditModel::TBeatRange TEcgEditModel::BeatsTouching(std::int32_t from, std::int32_t to) const
{
    // Finds the first and last beat whose extent shares at least one sample with the span, both
    // bounds included. A negative First means there is none, and callers must test it before using
    // Last.
    const TComplexList& beats = m_study.Results->Complexes;
    const std::int32_t count = beats.Count();
    TBeatRange range;
    if (from > to || count == 0)
        return range;
    // Extents are apart and in order, so only the beats either side of a bound can reach over it.
    const std::int32_t lower = beats.LowerBound(from);
    // A beat whose R lies before the span can still reach into it. With R at 100 and 200 and
    // extents 90 to 130 and 190 to 230, the span 120 to 150 starts with beat 0, since it ends at
    // 130.
    if (lower > 0 && formats::ComplexEnd(*beats[lower - 1]) >= from)
        range.First = lower - 1;
    else if (lower < count && formats::ComplexStart(*beats[lower]) <= to)
        range.First = lower;
    else
        return range;
    const std::int32_t upper = beats.UpperBound(to);
    // The same at the other end: in that example a span up to 195 takes in beat 1, whose extent
    // starts at 190, although its R lies later. A span up to 150 stops at beat 0.
    range.Last = upper < count && formats::ComplexStart(*beats[upper]) <= to ? upper : upper - 1;
    return range;
}

TEcgEditModel::TBeatRange TEcgEditModel::BeatsInsideEvent(const TViolate& event) const
{
    TBeatRange range;
    // Each query leaves out one end sample of the event. A beat that begins exactly on End is not
    // seen by this first query, so if it is the only one the result is empty.
    const std::int32_t first = BeatsTouching(event.Start, event.End - 1).First;
    const std::int32_t last = BeatsTouching(event.Start + 1, event.End).Last;
    if (first >= 0 && last >= first)
        range = { first, last };
    return range;
}

// The optional output receives the index in the combined list that DeleteViolate expects, or -1.
// The returned pointer comes from the event list, so a caller that goes on to change events copies
// the event first.
const TViolate* TEcgEditModel::pointerEvent(std::int32_t* combined) const
{
    const std::int32_t index
        = State.HoverSample >= 0 ? m_study.Results->Violates.FindViolateIndex(State.HoverSample) : -1;
    if (combined != nullptr)
        *combined = index;
    return index >= 0 ? m_study.Results->Violates.ViolateAt(index) : nullptr;
}

// The same conditions as the menu's insert item: a highlighted candidate under the pointer, no
// beat there already and no selected interval.
bool TEcgEditModel::canInsert() const
{
    return State.HoverSample >= 0 && m_study.Results->FindComplex(State.HoverSample) == nullptr && State.Highlighted
        && State.Candidate && m_study.Selection->GetIntervalCount() == 0;
}

// Either a highlighted beat under the pointer will do, or selected beats that are in view.
// QuickMenuRules and HotKey both ask this before offering or running a retype or deletion in the
// strip.
bool TEcgEditModel::canRetype() const
{
    const bool c = State.Highlighted && State.HoverSample >= 0 && m_study.Results->FindComplex(State.HoverSample);
    return c || (!m_study.Results->Complexes.Empty() && !m_study.Selection->Complexes.empty() && State.SelectionInView);
}

// Tells whether the beats concerned can each carry an event of their own, which decides on the
// single-beat items of the menu.
bool TEcgEditModel::separateComplexes() const
{
    const TSelector& selection = *m_study.Selection;
    const std::size_t k = selection.Complexes.size();
    bool separate = (State.Highlighted && m_study.Results->FindComplex(State.HoverSample) != nullptr) || k == 1;
    // In complex mode the selection overrules the pointer, and neighbouring indexes spoil the
    // answer: 3, 5, 9 are separate, while 3, 4, 9 are not.
    if (selection.ComplexMode && k > 1) {
        separate = true;
        for (std::size_t i = 1; i < k && separate; ++i)
            separate = selection.Complexes[i] - selection.Complexes[i - 1] > 1;
    }
    return separate;
}

// Counts the beats a single new event would cover. One interval counts the selected beats, no
// interval counts those inside the event under the pointer, and several intervals give 0 because
// there is no single span.
int TEcgEditModel::eventComplexCount(const TViolate* event) const
{
    const TSelector& selection = *m_study.Selection;
    if (selection.GetIntervalCount() == 1)
        return static_cast<int>(selection.Complexes.size());
    if (selection.GetIntervalCount() == 0 && event != nullptr) {
        const TBeatRange range = BeatsInsideEvent(*event);
        // Both ends belong to the range, so 4 to 6 counts as three beats.
        return range.First < 0 ? 0 : range.Last - range.First + 1;
    }
    return 0;
}

// --- Menu rules ---

TEcgMenuState TEcgEditModel::EcgMenuRules() const
{
    // The short names in the rules below: i is the number of selected intervals, k the number of
    // selected beats, c a highlighted beat under the pointer, e the event there, v a selection in
    // view and a a study with beats.
    const TRecognize& results = *m_study.Results;
    const TSelector& selection = *m_study.Selection;
    const std::int32_t i = selection.GetIntervalCount();
    const auto k = static_cast<std::int32_t>(selection.Complexes.size());
    const TComplex* atPointer = State.HoverSample >= 0 ? results.FindComplex(State.HoverSample) : nullptr;
    const bool c = atPointer != nullptr && State.Highlighted;
    const TViolate* e = pointerEvent();
    const bool v = State.SelectionInView;
    const bool a = !results.Complexes.Empty();
    const bool samples = results.SignalLength() > 0;

    TEcgMenuState menu;
    menu.Ins.Enabled = atPointer == nullptr && State.Highlighted && State.Candidate && i == 0;
    menu.Type.Enabled = c || (a && k > 0 && v);
    menu.Type.Caption = k < 2 ? QStringLiteral("Тип комплекса") : QStringLiteral("Тип комплексов");
    // The class the pointer's beat already has is hidden only when no interval is selected. With a
    // selection all classes stay, because the command then applies to the selected beats.
    for (std::size_t item = 0; item < kEcgClassLetters.size(); ++item)
        menu.TypeVisible[item] = !(i == 0 && atPointer != nullptr && atPointer->Class == kEcgClassLetters[item]);
    menu.Del.Enabled = menu.Type.Enabled;
    menu.Del.Caption = k < 2 ? QStringLiteral("Удалить комплекс") : QStringLiteral("Удалить комплексы...");

    menu.Violate.Enabled = c || e != nullptr || (a && i > 0 && v);
    if (menu.Violate.Enabled) {
        // s means that the beats stand apart, n is the number of beats one event would cover, and
        // g means that there is one span to work on: the event under the pointer or a single
        // interval.
        const bool s = separateComplexes();
        const int n = eventComplexCount(e);
        const bool g = e != nullptr || i == 1;
        const bool singular = k <= 1 && n < 2;
        for (int item = 0; item < kRhythmItemCount; ++item) {
            const auto which = static_cast<TRhythmItem>(item);
            const TRhythmRow& row = kRhythmRows[item];
            TMenuItemState& state = menu.Rhythm[static_cast<std::size_t>(item)];
            // The mark describes the event under the pointer and is left off as soon as an
            // interval is selected. In most rules below a checked item stays visible whatever the
            // beat count.
            const bool checked = which != TRhythmItem::Artefact && which != TRhythmItem::Parasys
                && which != TRhythmItem::DelVio && i == 0 && e != nullptr && e->Type == row.Type;
            state.Checked = checked;
            switch (which) {
            case TRhythmItem::Artefact:
                // An artefact beat takes the place of a pause, so the item needs a pause under the
                // pointer with no beats in it.
                state.Visible = e != nullptr && e->Type == formats::ViolatePause && n == 0;
                break;
            case TRhythmItem::VpbSys:
            case TRhythmItem::SvpbSys:
            case TRhythmItem::Escape:
                state.Visible = (s && n < 2) || checked;
                break;
            case TRhythmItem::VpbPair:
            case TRhythmItem::SvpbPair:
                // A couplet is exactly two beats.
                state.Visible = g && (checked || n == 2);
                break;
            case TRhythmItem::VpbRun:
            case TRhythmItem::SvpbRun:
            case TRhythmItem::VpbBig:
            case TRhythmItem::SvpbBig:
            case TRhythmItem::Ectopic:
                // The pattern limits ask for one whole pattern and the start of the next: three
                // beats for VN, four for VNN and five for VNNN. Runs and the ectopic rhythm share
                // the limit of three, tachycardia and bradycardia that of five.
                state.Visible = g && (checked || n > 2);
                break;
            case TRhythmItem::VpbTrig:
            case TRhythmItem::SvpbTrig:
                state.Visible = g && (checked || n > 3);
                break;
            case TRhythmItem::VpbQuad:
            case TRhythmItem::SvpbQuad:
            case TRhythmItem::Tachy:
            case TRhythmItem::Brady:
                state.Visible = g && (checked || n > 4);
                break;
            case TRhythmItem::Pause:
                // Offered for separate beats outside an event, for an existing pause, or for a
                // span that holds at most two beats.
                state.Visible = (s && e == nullptr) || checked || (g && n < 3);
                break;
            case TRhythmItem::Undefine:
                state.Visible = c || k > 0 || g || checked;
                break;
            case TRhythmItem::DelVio:
                // This item is governed by being enabled, not by being visible.
                state.Enabled = g;
                break;
            case TRhythmItem::Parasys:
                break;
            }
            // Only rows with a plural get their caption here. A pause over adjoining beats keeps
            // the singular, whatever the number of beats.
            if (row.Plural != nullptr)
                state.Caption
                    = QString::fromUtf8(singular || (which == TRhythmItem::Pause && !s) ? row.Caption : row.Plural);
        }
    }

    // StartSelection can keep the end of a single interval or run to the end of the signal; with
    // two or more intervals the item is off.
    menu.StartSel.Enabled = samples && i < 2;
    menu.EndSel.Enabled = i == 1;
    // The highlighted beat under the pointer comes before the one where the menu was opened. If
    // neither exists the target stays negative, and the two rules after this test for that.
    if (State.Highlighted && atPointer != nullptr)
        menu.SelCompTarget = atPointer->Position;
    else if (const TComplex* popup = State.PopupSample >= 0 ? results.FindComplex(State.PopupSample) : nullptr)
        menu.SelCompTarget = popup->Position;
    // Outside complex mode with another number of selected beats, only a highlighted position
    // allows the command.
    menu.SelComp.Enabled = menu.SelCompTarget >= 0 && (selection.ComplexMode || k == 1 || State.Highlighted);
    menu.SelComp.Checked = menu.SelCompTarget >= 0 && selection.Contains(menu.SelCompTarget);
    // Besides a beat, a highlighted candidate where no beat stands yet will do, under the same
    // conditions as the insert item.
    menu.SimsView.Enabled
        = c || (k == 1 && v) || (atPointer == nullptr && State.Highlighted && State.Candidate && i == 0);
    menu.ClearSel.Enabled = i > 0;
    menu.CompareSel.Enabled = i > 0 && Compare != nullptr;
    // This rule is shared by the next two items: all three need one definite beat, either under
    // the pointer or as the only one selected.
    menu.FindComp.Enabled = c || (k == 1 && v);
    menu.NewCluster.Enabled = menu.FindComp.Enabled;
    menu.Etalon.Enabled = menu.FindComp.Enabled;
    menu.PrintFrgm.Enabled = samples;
    menu.Photo.Enabled = samples;
    menu.AddRep.Enabled = a;
    return menu;
}

THeaderMenuState TEcgEditModel::HeaderMenuRules() const
{
    THeaderMenuState menu;
    // Works from the popup's sample, as HeaderMenuRetype and HeaderMenuDelete do, so the menu and
    // its commands speak of the same beat even if the pointer has moved since.
    menu.Index = State.PopupSample >= 0 ? m_study.Results->FindComplexIndex(State.PopupSample) : -1;
    if (menu.Index < 0)
        return menu;
    const char own = m_study.Results->Complexes[menu.Index]->Class;
    for (std::size_t item = 0; item < kEcgClassLetters.size(); ++item)
        menu.Visible[item] = kEcgClassLetters[item] != own;
    menu.ClassEnabled = true;
    menu.DelEnabled = true;
    return menu;
}

// The tag says what the menu acts on and is later given to QuickMenuType and QuickMenuDelete: 1
// the header's beat, 2 an insertion, 3 the strip's beat or selection. The cases are tried in this
// order, and HotKey follows the same order, so key and menu agree.
TQuickMenuState TEcgEditModel::QuickMenuRules(bool overHeader, bool overStrip) const
{
    TQuickMenuState menu;
    const TRecognize& results = *m_study.Results;
    const auto hideOwn = [&menu](char own) {
        for (std::size_t item = 0; item < kEcgClassLetters.size(); ++item)
            menu.Visible[item] = kEcgClassLetters[item] != own;
    };
    if (overHeader && State.HeaderFocused) {
        const TComplex* complex = results.Complexes.At(State.HeaderIndex);
        // A header index that no longer names a beat gives the default menu.
        if (complex == nullptr)
            return menu;
        menu.Tag = 1;
        menu.Title = QStringLiteral("Тип комплекса");
        hideOwn(complex->Class);
        menu.DelVisible = true;
        menu.DelCaption = QStringLiteral("Удалить комплекс");
        return menu;
    }
    if (!overStrip)
        return menu;
    // Insertion comes before retyping: a selection without intervals can satisfy both tests. No
    // class is hidden and no delete item is offered, since there is no beat yet.
    if (canInsert()) {
        menu.Tag = 2;
        menu.Title = QStringLiteral("Вставить комплекс");
        return menu;
    }
    if (!canRetype())
        return menu;
    const bool single = m_study.Selection->Complexes.size() < 2;
    menu.Tag = 3;
    menu.Title = single ? QStringLiteral("Тип комплекса") : QStringLiteral("Тип комплексов");
    // The beat's own class is hidden only when the command will apply to that beat alone, not to a
    // selection.
    if (m_study.Selection->GetIntervalCount() == 0)
        if (const TComplex* complex = results.FindComplex(State.HoverSample))
            hideOwn(complex->Class);
    menu.DelVisible = true;
    menu.DelCaption = single ? QStringLiteral("Удалить комплекс") : QStringLiteral("Удалить комплексы...");
    return menu;
}

// --- Shared steps ---

void TEcgEditModel::finish(bool changed)
{
    // One of the two callbacks runs, not both: the handler of ComplexesChanged is expected to
    // refresh the page itself. A change without such a handler still leads to a repaint.
    if (changed && ComplexesChanged)
        ComplexesChanged(0);
    else if (Repaint)
        Repaint();
}

// The work refers to local variables of the calling command, and results such as "changed" are
// read right after the call, so RunBusy must have finished the work when it returns.
void TEcgEditModel::busy(const std::function<void()>& work)
{
    if (RunBusy)
        RunBusy(work);
    else
        work();
}

// The result tells whether the beat list really changed, and callers use it to decide whether to
// notify. An index that names no beat, such as the -1 of a failed search, simply gives false.
bool TEcgEditModel::retype(std::int32_t index, char letter)
{
    const TComplex* complex = m_study.Results->Complexes.At(index);
    if (complex == nullptr || complex->Class == letter)
        return false;
    TComplex copy = *complex;
    copy.Class = letter;
    m_study.Results->ReplaceComplex(index, copy);
    return true;
}

bool TEcgEditModel::retypeSelected(char letter)
{
    bool changed = false;
    // The call stands to the left of the "or" so that it is made for every beat; the other way
    // round, the loop would stop retyping after the first change.
    for (const std::int32_t index : m_study.Selection->Complexes)
        changed = retype(index, letter) || changed;
    return changed;
}

bool TEcgEditModel::retypeRange(const TBeatRange& range, char letter)
{
    bool changed = false;
    // The test of First keeps an empty range from entering the loop.
    for (std::int32_t index = range.First; range.First >= 0 && index <= range.Last; ++index)
        changed = retype(index, letter) || changed;
    return changed;
}

// The range is cleared before the event is set, so the new event takes the place of what was
// there.
void TEcgEditModel::setEvent(std::int16_t type, std::int32_t start, std::int32_t end)
{
    const TViolate event { start, end, type };
    m_study.Results->Violates.DeleteViolatesInRange(event);
    m_study.Results->Violates.SetViolate(event);
}

void TEcgEditModel::setEventOverComplex(std::int16_t type, std::int32_t index)
{
    const TComplex* complex = m_study.Results->Complexes.At(index);
    if (complex == nullptr)
        return;
    const TViolate* covering = m_study.Results->Violates.FindViolate(complex->Position);
    // A beat already under an event of this type keeps it. Otherwise a longer event would be
    // replaced by one that covers only this beat.
    if (covering != nullptr && covering->Type == type)
        return;
    setEvent(type, formats::ComplexStart(*complex), formats::ComplexEnd(*complex));
}

// The event runs from the extent start of the first selected complex to the extent end of the
// last one, or over the selection's own bounds when it holds no complex.
void TEcgEditModel::setEventOverSelection(std::int16_t type)
{
    TSelector& selection = *m_study.Selection;
    const TComplexList& beats = m_study.Results->Complexes;
    std::int32_t start = 0;
    std::int32_t end = 0;
    // Front and back stand for the earliest and latest beat, which relies on the selected indexes
    // being in ascending order.
    if (!selection.Complexes.empty() && beats.At(selection.Complexes.front()) && beats.At(selection.Complexes.back())) {
        start = formats::ComplexStart(*beats[selection.Complexes.front()]);
        end = formats::ComplexEnd(*beats[selection.Complexes.back()]);
    } else if (const TSelInterval* interval = selection.GetInterval(0)) {
        start = interval->Lower();
        end = interval->Upper();
    }
    setEvent(type, start, end);
    // Cleared last, because the bounds above are read from the selection.
    selection.Clear();
}

// Deletes a complex the selection may hold: in complex mode its entry goes first; every selected
// index keeps naming the same complex.
void TEcgEditModel::removeFromSelection(std::int32_t index, std::int32_t sample)
{
    TSelector& selection = *m_study.Selection;
    if (selection.ComplexMode)
        selection.RemoveAt(sample);
    m_study.Results->DeleteComplex(index);
    std::vector<std::int32_t>& selected = selection.Complexes;
    // With 3, 5 and 8 selected, deleting beat 5 first leaves 3 and 8, and the loop then turns 8
    // into 7, because the beats after 5 have moved down by one.
    selected.erase(std::remove(selected.begin(), selected.end(), index), selected.end());
    for (std::int32_t& at : selected)
        if (at > index)
            --at;
}

// The current index counts within the new selection, so it goes to its first beat, or to -1 when
// the interval holds none.
void TEcgEditModel::selectRange(std::int32_t start, std::int32_t end)
{
    TSelector& selection = *m_study.Selection;
    selection.SelectInterval(start, end);
    m_currentIndex = selection.Complexes.empty() ? -1 : 0;
    if (Repaint)
        Repaint();
}

// --- Beat commands ---

void TEcgEditModel::InsertComplex(char letter)
{
    TRecognize& results = *m_study.Results;
    // Checked again here, although canInsert tests it too, because the command can also be called
    // without that test. Two beats at one place are thus refused.
    if (State.HoverSample < 0 || results.FindComplex(State.HoverSample) != nullptr)
        return;
    // Only the class and the position are set; all other fields start at zero.
    TComplex record {};
    record.Class = letter;
    record.Position = State.HoverSample;
    const std::int32_t index = results.InsertComplex(record);
    if (m_settings.AutoSelect) {
        TSelector& selection = *m_study.Selection;
        selection.AddComplex(results.Complexes.At(index));
        // The beat's index has to be looked up in the selection, because the current index counts
        // there: beat 7 among 2, 7 and 9 gives 1.
        const auto at = std::find(selection.Complexes.begin(), selection.Complexes.end(), index);
        m_currentIndex = at == selection.Complexes.end() ? -1 : static_cast<int>(at - selection.Complexes.begin());
    }
    finish(true);
    if (StripEdited)
        StripEdited();
}

void TEcgEditModel::RetypeComplexes(char letter)
{
    bool changed = false;
    if (m_study.Selection->GetIntervalCount() == 0) {
        // Without a beat under the pointer the search result is rejected by retype, and the
        // command ends in a plain repaint.
        changed = retype(m_study.Results->FindComplexIndex(State.HoverSample), letter);
    } else {
        busy([&] {
            changed = retypeSelected(letter);
            // The selection does not survive this command, unlike the correction panel's Retype,
            // which keeps it.
            m_study.Selection->Clear();
        });
    }
    finish(changed);
    if (StripEdited)
        StripEdited();
}

void TEcgEditModel::DeleteComplexes()
{
    bool changed = false;
    TSelector& selection = *m_study.Selection;
    if (selection.GetIntervalCount() == 0) {
        const std::int32_t index = m_study.Results->FindComplexIndex(State.HoverSample);
        if (index >= 0) {
            m_study.Results->DeleteComplex(index);
            changed = true;
        }
    } else {
        const auto k = static_cast<int>(selection.Complexes.size());
        // The question is asked for any number of beats but one; without a handler the deletion
        // goes ahead. A refusal returns before finish, so no callback runs.
        if (k != 1 && ConfirmDeleteAll && !ConfirmDeleteAll(k))
            return;
        busy([&] {
            // Works on a copy and from the last beat to the first, so each index still names the
            // intended beat when its turn comes.
            const std::vector<std::int32_t> selected = selection.Complexes;
            for (auto at = selected.rbegin(); at != selected.rend(); ++at)
                m_study.Results->DeleteComplex(*at);
            changed = !selected.empty();
            selection.Clear();
        });
    }
    finish(changed);
    if (StripEdited)
        StripEdited();
}

void TEcgEditModel::HeaderMenuRetype(char letter)
{
    const std::int32_t index = State.PopupSample >= 0 ? m_study.Results->FindComplexIndex(State.PopupSample) : -1;
    if (index < 0)
        return;
    // Choosing the class the beat already has counts as no change and only repaints.
    finish(retype(index, letter));
}

void TEcgEditModel::HeaderMenuDelete()
{
    const std::int32_t index = State.PopupSample >= 0 ? m_study.Results->FindComplexIndex(State.PopupSample) : -1;
    if (index < 0)
        return;
    // The header's deletion leaves the rest of the selection standing, so the selected indexes
    // have to be adjusted, which a bare DeleteComplex would leave to the caller.
    removeFromSelection(index, State.PopupSample);
    finish(true);
}

void TEcgEditModel::RetypeHeaderComplex(char letter)
{
    if (m_study.Results->Complexes.At(State.HeaderIndex) == nullptr)
        return;
    finish(retype(State.HeaderIndex, letter));
}

void TEcgEditModel::DeleteHeaderComplex()
{
    if (m_study.Results->Complexes.At(State.HeaderIndex) == nullptr)
        return;
    // The index chooses the beat to delete and the sample its entry in the selection, so both
    // fields of State must describe the same beat.
    removeFromSelection(State.HeaderIndex, State.HeaderSample);
    finish(true);
    if (HeaderEdited)
        HeaderEdited();
}

// --- Rhythm-event commands ---

void TEcgEditModel::RhythmCommand(TRhythmItem item)
{
    const TRhythmRow& row = rowOf(item);
    // The artefact and delete commands return at once because they report through finish
    // themselves; the others go on to the shared notification at the end.
    switch (row.Kind) {
    case TCommandKind::Artefact:
        artefact();
        return;
    case TCommandKind::Extrasystole:
        extrasystole(row.Type, row.Letters[0]);
        break;
    case TCommandKind::PairRun:
        pairRun(row.Type, row.Letters[0]);
        break;
    case TCommandKind::Pattern:
        pattern(row.Letters, row.Type);
        break;
    case TCommandKind::Pause:
        pause();
        break;
    case TCommandKind::Cardia:
        cardia(row.Type);
        break;
    case TCommandKind::Undefine:
        undefine();
        break;
    case TCommandKind::DeleteEvents:
        deleteEvents();
        return;
    }
    // The journal replays the physician's events after the rhythm analysis, so the analysis runs
    // again even when the command found nothing to change.
    if (ComplexesChanged)
        ComplexesChanged(0);
    else if (Repaint)
        Repaint();
}

void TEcgEditModel::artefact()
{
    std::int32_t combined = -1;
    const TViolate* event = pointerEvent(&combined);
    if (event == nullptr || event->Type != formats::ViolatePause)
        return;
    // Copied because the next line deletes the event that the pointer refers to.
    const TViolate pause = *event;
    m_study.Results->Violates.DeleteViolate(combined);
    // The sum is formed in 64 bits so that two late samples cannot overflow. A pause from 1000 to
    // 1600 gives a beat at 1300 with offsets -300 and 300.
    const auto middle = static_cast<std::int32_t>((std::int64_t { pause.Start } + pause.End) / 2);
    TComplex record {};
    record.Class = 'A';
    record.Position = middle;
    // The offsets are 16-bit: a pause longer than they reach gives an artefact as wide as they allow.
    record.QrsOnset = offset16(std::int64_t { pause.Start } - middle);
    record.TEnd = offset16(std::int64_t { pause.End } - middle);
    m_study.Results->InsertComplex(record);
    finish(true);
}

// Gives each beat the letter and an event of its own. Without intervals only the beat under the
// pointer is treated.
void TEcgEditModel::extrasystole(std::int16_t type, char letter)
{
    TSelector& selection = *m_study.Selection;
    if (selection.GetIntervalCount() == 0) {
        const std::int32_t index = m_study.Results->FindComplexIndex(State.HoverSample);
        if (index < 0)
            return;
        // The retyping is reported before the event is written. The index is used again
        // afterwards, so the handler must leave the numbering of the beats as it is.
        if (retype(index, letter) && ComplexesChanged)
            ComplexesChanged(1);
        setEventOverComplex(type, index);
        return;
    }
    busy([&] {
        // All beats are retyped first and reported once; only then do the events follow, beat by
        // beat.
        if (retypeSelected(letter) && ComplexesChanged)
            ComplexesChanged(1);
        for (const std::int32_t index : selection.Complexes)
            setEventOverComplex(type, index);
        selection.Clear();
    });
}

// Makes one event out of a whole span: the single selected interval, or else the event under the
// pointer, which keeps its bounds and gets the new type. With several intervals it is again the
// pointer that counts.
void TEcgEditModel::pairRun(std::int16_t type, char letter)
{
    TSelector& selection = *m_study.Selection;
    if (selection.GetIntervalCount() == 1) {
        busy([&] {
            if (retypeSelected(letter) && ComplexesChanged)
                ComplexesChanged(1);
            setEventOverSelection(type);
        });
        return;
    }
    const TViolate* found = pointerEvent();
    if (found == nullptr)
        return;
    // Copied because both the handler called below and setEvent may change the event list while
    // the bounds are still needed.
    const TViolate event = *found;
    if (retypeRange(BeatsInsideEvent(event), letter) && ComplexesChanged)
        ComplexesChanged(1);
    setEvent(type, event.Start, event.End);
}

// Lists the beats a pattern is laid over, in order: the selected ones with a single interval,
// otherwise those inside the event under the pointer. The list is empty if there is neither.
std::vector<std::int32_t> TEcgEditModel::patternTargets() const
{
    if (m_study.Selection->GetIntervalCount() == 1)
        return m_study.Selection->Complexes;
    std::vector<std::int32_t> targets;
    if (const TViolate* event = pointerEvent()) {
        const TBeatRange range = BeatsInsideEvent(*event);
        for (std::int32_t index = range.First; range.First >= 0 && index <= range.Last; ++index)
            targets.push_back(index);
    }
    return targets;
}

void TEcgEditModel::pattern(const char* letters, std::int16_t type)
{
    const auto run = [&] {
        const std::vector<std::int32_t> targets = patternTargets();
        const std::size_t length = std::char_traits<char>::length(letters);
        bool changed = false;
        // The letters repeat over the beats: VNN over beats 10 to 14 gives V, N, N, V, N.
        for (std::size_t i = 0; i < targets.size(); ++i)
            changed = retype(targets[i], letters[i % length]) || changed;
        if (changed && ComplexesChanged)
            ComplexesChanged(1);
        // Only the first beat of each repetition gets an event; in the example these are beats 10
        // and 13.
        for (std::size_t i = 0; i < targets.size(); i += length)
            setEventOverComplex(type, targets[i]);
    };
    if (m_study.Selection->GetIntervalCount() != 1) {
        run();
        return;
    }
    busy([&] {
        // The selection is cleared afterwards, because the targets are read from it.
        run();
        m_study.Selection->Clear();
    });
}

void TEcgEditModel::pause()
{
    TSelector& selection = *m_study.Selection;
    TRecognize& results = *m_study.Results;
    // There are three cases: one interval becomes one pause, no interval uses the beat or event
    // under the pointer, and several intervals give each selected beat a pause of its own. In each
    // the beats are deleted first and the pause is written after the notification.
    const std::int32_t intervals = selection.GetIntervalCount();
    if (intervals == 1) {
        busy([&] {
            // The bounds are copied because the selection is cleared before the pause is set.
            const TSelInterval span = *selection.GetInterval(0);
            const std::vector<std::int32_t> selected = selection.Complexes;
            // From last to first, so that the remaining indexes stay right.
            for (auto at = selected.rbegin(); at != selected.rend(); ++at)
                results.DeleteComplex(*at);
            // The deleted complexes' indexes must not outlive them in the selection.
            selection.Clear();
            if (!selected.empty() && ComplexesChanged)
                ComplexesChanged(1);
            setEvent(formats::ViolatePause, span.Lower(), span.Upper());
        });
        return;
    }
    if (intervals == 0) {
        // A beat under the pointer comes before an event there, so inside a longer event only that
        // beat turns into a pause.
        const std::int32_t index = results.FindComplexIndex(State.HoverSample);
        if (index >= 0) {
            const TComplex& complex = *results.Complexes[index];
            // The bounds must be read before the deletion, since the reference points to the beat
            // in the list.
            const std::int32_t start = formats::ComplexStart(complex);
            const std::int32_t end = formats::ComplexEnd(complex);
            results.DeleteComplex(index);
            if (ComplexesChanged)
                ComplexesChanged(1);
            setEvent(formats::ViolatePause, start, end);
            return;
        }
        const TViolate* found = pointerEvent();
        if (found == nullptr)
            return;
        const TViolate event = *found;
        const TBeatRange range = BeatsInsideEvent(event);
        // Counts down for the same reason as above; the test of First skips an event without
        // beats, which is then just replaced by a pause with the same bounds.
        for (std::int32_t at = range.Last; range.First >= 0 && at >= range.First; --at)
            results.DeleteComplex(at);
        if (range.First >= 0 && ComplexesChanged)
            ComplexesChanged(1);
        setEvent(formats::ViolatePause, event.Start, event.End);
        return;
    }
    busy([&] {
        std::vector<TViolate> pauses;
        const std::vector<std::int32_t> selected = selection.Complexes;
        for (auto at = selected.rbegin(); at != selected.rend(); ++at) {
            const TComplex* complex = results.Complexes.At(*at);
            if (complex == nullptr)
                continue;
            // The extent is noted before its beat is deleted; afterwards it could no longer be
            // found.
            pauses.push_back({ formats::ComplexStart(*complex), formats::ComplexEnd(*complex), formats::ViolatePause });
            results.DeleteComplex(*at);
        }
        selection.Clear();
        if (ComplexesChanged)
            ComplexesChanged(1);
        // All ranges are cleared before the first pause is set. In a single loop, clearing the
        // range of one beat could take away the pause just set for its neighbour.
        for (const TViolate& event : pauses)
            results.Violates.DeleteViolatesInRange(event);
        for (const TViolate& event : pauses)
            results.Violates.SetViolate(event);
    });
}

// Changes events only and leaves the beats as they are, so no intermediate notification is needed.
void TEcgEditModel::cardia(std::int16_t type)
{
    TSelector& selection = *m_study.Selection;
    if (selection.GetIntervalCount() == 1) {
        busy([&] { setEventOverSelection(type); });
        return;
    }
    std::int32_t combined = -1;
    const TViolate* found = pointerEvent(&combined);
    if (found == nullptr)
        return;
    const TViolate event = *found;
    // The event under the pointer is removed by its own index, and setEvent then clears what else
    // lies in its range. The copy above keeps the bounds.
    m_study.Results->Violates.DeleteViolate(combined);
    setEvent(type, event.Start, event.End);
}

void TEcgEditModel::undefine()
{
    TSelector& selection = *m_study.Selection;
    // One interval or the event under the pointer gives a single event of this type; several
    // intervals give one for each selected beat.
    if (selection.GetIntervalCount() <= 1) {
        cardia(formats::ViolateUserEvent);
        return;
    }
    busy([&] {
        for (const std::int32_t index : selection.Complexes)
            if (const TComplex* complex = m_study.Results->Complexes.At(index))
                setEvent(formats::ViolateUserEvent, formats::ComplexStart(*complex), formats::ComplexEnd(*complex));
        selection.Clear();
    });
}

// Deletes the event under the pointer or, with a selection, all events it touches. Ventricular
// beats under certain types are first turned into undefined ones, and the result decides how
// finish reports.
void TEcgEditModel::deleteEvents()
{
    TSelector& selection = *m_study.Selection;
    TViolateLists& events = m_study.Results->Violates;
    bool changed = false;
    const auto giveBackVentricular = [this](const TViolate& event) {
        if (!retypesOnDelete(event.Type))
            return false;
        // Uses the wider search, so beats that merely reach into the event are included, but only
        // those of class V are changed.
        const TBeatRange range = BeatsTouching(event.Start, event.End);
        bool retyped = false;
        for (std::int32_t index = range.First; range.First >= 0 && index <= range.Last; ++index)
            if (m_study.Results->Complexes[index]->Class == 'V')
                retyped = retype(index, 'U') || retyped;
        return retyped;
    };
    if (selection.GetIntervalCount() == 0) {
        std::int32_t combined = -1;
        const TViolate* found = pointerEvent(&combined);
        if (found == nullptr) {
            finish(false);
            return;
        }
        if (giveBackVentricular(*found)) {
            changed = true;
            if (ComplexesChanged)
                ComplexesChanged(1);
            // The handler may have rebuilt the events, so the index is looked up again. It can now
            // be -1, in which case there is nothing left to delete.
            pointerEvent(&combined);
        }
        if (combined >= 0) {
            events.DeleteViolate(combined);
            changed = true;
        }
        finish(changed);
        return;
    }
    // Only three samples of an event are tested. For an event from 100 to 500, a selection of 280
    // to 320 touches it through the middle at 300, while 150 to 200 does not.
    const auto touched = [&selection](const TViolate& event) {
        const auto middle = static_cast<std::int32_t>((std::int64_t { event.Start } + event.End) / 2);
        return selection.Contains(event.Start) || selection.Contains(event.End) || selection.Contains(middle);
    };
    busy([&] {
        bool retyped = false;
        // The first pass only retypes beats and leaves the events in place, so the index keeps its
        // meaning. The event is copied before the beats under it change.
        for (std::int32_t at = 0; at < events.CombinedCount(); ++at) {
            const TViolate event = *events.ViolateAt(at);
            if (touched(event))
                retyped = giveBackVentricular(event) || retyped;
        }
        if (retyped && ComplexesChanged)
            ComplexesChanged(1);
        changed = retyped;
        // A second pass tests the events afresh, since the notification before it may have changed
        // the list.
        events.DeleteViolatesIf([&](const TViolate& event) {
            if (!touched(event))
                return false;
            changed = true;
            return true;
        });
        // Cleared only after both passes, because each asks the selection which events it touches.
        selection.Clear();
    });
    finish(changed);
}

// --- Selection commands ---

void TEcgEditModel::StartSelection()
{
    if (State.PopupSample < 0)
        return;
    const TSelector& selection = *m_study.Selection;
    // Computed in 64 bits and limited to 0 or more, so an empty signal gives 0 instead of -1. With
    // 1000 samples and a popup at 400 the selection runs from 400 to 999; with an interval ending
    // at 600 it runs from 400 to 600.
    const std::int64_t last = m_study.Results->SignalLength() - 1;
    const std::int32_t end = selection.GetIntervalCount() == 1
        ? selection.GetEnd()
        : static_cast<std::int32_t>(std::clamp<std::int64_t>(last, 0, INT32_MAX));
    selectRange(State.PopupSample, end);
}

void TEcgEditModel::EndSelection()
{
    if (State.PopupSample < 0)
        return;
    const TSelector& selection = *m_study.Selection;
    // The mirror of StartSelection: the start of a single interval is kept, otherwise the
    // selection begins at sample 0.
    selectRange(selection.GetIntervalCount() == 1 ? selection.GetStart() : 0, State.PopupSample);
}

// Works as a switch: a selected beat leaves the selection and an unselected one joins it. The
// highlighted position comes before the popup's.
void TEcgEditModel::SelectComplex()
{
    const std::int32_t target = State.Highlighted ? State.HoverSample : State.PopupSample;
    const TComplex* complex = target >= 0 ? m_study.Results->FindComplex(target) : nullptr;
    if (complex == nullptr)
        return;
    TSelector& selection = *m_study.Selection;
    if (selection.Contains(complex->Position)) {
        // The current index is not adjusted here; UpdateCorrectPanel brings it back into range at
        // its next run.
        selection.RemoveAt(complex->Position);
    } else {
        // Stays -1 unless the beat is found in the selection below, so the index cannot go on
        // naming another beat.
        m_currentIndex = -1;
        selection.AddComplex(complex);
        const std::int32_t index = m_study.Results->Complexes.IndexOf(complex);
        const auto at = std::find(selection.Complexes.begin(), selection.Complexes.end(), index);
        if (at != selection.Complexes.end())
            m_currentIndex = static_cast<int>(at - selection.Complexes.begin());
    }
    if (Repaint)
        Repaint();
}

void TEcgEditModel::ClearSelection()
{
    m_study.Selection->Clear();
    if (Repaint)
        Repaint();
}

// The result says only whether there was a comparison window to run, not how it ended.
bool TEcgEditModel::CompareSelection()
{
    if (Compare == nullptr)
        return false;
    Compare->Execute();
    return true;
}

// --- Navigation ---

std::int32_t TEcgEditModel::complexIndexForNavigation() const
{
    // The first selected beat comes before the one under the pointer. The index is checked against
    // the beat list before anyone uses it, and -1 means there is no beat to go to.
    const TSelector& selection = *m_study.Selection;
    const std::int32_t index = !selection.Complexes.empty() ? selection.Complexes.front()
                                                            : m_study.Results->FindComplexIndex(State.HoverSample);
    return m_study.Results->Complexes.At(index) != nullptr ? index : -1;
}

void TEcgEditModel::FindInComplexes()
{
    const std::int32_t index = complexIndexForNavigation();
    if (index >= 0 && ShowComplexClass)
        ShowComplexClass(index);
}

void TEcgEditModel::SetEtalon()
{
    const std::int32_t index = complexIndexForNavigation();
    if (index < 0)
        return;
    // ST quanta group the beats by eight.
    const TComplexList& beats = m_study.Results->Complexes;
    // The integer division finds the start of the group: beat 21 belongs to 16 to 23. If the list
    // has only 20 beats, beat 17 gives 16 to 19.
    const std::int32_t first = index / 8 * 8;
    const std::int32_t last = std::min(first + 7, beats.Count() - 1);
    const std::int32_t position = beats[first]->Position;
    m_study.Selection->Clear();
    m_study.Selection->SelectInterval(formats::ComplexStart(*beats[first]), formats::ComplexEnd(*beats[last]));
    if (Repaint)
        Repaint();
    // Lets the repaint of the new selection through before the callback below starts its work.
    if (PumpEvents)
        PumpEvents();
    if (SetStEtalon)
        SetStEtalon(position);
}

// --- Keys ---

void TEcgEditModel::QuickMenuType(int tag, char letter)
{
    // The tags are those set by QuickMenuRules; any other value does nothing.
    if (tag == 1)
        RetypeHeaderComplex(letter);
    else if (tag == 2)
        InsertComplex(letter);
    else if (tag == 3)
        RetypeComplexes(letter);
}

// Tag 2 is absent because an insertion has no beat to delete.
void TEcgEditModel::QuickMenuDelete(int tag)
{
    if (tag == 1)
        DeleteHeaderComplex();
    else if (tag == 3)
        DeleteComplexes();
}

bool TEcgEditModel::HotKey(int key, bool overHeader, bool overStrip)
{
    const char letter = letterOfKey(key);
    // False tells the caller that the key was not used, either because hot keys are switched off
    // or because it is neither a class letter nor Delete.
    if (!m_settings.EcgHotKeys || (letter == 0 && key != Qt::Key_Delete))
        return false;
    if (overHeader && State.HeaderFocused) {
        if (letter == 0)
            DeleteHeaderComplex();
        else
            RetypeHeaderComplex(letter);
    } else if (overStrip) {
        if (letter == 0) {
            // DeleteComplexes does not ask whether the beat is highlighted or the selection in
            // view, so that is tested here.
            if (canRetype())
                DeleteComplexes();
        } else if (canInsert()) {
            InsertComplex(letter);
        } else if (canRetype()) {
            RetypeComplexes(letter);
        }
    }
    // A known key counts as used even when nothing under the pointer could be edited.
    return true;
}
