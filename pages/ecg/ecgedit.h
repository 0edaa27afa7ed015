#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include <QString>

#include "dialogs/studybase/comparewindow.h"
#include "formats/violate.h"

class TResearch;
struct TAppSettings;

// The class letters of every class item of the ECG page's menus, in menu order.
inline constexpr std::array<char, 5> kEcgClassLetters { 'N', 'V', 'P', 'A', 'U' };
// The captions of the class items ("Нормальный" ...), in the order of kEcgClassLetters.
QString EcgClassCaption(int item);
// The item of a class letter, -1 for another letter.
int EcgClassItem(char letter);

// The items of the strip menu's "Нарушение" submenu, in menu order.
enum class TRhythmItem : int
{
    Artefact,
    VpbSys,
    VpbPair,
    VpbRun,
    VpbBig,
    VpbTrig,
    VpbQuad,
    SvpbSys,
    SvpbPair,
    SvpbRun,
    SvpbBig,
    SvpbTrig,
    SvpbQuad,
    Pause,
    Escape,
    Ectopic,
    Parasys,
    Tachy,
    Brady,
    Undefine,
    DelVio,
};
inline constexpr int kRhythmItemCount = 21;
// The item's control name ("EcgMenuVpbSys") and its singular caption.
const char* RhythmItemName(TRhythmItem item);
QString RhythmItemCaption(TRhythmItem item);

// One menu item's state.
struct TMenuItemState
{
    bool Enabled = true;
    bool Visible = true;
    bool Checked = false;
    QString Caption; // empty: the item keeps its own
};

// The strip menu as the page state makes it.
struct TEcgMenuState
{
    TMenuItemState Ins, Type, Del, Violate, StartSel, EndSel, SelComp, ClearSel, CompareSel, SimsView, FindComp,
        NewCluster, Etalon, PrintFrgm, AddRep, Photo;
    std::array<bool, 5> TypeVisible { true, true, true, true, true };
    std::array<TMenuItemState, kRhythmItemCount> Rhythm;
    std::int32_t SelCompTarget = -1; // the sample "Выделить комплекс" acts on, -1 none
};

// The header menu: the class items with images 0-4 (or the grey 5-9, disabled) and the delete.
struct THeaderMenuState
{
    std::array<bool, 5> Visible { true, true, true, true, true };
    bool ClassEnabled = false; // false: grey images, disabled
    bool DelEnabled = false;
    std::int32_t Index = -1; // the complex at the popup point
};

// What the quick menu is opened for: Tag 1 the header's complex, 2 insertion, 3 retyping; 0 none.
struct TQuickMenuState
{
    int Tag = 0;
    QString Title;
    std::array<bool, 5> Visible { true, true, true, true, true };
    bool DelVisible = false;
    QString DelCaption;
};

// What the editing commands of the ECG page look at besides the study: the page's pointer and
// header state as the page last saw them.
struct TEcgEditState
{
    std::int32_t HoverSample = -1; // the sample of the last highlight (kept when it goes)
    bool Highlighted = false;
    bool Candidate = false; // the highlight is a candidate R peak
    bool SelectionInView = false;
    std::int32_t PopupSample = -1; // the strip or header sample at the menu's point; -1 none
    bool HeaderFocused = false;
    std::int32_t HeaderIndex = -1;
    std::int32_t HeaderSample = -1;
};

// The beat and rhythm-event editing of the ECG page, kept apart from its menus and widgets: the
// rules that enable, show, check and caption the items of the strip, header and quick menus,
// and the commands behind them and behind the hot keys.
//
// Contract:
// - The study, the settings ("AutoSelect", "EcgHotKeys") and CurrentIndex belong to the page and
//   outlive the model; the study is read anew at every call. State is refreshed by the page
//   before each menu and command.
// - Every change goes through the study's journalled edits (TRecognize::InsertComplex,
//   ReplaceComplex, DeleteComplex; TViolateLists::SetViolate, DeleteViolate,
//   DeleteViolatesInRange). Setting an event first deletes the events of its list that overlap it.
// - ComplexesChanged(1) fires inside a command where the rhythm analysis must run before it goes
//   on, ComplexesChanged(0) at its end; the rhythm-event commands fire 0 even when they found
//   nothing to do, except the artefact command on anything but a pause and the event deletion
//   that changed nothing. Other commands that change nothing only Repaint. Without
//   ComplexesChanged the model repaints instead.
// - Commands over the selection run under the busy cursor (RunBusy, empty: they run as they are).
// - A command whose complex or event cannot be found returns without change.
// User-interface thread only.
class TEcgEditModel
{
public:
    TEcgEditModel(TResearch& study, const TAppSettings& settings, int& currentIndex);

