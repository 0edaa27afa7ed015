/*
 * Carries the exchange settings to and from the text form that the dialog edits. Loading turns
 * each address byte into its own text; storing parses those texts back, updates the settings in
 * memory and then writes them in one section. The folder check is a separate step that the caller
 * runs before storing, because storing does not look at the folders.
 */
#include "dialogs/setup/hissetupmodel.h"

#include <algorithm>
#include <charconv>

#include "foundation/fileutils.h"
#include "foundation/settings.h"
#include "foundation/textutils.h"

THisSetupValues LoadHisSetupValues(const TGdtSettings& gdt, const TAppSettings& settings)
{
    THisSetupValues values;
    values.Gdt = gdt;
    values.Hl7 = settings.HL7Param;
    for (int i = 0; i < 4; ++i)
        values.Address[i] = OctetText(settings.HL7Param.ServerAddress, i);
    values.SharePath = settings.SharePath;
    return values;
}

std::string OctetText(const std::array<std::uint8_t, 4>& address, int index)
{
    const std::uint8_t octet = address[index];
    const bool shown = index == 0 ? octet != 0 : address[0] != 0 || octet != 0;
    return shown ? std::to_string(octet) : std::string();
}

std::uint8_t OctetValue(std::string_view typed)
{
    const std::string text = TrimText(typed);
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // A positive number too long for long long still counts as too large and gives 255; a negative
    // one falls through to the next test and gives 0.
    if (error == std::errc::result_out_of_range && !text.empty() && text.front() != '-')
        return 255;
    // Trailing characters make the whole text invalid, so "12a" gives 0 and not 12. An empty text
    // gives 0 as well.
    if (error != std::errc() || end != text.data() + text.size())
        return 0;
    return static_cast<std::uint8_t>(std::clamp<long long>(value, 0, 255));
}

std::string ClampOctetText(std::string_view typed)
{
    return std::to_string(OctetValue(typed));
}

bool IsOctetKey(char32_t key)
{
    return (key >= U'0' && key <= U'9') || key == U'\b';
}

THisSetupPage CheckHisFolders(
    const THisSetupValues& values, const std::function<bool(const std::string& folder)>& ensureFolder)
{
    if (!values.Gdt.Path.empty() && !ensureFolder(values.Gdt.Path))
        return THisSetupPage::Gdt;
    if (!values.SharePath.empty() && !ensureFolder(values.SharePath))
        return THisSetupPage::Share;
    return THisSetupPage::None;
}

bool StoreHisSetupValues(
    const THisSetupValues& values, TGdtSettings& gdt, TAppSettings& settings, TSettingsStore& store)
{
    gdt = values.Gdt;
    GdtClampSettings(gdt);
    THL7Param hl7 = values.Hl7;
    for (int i = 0; i < 4; ++i)
        hl7.ServerAddress[i] = OctetValue(values.Address[i]);
    settings.HL7Param = hl7;
    settings.SharePath = WithTrailingDelimiter(values.SharePath);
    const auto block = EncodeHL7Param(hl7);
    return store.storeInSection("Preference", [&] {
        // Each write stands before its `&&`, so a failed one does not keep the later values from
        // being written; the result is true only if all succeed.
        bool written = GdtSaveSettings(store, gdt);
        written = store.writeBinary("HL7Param", block.data(), block.size()) && written;
        return store.writeString("SharePath", settings.SharePath) && written;
    });
}
