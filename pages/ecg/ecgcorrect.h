#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include <QString>

#include "formats/complex.h"

class IDialogHost;
class ICompViewWindow;
class TResearch;

namespace render {
class TSmallView;
} // namespace render

// What the correction panel shows after an update.
struct TCorrectPanelState
{
    QString Label = QStringLiteral("0/0"); // the painter's corner label 0
    bool ButtonsEnabled = false; // the class buttons and "Удалить комплексы"
    int ClassButton = -1; // the button put down (kEcgClassLetters order), -1 none
    bool UpDownEnabled = false;
};

// The items of the correction menu as the page state makes them.
struct TCorrectMenuState
{
    bool ShowAll = false;
    bool Sims = false;
    bool ClearSel = false;
    bool ClearAll = false;
};

// The correction panel of the ECG page: one selected complex at a time in a small strip with
// four draggable markers (0 QRS onset, that is the start of the extent; 1 R peak; 2 J point, 8
// samples after the QRS end; 3 T end), stepping through the selection, retyping and deleting the
// selected complexes, and a marker drag of the shown complex applied to every selected complex.
//
// Contract:
// - The study and CurrentIndex belong to the page; View is the page's correction painter (null:
//   the panel shows nothing) and PaintWidth the paint box's width. Marker x values are the
//   painter's; the paint box draws them 2 pixels further right, inside its border.
// - A drag stays within its bounds: the neighbouring complexes' extents (one pixel off), R - 60
//   and R + 160 pixels at the ends of the beat list, 4 and PaintWidth - 9, and each marker between
//   its neighbours. The release applies the shown complex's offsets and its shift to every
//   selected complex (last to first, through the journalled ReplaceComplex), rebuilds the
//   selection's intervals and fires ComplexesChanged(0), also when nothing was applied.
// - Every index taken from the selection is checked against the beat list.
// User-interface thread only.
class TEcgCorrectModel
{
public:
    TEcgCorrectModel(TResearch& study, IDialogHost& dialogs, int& currentIndex);

    render::TSmallView* View = nullptr;
    int PaintWidth = 0;
    ICompViewWindow* CompView = nullptr; // null: "Показать все выделенные..." does nothing
    std::int32_t Position = 0; // the page's position, for the review window

    std::array<int, 4> MarkerX {};
    int DragMarker = -1;
    bool MarkerDragging = false;
    std::int32_t DragIndex = -1;
    std::int32_t DragOrigin = 0;
    TComplex DragCopy;
    int GrabOffset = 0; // marker x minus the pointer's x at the press

    std::function<void(int quiet)> ComplexesChanged;
    std::function<void()> Repaint; // the page's Repaint (which updates the panel)
    std::function<void(std::int32_t sample)> MoveTo;
    std::function<void(const std::function<void()>& work)> RunBusy;

    // The samples of the four markers of a complex.
    static std::array<std::int32_t, 4> MarkerSamples(const TComplex& complex);
    // The hint of a marker ("Начало QRS|" ...), empty for none.
    static QString MarkerHint(int marker);

    // Puts the shown complex into the painter and computes the markers.
    TCorrectPanelState UpdateCorrectPanel();
    // The beat index of the shown complex, -1 none.
    std::int32_t ShownIndex() const;

    // The pointer over the paint box (its own x): arms a marker or drags it. True when the picture
    // changed.
    bool MouseMove(int x);
    void MouseDown(int x);
    void MouseUp();
    // The up-down's arrows: +1 the next selected complex, -1 the previous.
    void Step(int direction);
    // The class buttons: retypes every selected complex of another class; the selection stays.
    void Retype(char letter);
    // "Удалить комплексы": asks unless exactly one complex is selected.
    void Delete();
    // "Показать все выделенные..." and a double click.
    void ShowAll();
    TCorrectMenuState MenuRules() const;
    // "Снять выделение": the shown complex leaves the selection (complex mode only).
    void ClearShown();

private:
    std::array<int, 2> bounds(int marker) const;
    void busy(const std::function<void()>& work);
    void resetDrag();

    TResearch& m_study;
    IDialogHost& m_dialogs;
    int& m_currentIndex;
};