    TEcgEditState State;
    ICompareWindow* Compare = nullptr; // null: "Сравнить выделение..." stays disabled

    std::function<void(int quiet)> ComplexesChanged;
    std::function<void()> Repaint;
    std::function<void(const std::function<void()>& work)> RunBusy;
    // Asked before deleting the selected complexes unless exactly one is selected ("Удалить все
    // выделенные комплексы?"); true on Yes. The page asks through its dialog host; empty: no
    // question.
    std::function<bool(int selected)> ConfirmDeleteAll;
    std::function<void()> StripEdited; // the strip's highlight is to follow the new state
    std::function<void()> HeaderEdited; // the header's focus is to follow the new state
    std::function<void(int complexIndex)> ShowComplexClass;
    std::function<void(std::int32_t sample)> SetStEtalon;
    std::function<void()> PumpEvents;

    // --- Menu rules ---
    TEcgMenuState EcgMenuRules() const;
    THeaderMenuState HeaderMenuRules() const;
    // Space: the quick menu over the focused header mark or over the strip; Tag 0 when none.
    TQuickMenuState QuickMenuRules(bool overHeader, bool overStrip) const;

    // --- Beat commands ---
    void InsertComplex(char letter);
    void RetypeComplexes(char letter);
    void DeleteComplexes();
    // The header menu's commands on the complex at the popup point.
    void HeaderMenuRetype(char letter);
    void HeaderMenuDelete();
    // The keys' commands on the focused header mark.
    void RetypeHeaderComplex(char letter);
    void DeleteHeaderComplex();

    // --- Rhythm-event commands ---
    void RhythmCommand(TRhythmItem item);

    // --- Selection commands ---
    void StartSelection();
    void EndSelection();
    void SelectComplex();
    void ClearSelection();
    // False when there is no comparison window.
    bool CompareSelection();

    // --- Navigation ---
    void FindInComplexes();
    void SetEtalon();

    // --- Keys ---
    // The quick menu's items by Tag.
    void QuickMenuType(int tag, char letter);
    void QuickMenuDelete(int tag);
    // Delete and the class letters (Qt key codes) with "EcgHotKeys"; true when the key is consumed.
    bool HotKey(int key, bool overHeader, bool overStrip);

    // The first and last complex whose extent touches [from, to]; First -1 when none.
    struct TBeatRange
    {
        std::int32_t First = -1;
        std::int32_t Last = -1;
    };
    TBeatRange BeatsTouching(std::int32_t from, std::int32_t to) const;
    // The complexes inside an event's span: the first found scanning from the start short of the
    // end, the last scanning back from the end short of the start.
    TBeatRange BeatsInsideEvent(const TViolate& event) const;

private:
    const TViolate* pointerEvent(std::int32_t* combined = nullptr) const;
    bool canInsert() const;
    bool canRetype() const;
    bool separateComplexes() const;
    int eventComplexCount(const TViolate* event) const;
    std::int32_t complexIndexForNavigation() const;

    void finish(bool changed);
    void busy(const std::function<void()>& work);
    bool retype(std::int32_t index, char letter);
    bool retypeSelected(char letter);
    bool retypeRange(const TBeatRange& range, char letter);
    void setEvent(std::int16_t type, std::int32_t start, std::int32_t end);
    void setEventOverComplex(std::int16_t type, std::int32_t index);
    // Sets an event of `type` over the selection (its first to its last complex, else its first
    // interval) and clears the selection.
    void setEventOverSelection(std::int16_t type);
    void removeFromSelection(std::int32_t index, std::int32_t sample);
    void selectRange(std::int32_t start, std::int32_t end);
    std::vector<std::int32_t> patternTargets() const;

    void artefact();
    void extrasystole(std::int16_t type, char letter);
    void pairRun(std::int16_t type, char letter);
    void pattern(const char* letters, std::int16_t type);
    void pause();
    void cardia(std::int16_t type);
    void undefine();
    void deleteEvents();

    TResearch& m_study;
    const TAppSettings& m_settings;
    int& m_currentIndex;
};
