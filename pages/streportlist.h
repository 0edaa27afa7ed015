#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pages/varreportdialogs.h"
#include "render/graph/quantcorrelation.h"

class TResearch;
struct TQtDiagram;
struct TQuantPair;

// The report lists of the ST and QT pages, without widgets: the quantum pairs (ST) or quanta (QT)
// picked on the quantum tab and the correlation diagrams picked on the correlation tab. The study's
// report item lists own the items and store them; a list here is only their lines in the report's
// order, so a line index is an item index. Every operation that answers true changed the study, and
// the page fires its modification closure. The note dialog and the question go through the
// IVarReportDialogs the page hands in.

inline constexpr const char* NoQuantHereText
    = "В этом месте исследования нет кванта. Выберите квант на странице и добавьте его в отчет";
inline constexpr const char* NoQuantHereCaption = "Добавление в отчет";
inline constexpr const char* DeleteAllQuestion = "Удалить все элементы из отчета?";
inline constexpr const char* DeleteAllCaption = "Удаление";

// What the lines of the two lists share: the texts, the selection and the hint of a line too wide.
class TReportLines
{
public:
    std::vector<std::string> Lines;
    int Selected = -1; // line index, -1 none

    bool HasSelection() const { return Selected >= 0 && Selected < static_cast<int>(Lines.size()); }
    // The hint of a line `textWidth` wide in a list `clientWidth` wide: the whole text as the short
    // hint, followed by "|" (a tool tip without a status line), when it does not fit; empty when it
    // fits or there is no such line.
    std::string LineHint(int line, int textWidth, int clientWidth) const;

protected:
    // Asks before emptying a list of more than one line.
    static bool ConfirmDeleteAll(IVarReportDialogs& dialogs, std::size_t lines);
};

class TQuantReportList : public TReportLines
{
public:
    enum class TKind
    {
        Pairs, // ST: etalon + quantum, TReportItems::Quant
        Quanta, // QT: one quantum, TReportItems::QtQuant
    };

    TQuantReportList(TResearch& study, TKind kind);

    // The lines from the report's items; nothing selected.
    void Refill();
    // Whether a quantum lies at `position`: only then can its item be added.
    bool HasQuantAt(std::int32_t position) const;
    // Adds the item of the quantum at `position` (its first beat's sample), on the ST page paired
    // with the study's etalon as it is now. An equal item (ST: same quantum and etalon; QT: same
    // quantum) is selected and its note and mode shown; on Ok it is replaced. The new item's line
    // is selected. False when the dialog was cancelled, and without asking where no quantum lies
    // (an item without its quantum would print "Нет кванта" and no values).
    bool AddOrEdit(IVarReportDialogs& dialogs, std::int32_t position);
    bool DeleteSelected();
    // Empties the report's list, asking first unless it holds exactly one line.
    bool DeleteAll(IVarReportDialogs& dialogs);
    // Where a click on the selected line moves: the middle of its quantum's eight beats; none
    // without a selection, without the quantum or without its eighth beat.
    std::optional<std::int32_t> SelectedQuantCentre() const;

    // A line's text ("Нулевой + 09:30:00 note" on the ST page, "09:30:00 note" on the QT page).
    std::string LineText(const TQuantPair& item) const;

private:
    const std::vector<TQuantPair>& items() const;

    TResearch& m_study;
    TKind m_kind;
};

class TCorrDiagramList : public TReportLines
{
public:
    TCorrDiagramList(TResearch& study, TCorrPage page);

    // "ЧСС + Смещ ST отв 1 note" for every diagram, in the order they were added; nothing selected.
    void Refill();
    // Adds the diagram of codes x and y (nothing for -1): the dialog shows the axes' texts `xText`
    // and `yText` and the note of a diagram with the same axes, which it replaces at the end of the
    // list. The new line is selected. False when nothing changed.
    bool AddOrEdit(IVarReportDialogs& dialogs, int x, int y, const std::string& xText, const std::string& yText);
    bool DeleteSelected();
    bool DeleteAll(IVarReportDialogs& dialogs);
    // The diagram of the selected line; null without one.
    const TQtDiagram* SelectedDiagram() const;

    // The short name of a code ("" outside the page's catalogue).
    static std::string ShortName(TCorrPage page, int code);

private:
    const std::vector<TQtDiagram>& items() const;

    TResearch& m_study;
    TCorrPage m_page;
};
