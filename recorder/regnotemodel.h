#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include <QString>

#include "formats/plugindata.h"
#include "formats/tdvxdesktopinfo.h"
#include "formats/tdvxdeviceinfo.h"

// What the registration summary of a freshly prepared recorder shows: the confirmation, eight
// rows for the registration journal, and the data handed to the patient-diary library.

inline constexpr int RegNoteRowCount = 8;

struct TRegNoteTexts
{
    QString Info; // the confirmation above the rows
    std::array<QString, RegNoteRowCount> Titles;
    std::array<QString, RegNoteRowCount> Values; // "—" where nothing is known
};

// The row titles with "—" in every value, as the window starts.
TRegNoteTexts EmptyRegNoteTexts();
// Everything the window shows for a recorder and the set-up just written into it.
TRegNoteTexts RegNoteTexts(const TdvxDeviceInfo& device, const TdvxDesktopInfo& setup);

// The kind of study in words ("Регистрация ЭКГ (Груд)", "ЭКГ (Груд),  АД (Осц+Аус)", ...), from the
// study-kind flag word and the set-up's lead count; "Неизвестно" when the word names nothing.
QString RegNoteStudyText(std::uint32_t flags, const TdvxDesktopInfo& setup);
// The additional recordings in words (screening, rheogram, respiration, motion, SpO2); empty
// when there are none.
QString RegNoteAdditionalText(const TdvxDesktopInfo& setup);

// The block the diary library is run with: the patient's full name, the set-up's stamp, the
// study-kind flag word and the diary value 1; everything else zero.
TPluginData RegNoteDiaryData(const TdvxDeviceInfo& device, const TdvxDesktopInfo& setup);

// The diary library as the window calls it; the program's loads DiaryLibraryPath(), tests put a
// fake in its place.
struct TDiaryCalls
{
    std::function<bool(TPluginData& data)> ItemEnabled;
    std::function<void(const THostInterface* host, TPluginData& data)> EntryPoint;
};
// The calls of the library at `fileName` (by default the program's diary library).
TDiaryCalls DiaryLibraryCalls(const std::string& fileName);
TDiaryCalls DiaryLibraryCalls();
