#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include <QString>

struct QTQuant;
struct TComplex;
class TCompModel;

namespace render {
class TImposeView;
}

// The "Информация" panel of the complexes page without its widgets: at levels 0 and 1 the
// superimposition of the current group, its menu and the hand-over to the review window and the
// outside viewer; at level 2 the parameters of the current complex.
//
// The superimposition holds pointers into the study's beat list: it is refilled (FillImposition)
// after every change of that list and never read across an edit. User-interface thread only.

inline constexpr int kCompInfoRows = 8;

// "Интервал RR", "Мгновенная ЧСС", "Интервал PQ", "Длительность QRS", "Интервал QT", "Интервал RT",
// "Интервал QTm", "Интервал RTm".
QString CompInfoCaption(int row);

// The values of the parameter rows, 4 ms per sample: RR " мс", 15000 div RR " уд/мин", PQ as the
// distance of the P and QRS-onset offsets when both are non-zero, then QRS, QT, RT, QTm and RTm
// from the QT quantum around the complex (null or without a measurement: "—"). A value of 0 shows
// "—". No complex: every row empty.
std::array<QString, kCompInfoRows> CompInfoTexts(const TComplex* complex, const QTQuant* quant);

// The superimposition of the current item: level 0 every complex of the cluster's families
// (label "Кластер"), level 1 the family's ("Семейство"), the item's representative complex as the
// current one and the class letter; empty without a class, at level 2 or without an item.
void FillImposition(const TCompModel& model, render::TImposeView& view);

// A complex's extent is not empty: its start lies before its end.
bool HasExtent(const TComplex& complex);

// The outside viewer's button: the superimposition holds complexes and its current complex has an
// extent.
bool ZoomEnabled(const render::TImposeView& view);

// The superimposition's pop-up menu as it opens.
struct TImpoMenuState
{
    bool Show = false; // "Показать непохожие..."
    bool Open = false; // "Раскрыть семейство": level 1 only
    bool Cascade = false; // "3D-суперимпозиция"
    bool CascadeChecked = false;
    bool Radio = false; // cascade mode: the lead items choose one lead
    std::array<bool, 3> LeadEnabled {};
    std::array<bool, 3> LeadChecked {};
};

// Lead item k is enabled, with "AllLeads" or in cascade mode, when the signal has more than k
// leads, otherwise when lead k + 1 is analysed; always with a class shown.
TImpoMenuState ImpoMenuState(const render::TImposeView& view, bool classShown, int level, bool allLeads,
    int signalLeads, const std::array<bool, 3>& analysedLeads);

// Lead item k chosen: in cascade mode the lead drawn; otherwise lead k's flag toggled among the
// enabled leads, refused (false, nothing changes) when no lead would be left.
bool ChooseImpoLead(render::TImposeView& view, const TImpoMenuState& state, int lead);

// The review window's caption and the outside viewer's title for a level.
QString DissimilarCaption(int level);
QString ViewerTitle(int level);

// "Раскрыть семейство" of the superimposition (level 1): the family's complexes, each item marked
// exactly when its complex is in the superimposition's list, the first of them current.
void OpenImposed(TCompModel& model, const render::TImposeView& view);
