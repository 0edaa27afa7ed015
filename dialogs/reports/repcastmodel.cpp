/*
 * Keeps the state of the report structure's tree and boxes between loading the options and writing
 * them back. Load sends page options and choice values through SetItemChecked, which also keeps
 * groups and radio siblings consistent; user toggles take the same route. Ok reads the tree back
 * through ItemChecked and selectedChoice. Both directions rely on a form's radio items directly
 * following the form's own item in Items.
 */
#include "dialogs/reports/repcastmodel.h"

#include "foundation/settings.h"

namespace {

constexpr int kUnchecked = 0;
constexpr int kChecked = 1;
constexpr int kPartly = 2;
constexpr int kRadioOff = 4;
constexpr int kRadioOn = 5;

// Indexed by box number, so the order must match SignTexts and the window's check boxes.
constexpr std::array<bool TReportOptions::*, TRepCastModel::SignCount> kSignOptions {
    &TReportOptions::DoctorSign,
    &TReportOptions::DiagnostSign,
    &TReportOptions::AssistantSign,
};

} // namespace

const std::array<const char*, TRepCastModel::SignCount> TRepCastModel::SignTexts {
    "Лечащий врач",
    "Врач-диагност",
    "Ассистент",
};

void TRepCastModel::Load(const TReportOptions& options)
{
    Hospital = options.Hospital;
    ColorReport = options.ColorReport;
    for (int i = 0; i < SignCount; ++i)
        Signs[static_cast<std::size_t>(i)] = options.*kSignOptions[static_cast<std::size_t>(i)];
    // This pass leaves the last radio item of a choice selected, since each call clears the
    // siblings. That selection survives the next loop only when the option's value is out of
    // range: a QtTrendKind of 7 leaves item 22 selected.
    for (int item = 0; item < ItemCount; ++item)
        SetItemChecked(item, true);
    for (int item = 0; item < ItemCount; ++item) {
        const TItem& it = Items[static_cast<std::size_t>(item)];
        if (it.Option == nullptr)
            continue;
        SetItemChecked(item, options.*it.Option);
        if (const TReportFormChoice& choice = it.Form->Choice; choice.Value != nullptr) {
            // Value 1 under item 19 selects item 19 + 1 + 1 = 21.
            const int value = options.*choice.Value;
            if (value >= 0 && value < static_cast<int>(choice.Texts.size()))
                SetItemChecked(item + 1 + value, true);
        }
    }
}

void TRepCastModel::SetItemChecked(int item, bool on)
{
    if (item < 0 || item >= ItemCount)
        return;
    const TItem& it = Items[static_cast<std::size_t>(item)];
    int& image = Images[static_cast<std::size_t>(item)];
    if (it.Radio) {
        image = on ? kRadioOn : kRadioOff;
        // The siblings are cleared even when `on` is false, so such a call leaves the choice with
        // nothing selected.
        for (int other = 0; other < ItemCount; ++other)
            if (other != item && Items[static_cast<std::size_t>(other)].Radio
                && Items[static_cast<std::size_t>(other)].Parent == it.Parent)
                Images[static_cast<std::size_t>(other)] = kRadioOff;
        return;
    }
    // Stored before the children are counted, because the count includes this item. With children
    // at 1, 0, 1 the parent gets 2.
    image = on ? kChecked : kUnchecked;
    if (it.Parent >= 0) {
        int children = 0;
        int checked = 0;
        for (int child = 0; child < ItemCount; ++child)
            if (Items[static_cast<std::size_t>(child)].Parent == it.Parent) {
                ++children;
                checked += ItemChecked(child) ? 1 : 0;
            }
        Images[static_cast<std::size_t>(it.Parent)] = checked == 0 ? kUnchecked
            : checked == children                                  ? kChecked
                                                                   : kPartly;
    }
    // Radio children are skipped, so a choice keeps its selection while its page is off. One level
    // down is enough: a group's children are pages, and a page has only radio children.
    for (int child = 0; child < ItemCount; ++child)
        if (Items[static_cast<std::size_t>(child)].Parent == item && !Items[static_cast<std::size_t>(child)].Radio)
            Images[static_cast<std::size_t>(child)] = image;
}

bool TRepCastModel::ItemChecked(int item) const
{
    if (item < 0 || item >= ItemCount)
        return false;
    const int image = Images[static_cast<std::size_t>(item)];
    return image == kChecked || image == kPartly || image == kRadioOn;
}

void TRepCastModel::ToggleItem(int item)
{
    if (item < 0 || item >= ItemCount)
        return;
    // A radio item is set on in either case, so toggling the selected one leaves it selected.
    const bool checkedCheckItem = !Items[static_cast<std::size_t>(item)].Radio && ItemChecked(item);
    SetItemChecked(item, !checkedCheckItem);
}

bool TRepCastModel::ClickSign(int box, bool checked)
{
    if (box < 0 || box >= SignCount)
        return false;
    // Stored first so that the loop sees the new state. If only box 0 was checked, clearing it
    // leaves no sign set, so it is restored. Load does not apply this rule: options without
    // signatures load with the boxes clear.
    Signs[static_cast<std::size_t>(box)] = checked;
    for (const bool sign : Signs)
        if (sign)
            return false;
    Signs[static_cast<std::size_t>(box)] = true;
    return true;
}

int TRepCastModel::SelectedQtKind() const
{
    return selectedChoice(QtTrendItem);
}

// `item` must be a form's item, as a group has no Form to read. With image 5 at item 21, item 19
// answers 1; a form without choice texts answers -1.
int TRepCastModel::selectedChoice(int item) const
{
    const TReportFormChoice& choice = Items[static_cast<std::size_t>(item)].Form->Choice;
    for (int value = 0; value < static_cast<int>(choice.Texts.size()); ++value)
        if (Images[static_cast<std::size_t>(item + 1 + value)] == kRadioOn)
            return value;
    return -1;
}

bool TRepCastModel::Ok(TReportOptions& options, TSettingsStore& store) const
{
    options.Hospital = Hospital;
    options.ColorReport = ColorReport;
    for (int i = 0; i < SignCount; ++i)
        options.*kSignOptions[static_cast<std::size_t>(i)] = Signs[static_cast<std::size_t>(i)];
    for (int item = 0; item < ItemCount; ++item) {
        const TItem& it = Items[static_cast<std::size_t>(item)];
        // Skipping groups here also keeps selectedChoice away from their null Form.
        if (it.Option == nullptr)
            continue;
        options.*it.Option = ItemChecked(item);
        if (const int value = selectedChoice(item); value >= 0)
            options.*it.Form->Choice.Value = value;
    }
    return SaveReportOptions(store, options);
}
