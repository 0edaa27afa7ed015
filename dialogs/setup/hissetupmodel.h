#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "foundation/appsettings.h"
#include "study/his/gdtexchange.h"

class TSettingsStore;

// What the hospital exchange dialog edits: the GDT settings, the HL7 server parameters and the
// shared export folder, as the dialog holds them while the user edits. Qt-free.
struct THisSetupValues
{
    TGdtSettings Gdt; // as typed; cut to the fields' sizes when stored
    std::array<std::string, 4> Address; // the four octet edits as typed
    THL7Param Hl7; // ports and flags; the address comes from `Address` when stored
    std::string SharePath;
};

// The values of the program's settings.
THisSetupValues LoadHisSetupValues(const TGdtSettings& gdt, const TAppSettings& settings);

// What the octet edit `index` shows: the first octet unless it is 0; the others when the first
// octet or their own is not 0.
std::string OctetText(const std::array<std::uint8_t, 4>& address, int index);
// An octet edit left by the user: its number (0 when it is none) clamped to 0..255.
std::string ClampOctetText(std::string_view typed);
// The octet an edit holds, with the same rule.
std::uint8_t OctetValue(std::string_view typed);
// The octet edits take only digits and Backspace.
bool IsOctetKey(char32_t key);

// The page whose folder refuses the confirmation: the GDT folder first, then the share folder;
// an empty folder is not checked. `ensureFolder` asks the user to create a missing one.
enum class THisSetupPage
{
    None,
    Gdt,
    Share,
};
THisSetupPage CheckHisFolders(
    const THisSetupValues& values, const std::function<bool(const std::string& folder)>& ensureFolder);

// Takes the values into the program's settings (the GDT texts cut to their fields, the address
// from the octet edits, the share folder with a trailing "/") and writes the five GDT values,
// "HL7Param" (10 bytes) and "SharePath" to section "Preference". True when the section was
// written; the settings change either way.
bool StoreHisSetupValues(
    const THisSetupValues& values, TGdtSettings& gdt, TAppSettings& settings, TSettingsStore& store);
