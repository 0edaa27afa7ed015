/*
 * Holds the swatch colours and the steps that carry an edited colour table into the program's
 * table, the settings and the store. Edits pass through SetColor, which guards the unlisted
 * entries; ApplyStoredColorScheme goes the other way, from the settings into a table.
 */
#include "dialogs/setup/colorschememodel.h"

#include <cstring>

#include "foundation/appsettings.h"
#include "foundation/settings.h"

// The index is row * 5 + column. Blue is the high byte: 0xF0CAA6 is red A6, green CA, blue F0.
const std::array<TColor, TColorSchemeModel::kSwatchCount> TColorSchemeModel::Swatches = {
    0x000000, 0x800000, 0x000000, 0xFF0000, 0x808080, // black, navy, desktop, blue, gray
    0x000080, 0x800080, 0x0000FF, 0xFF00FF, 0xA4A0A0, // maroon, purple, red, fuchsia, medium gray
    0x008000, 0x808000, 0x00FF00, 0xFFFF00, 0xC0C0C0, // green, teal, lime, aqua, silver
    0x008080, 0xC0DCC0, 0x00FFFF, 0xF0CAA6, 0xFFFFFF, // olive, money green, yellow, sky blue, white
};

const std::vector<int>& TColorSchemeModel::ListedEntries()
{
    // Built once, on the first call: 47 entries from 0 to 46, then 65 to 67.
    static const std::vector<int> entries = [] {
        std::vector<int> listed;
        for (int entry = 0; entry < TColorTable::kCount; ++entry)
            if (IsListed(entry))
                listed.push_back(entry);
        return listed;
    }();
    return entries;
}

void TColorSchemeModel::SetColor(int entry, TColor color)
{
    if (IsListed(entry))
        Working.SetColor(entry, color);
}

bool TColorSchemeModel::Apply(TColorTable& current, TAppSettings& settings, TSettingsStore& store) const
{
    // The table comes first, since both the settings' copy and the stored bytes are taken from it.
    current.Assign(Working);
    std::array<uint8_t, kColorTableSize> block {};
    std::memcpy(block.data(), current.Data(), block.size());
    settings.ColorTable = block;
    return store.storeInSection(
        "Preference", [&] { return store.writeBinary("ColorTable", current.Data(), TColorTable::Size()); });
}

void ApplyStoredColorScheme(const TAppSettings& settings, TColorTable& table)
{
    if (settings.ColorTable)
        std::memcpy(table.Data(), settings.ColorTable->data(), TColorTable::Size());
}
