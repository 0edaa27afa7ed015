#pragma once

#include <array>
#include <string>

#include "reports/reportoptions.h"

class TSettingsStore;

// The state and rules of the report structure dialog, without widgets: the institution name, the
// colour and signature boxes, and the image of each of the 27 items of the report-page tree.
// The window (TRepCastWnd) mirrors this state and forwards the user's clicks.
//
// Tree images: 0 unchecked, 1 checked, 2 partly checked (a parent some of whose children are
// checked), 4 unselected and 5 selected radio item. Items 20-22, the three QT trend kinds under
// item 19, are radio items; the others are check items. An item counts as checked at 1, 2 or 5.
class TRepCastModel
{
public:
    static constexpr int ItemCount = 27;
    static constexpr int QtTrendItem = 19;
    static constexpr int FirstQtKindItem = 20; // QtTrendKind 0, 1, 2 = items 20, 21, 22
    static constexpr int QtKindCount = 3;
    static constexpr int SignCount = 3; // doctor, diagnostician, assistant

    struct TItem
    {
        const char* Text;
        int Parent; // -1 at the top level
        bool Radio;
        bool TReportOptions::*Option; // null for a parent only and the radio items
        const char* ValueName; // of the option in section "Report"
    };
    static const std::array<TItem, ItemCount> Items;
    static const std::array<const char*, SignCount> SignTexts;

    std::string Hospital;
    bool ColorReport = true;
    std::array<bool, SignCount> Signs {};
    std::array<int, ItemCount> Images {};

    // FormCreate: the controls take the options; every item is set checked first, then each item
    // from its option, and the radio item of QtTrendKind is selected.
    void Load(const TReportOptions& options);

    // A check item gets image 1 or 0, recomputes its parent (0 when none of the parent's children
    // is checked, 1 when all are, 2 otherwise) and passes its image to its check children; a radio
    // item gets 5 or 4 and clears the other radio items under its parent.
    void SetItemChecked(int item, bool on);
    bool ItemChecked(int item) const;
    // The user's toggle (a press on the item's image or Space): the item is set on unless it is a
    // check item that is already checked, so a partly checked parent goes off with its children.
    void ToggleItem(int item);
    // The user clicked signature box `box`, leaving it `checked`. When that leaves no box checked
    // the box is checked again: true then, and the window checks it back without its handler.
    bool ClickSign(int box, bool checked);

    // The index of the selected QT trend kind; -1 when no radio item is selected.
    int SelectedQtKind() const;

    // ButtonOkClick: copies the controls into `options` (QtTrendKind unchanged when no kind is
    // selected), then writes every value of section "Report" (created when missing) in the order
    // Hospital, ColorReport, DoctorSign, DiagnostSign, AssistantSign, the page switches in tree
    // order with QtTrendKind after QtTrendPage. False when the values could not be saved; the
    // options in memory are changed all the same.
    bool Ok(TReportOptions& options, TSettingsStore& store) const;
    static bool SaveReportOptions(TSettingsStore& store, const TReportOptions& options);
};
