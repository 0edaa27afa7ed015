#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "reports/engine/reportforms.h"
#include "reports/engine/reportoptions.h"

class TSettingsStore;

// An item of the report structure's tree.
struct TRepCastItem
{
    const char* Text;
    int Parent; // -1 at the top level
    bool Radio;
    bool TReportOptions::*Option; // null for a group and the radio items
    const char* ValueName; // of the option in section "Report"
    const TReportFormDesc* Form; // the form of a form's item and of its radio items
};

namespace repcast {

// The tree of ReportForms into `items` (null: only counted): each form an item in report order,
// under an item of its group put before the group's first form; a form's choice values as radio
// items under the form's item. Answers the number of items.
constexpr int StructureItems(TRepCastItem* items)
{
    int count = 0;
    for (std::size_t row = 0; row < ReportForms.size(); ++row) {
        const TReportFormDesc& form = ReportForms[row];
        int parent = -1;
        if (form.Group != nullptr) {
            bool first = true;
            for (std::size_t earlier = 0; earlier < row; ++earlier)
                if (ReportForms[earlier].Group != nullptr
                    && std::string_view(ReportForms[earlier].Group) == std::string_view(form.Group))
                    first = false;
            for (int i = 0; items != nullptr && !first && i < count; ++i)
                if (items[i].Option == nullptr && !items[i].Radio
                    && std::string_view(items[i].Text) == std::string_view(form.Group))
                    parent = i;
            if (first) {
                if (items != nullptr)
                    items[count] = { form.Group, -1, false, nullptr, nullptr, nullptr };
                parent = count++;
            }
        }
        const int item = count++;
        if (items != nullptr)
            items[item] = { form.Title, parent, false, form.Page, form.ValueName, &form };
        for (const char* text : form.Choice.Texts) {
            if (items != nullptr)
                items[count] = { text, item, true, nullptr, nullptr, &form };
            ++count;
        }
    }
    return count;
}

template <std::size_t Count> constexpr std::array<TRepCastItem, Count> StructureItems()
{
    std::array<TRepCastItem, Count> items {};
    StructureItems(items.data());
    return items;
}

// The item of the form whose choice sets `value`; -1 when none does.
template <std::size_t Count>
constexpr int ChoiceItem(const std::array<TRepCastItem, Count>& items, int TReportOptions::*value)
{
    for (std::size_t i = 0; i < Count; ++i)
        if (items[i].Option != nullptr && items[i].Form->Choice.Value == value)
            return static_cast<int>(i);
    return -1;
}

} // namespace repcast

// The state and rules of the report structure dialog, without widgets: the institution name, the
// colour and signature boxes, and the image of each item of the report-page tree, which follows
// the report forms (repcast::StructureItems). The window (TRepCastWnd) mirrors this state and
// forwards the user's clicks.
//
// Tree images: 0 unchecked, 1 checked, 2 partly checked (a parent some of whose children are
// checked), 4 unselected and 5 selected radio item. Of today's 27 items the three QT trend kinds
// are the radio items 20-22 under the QT trend page, item 19; the others are check items. An
// item counts as checked at 1, 2 or 5.
class TRepCastModel
{
public:
    using TItem = TRepCastItem;
    static constexpr int ItemCount = repcast::StructureItems(nullptr);
    static constexpr std::array<TItem, ItemCount> Items = repcast::StructureItems<ItemCount>();
    static constexpr int QtTrendItem = repcast::ChoiceItem(Items, &TReportOptions::QtTrendKind);
    static constexpr int FirstQtKindItem = QtTrendItem + 1; // QtTrendKind 0, 1, 2 = items from here
    static constexpr int QtKindCount = static_cast<int>(reportforms::QtTrendKind.Texts.size());
    static constexpr int SignCount = 3; // doctor, diagnostician, assistant
    static const std::array<const char*, SignCount> SignTexts;

    std::string Hospital;
    bool ColorReport = true;
    std::array<bool, SignCount> Signs {};
    std::array<int, ItemCount> Images {};

    // FormCreate: the controls take the options; every item is set checked first, then each item
    // from its option, and the radio item of each choice's value (QtTrendKind) is selected.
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

    // ButtonOkClick: copies the controls into `options` (a choice unchanged when none of its
    // radio items is selected), then writes them into section "Report" (SaveReportOptions). False
    // when the values could not be saved; the options in memory are changed all the same.
    bool Ok(TReportOptions& options, TSettingsStore& store) const;

private:
    // The index of the selected radio item under `item`, counted from its first; -1 for none.
    int selectedChoice(int item) const;
};
