#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TAppSettings;

// The amplitude and speed choices of the ECG page's two combo boxes.
//
// The lists are the program's scale lists (TAppSettings::Amplitudes in mm/mV and ::Speeds in
// tenths of mm/s): sorted by magnitude, a user's value held negated. The combo shows one item per
// entry (its magnitude as the item's data) and then "Другая...", whose data is 0 and which opens
// the scale dialog.

// The combo items of a list: the program's text of each entry (ScaleValueText, "%d мм/мВ" or
// "%g мм/сек" with the decimal comma), then "Другая...".
struct TScaleItem
{
    std::string Text;
    int Data = 0;
};
std::vector<TScaleItem> ScaleItems(const std::vector<int>& list, bool amplitude);

// The magnitude of the entry before `value` (found with either sign) in the sorted list; half the
// value (truncated) when it is the first entry or not listed.
int LowerScale(const std::vector<int>& list, int value);

// The scale dialog as the page needs it: shows the amplitude (mm/mV) or speed (tenths of mm/s)
// `value` modally and answers true on Ok with the value chosen. A value the user keeps, and the
// user values the user deletes, the dialog itself has put into the program's lists (and stored)
// by then, so the page only fills its combo again. Implemented over the scale dialog's window;
// faked in tests.
class IUserScaleDialog
{
public:
    virtual ~IUserScaleDialog() = default;
    virtual bool Execute(bool amplitudeMode, int& value) = 0;
};

// What a scale combo change leads to.
struct TScaleChange
{
    bool Apply = false; // set the painter's scale to Value
    int Value = 0;
    bool Refill = false; // the list changed: the combo is filled again before Select
    int Select = -1; // the item to select silently; -1 leaves the selection
};

// The rules of the two scale combos over the program's lists. Not owning; user-interface thread
// only.
class TEcgScales
{
public:
    explicit TEcgScales(TAppSettings& settings);

    // The dialog the last item opens; null: the item re-selects the current value only.
    IUserScaleDialog* Dialog = nullptr;

    std::vector<int>& List(bool amplitude);
    std::vector<TScaleItem> Items(bool amplitude) { return ScaleItems(List(amplitude), amplitude); }
    // The item of a list value, looked up as it is and then negated (a user value); the last item
    // ("Другая...") when neither is listed.
    int ItemOf(bool amplitude, int value);

    // The combo's item `index` was chosen (byUser: the handler has a sender; without one the last
    // item only re-selects `current`, the painter's scale, and never shows the dialog).
    TScaleChange Chosen(bool amplitude, int index, int current, bool byUser);

private:
    TAppSettings& m_settings;
};
