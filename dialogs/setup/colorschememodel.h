#pragma once

#include <array>
#include <vector>

#include "foundation/colortable.h"

class TSettingsStore;
struct TAppSettings;

// The rules of the colour-scheme editor, without widgets: a working copy of the colour table that
// edits change until Apply. The editor lists 50 entries (0-46 and 65-67); the blood-pressure
// colours 47-64 are not offered, keep their values through every edit, and only the defaults
// reset them.
class TColorSchemeModel
{
public:
    static constexpr int kListedCount = 50;
    static constexpr int kSwatchCount = 20;
    // The swatch that stands for the desktop's background colour, which Linux does not have: the
    // frame paints the palette's window colour there.
    static constexpr int kDesktopSwatch = 2;
    // The swatches, four rows of five: clBlack, clNavy, (desktop), clBlue, clGray / clMaroon,
    // clPurple, clRed, clFuchsia, clMedGray / clGreen, clTeal, clLime, clAqua, clSilver / clOlive,
    // clMoneyGreen, clYellow, clSkyBlue, clWhite, as RGB values (red in the low byte).
    static const std::array<TColor, kSwatchCount> Swatches;

    static bool IsListed(int entry) { return (entry >= 0 && entry <= 46) || (entry >= 65 && entry <= 67); }
    // The listed entries in list order.
    static const std::vector<int>& ListedEntries();

    TColorTable Working;

    // Init: the working copy becomes the program's table.
    void Init(const TColorTable& current) { Working.Assign(current); }
    // A listed entry takes a colour; any other entry is left alone.
    void SetColor(int entry, TColor color);
    // "По умолчанию": the working copy gets the defaults of all 68 entries.
    void SetDefaults() { Working.SetDefaults(); }
    // Apply: the working copy becomes the program's table and the stored scheme ("ColorTable" of
    // section "Preference", the 272 bytes of the table, created when missing). True when it
    // reached the settings file.
    bool Apply(TColorTable& current, TAppSettings& settings, TSettingsStore& store) const;
};

// The scheme stored in the settings (read at start-up only when it is exactly 272 bytes) replaces
// the table; without one the table keeps what it has.
void ApplyStoredColorScheme(const TAppSettings& settings, TColorTable& table);
