#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "outside/intervo/intervo.h"
#include "widgets/pagepieces/quantstepping.h"

class TColorTable;
class TQuantView;
class TResearch;
struct TProfileV27;

// The quantum tab "Визуализация квантов QT" of the QT page without widgets: what the quantum view
// and QuantGrid show for the QT quantum at a position (the picture from the QT library with its
// five marks, the 3-D neighbours, the interval durations), the player's steps, the picture's hint,
// the selection of the quantum on the ECG and the choice of the leads the QT analysis takes.
//
// The QT library is the study's table (TRecognize::QtLibrary); without it, or without FillImage,
// pictures stay empty. The study, the profile and the colour table belong to the caller and
// outlive this object. User-interface thread only.
class TQtQuanta
{
public:
    TQtQuanta(TResearch& study, const TProfileV27& profile, const TColorTable& colors);

    // QuantGrid's value rows under its heading: "Позиция" to "     Интервал RTmc".
    static constexpr int RowCount = 17;

    // N, the quanta the 3-D view shows on each side: the profile's QT depth (the built-in
    // profile's when it lies outside 1..64, as the QT analysis takes it).
    int BrowseDepth() const;
    bool HasEcg() const;

    // Fills the view (picture, colour, position, 3-D images and, with `showMarks` and a picture,
    // the marks Q, R, J, Tm and T) and Values for the quantum at `position`. Without a quantum
    // there the values are empty, the view shows no picture and the library is not asked.
    void Update(TQuantView& view, std::int32_t position, bool showMarks);
    std::vector<std::string> Values; // from "Позиция" down; "" on the two group rows
    TQtQuantPicture QuantPicture {};

    // Where a step of the player goes (QuantMoveFrom over the QT quanta).
    TQuantMove StepFrom(std::int32_t position, int direction) const;
    // Selects the QT quantum at the position on the ECG, the selection cleared first (its span, or
    // with `averagedOnly` its averaged beats); false, with the selection untouched, when no
    // quantum lies there.
    bool SelectQuant(std::int32_t position, bool averagedOnly) const;
    // The picture's hint at a point: the nearest lead with its distance from the baseline, over
    // the whole width, and the measuring tool's key; empty without ECG leads.
    std::string PictureHint(const TQuantView& view, int x, int y) const;

    // The leads of the QT analysis (TRecognize::QtLeads).
    std::array<bool, 3> Leads() const;
    // Takes a new choice of leads: when all three are off, lead `clicked` (0-2) is on again (one
    // lead always stays); each state that differs from the study's flag is stored and marks the QT
    // analysis stale. True when a flag changed.
    bool StoreLeads(std::array<bool, 3>& states, int clicked);

private:
    TResearch& m_study;
    const TProfileV27& m_profile;
    const TColorTable& m_colors;
};
