#pragma once

#include <string>

// The texts of the program's scale lists (TAppSettings::Amplitudes in mm/mV, ::Speeds in tenths
// of mm/s), as every scale combo shows them: "%d мм/мВ" of the magnitude, or "%g мм/сек" of the
// magnitude in mm/s with the decimal comma (125 reads "12,5 мм/сек"). A user's value is held
// negated in the lists; its text is that of the magnitude.
std::string ScaleValueText(int value, bool amplitude);
