#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TSettingsStore;
struct TAppSettings;

// The rules of the ECG scale dialog, without widgets: an amplitude (mm/mV) or a speed (tenths of
// mm/s) outside the offered ones, and the user values kept in the settings' value lists (a user
// value is held negated; built-in values are positive).
class TUserScaleModel
{
public:
    bool AmplitudeMode = true;
    int32_t Value = 0; // mm/mV, or tenths of mm/s; returned on Ok

    // The working copy of the mode's value list.
    std::vector<int> Working;

    // "Амплитуда (мм/мВ)" or "Скорость (мм/сек)".
    std::string KindText() const;
    // The edit's and the slider's maximum: 50 mm/mV or 100 mm/s.
    int Maximum() const { return AmplitudeMode ? 50 : 100; }
    // The slider's position when the dialog shows: the value, in mm/s in speed mode.
    int SliderPosition() const { return AmplitudeMode ? Value : Value / 10; }
    // The list line of a user value's magnitude: "%d мм/мВ", or "%g мм/сек" of v x 0.1 with the
    // decimal comma (375 gives "37,5 мм/сек").
    static std::string LineText(bool amplitudeMode, int magnitude);

    // FormShow: the working copy of the mode's list.
    void Show(const TAppSettings& settings);
    // The list box: one line per user value of the working list, in its order.
    struct TLine
    {
        int Entry; // the list entry (negative)
        std::string Text;
    };
    std::vector<TLine> Lines() const;
    // DelButtonClick: removes the user value of a line (by its position among Lines()).
    void DeleteLine(int line);

    // ButtonOkClick with the edit's value: Value becomes trunc(edit) (amplitudes) or
    // trunc(edit x 10) (speeds); the mode's list becomes the working copy; with `save` the value
    // is added as a user value unless it or its negative is listed; the list is sorted by
    // magnitude and its user values stored ("Amplitude0"... or "Speed0"...). True when they
    // reached the settings file.
    bool Ok(double editValue, bool save, TAppSettings& settings, TSettingsStore& store);

private:
    std::vector<int>& modeList(TAppSettings& settings) const;
};
