/*
 * Copies the display settings into control values and back, driven by three tables that pair a
 * settings key with a model field and a settings field. Load fills the model, ChooseGrid applies
 * the grid rule while the dialog is open, and Ok reverses Load and writes the result to the store.
 * A new value needs a row in the fitting table, and the order of rows is the order of writing.
 */
#include "dialogs/setup/appearmodel.h"

#include <type_traits>

#include "foundation/appsettings.h"
#include "foundation/datapaths.h"
#include "foundation/settings.h"
#include "core/format.h"

namespace {

constexpr int kFineGrid = 2; // the millimetre grid, drawn at 10 mm steps only
constexpr int kFineGridStep = 10;

// A value the dialog shows as the settings hold it, with its key in section "Preference".
template <class T> struct TShownSetting
{
    const char* Key;
    T TAppearModel::*Shown;
    T TAppSettings::*Setting;
    bool Inverted = false; // a switch shown as the opposite of its setting
};

// In the order they are stored: the grid, the ECG panel's switches, then the panels' values.
constexpr TShownSetting<int> kGridSettings[] = {
    { "GridType", &TAppearModel::GridType, &TAppSettings::GridType },
    { "GridStep", &TAppearModel::GridStep, &TAppSettings::GridStep },
};
constexpr TShownSetting<bool> kSwitchSettings[] = {
    { "RRAsHrate", &TAppearModel::RRAsHrate, &TAppSettings::RRAsHrate },
    { "Tooltips", &TAppearModel::Tooltips, &TAppSettings::Tooltips },
    { "ShowPQRST", &TAppearModel::ShowPQRST, &TAppSettings::ShowPQRST },
    { "AllLeads", &TAppearModel::HideLeads, &TAppSettings::AllLeads, true },
    { "HollowQRS", &TAppearModel::HollowQRS, &TAppSettings::HollowQRS },
};
constexpr TShownSetting<int> kPanelSettings[] = {
    { "CompAmpl", &TAppearModel::CompAmpl, &TAppSettings::CompAmpl },
    { "CompSpeed", &TAppearModel::CompSpeed, &TAppSettings::CompSpeed },
    { "CompCols", &TAppearModel::CompCols, &TAppSettings::CompCols },
    { "ImposeDepth", &TAppearModel::ImposeDepth, &TAppSettings::ImposeDepth },
    { "VioAmpl", &TAppearModel::VioAmpl, &TAppSettings::VioAmpl },
    { "VioSpeed", &TAppearModel::VioSpeed, &TAppSettings::VioSpeed },
    { "VioCols", &TAppearModel::VioCols, &TAppSettings::VioCols },
    { "QuantAmpl", &TAppearModel::QuantAmpl, &TAppSettings::QuantAmpl },
    { "QuantSpeed", &TAppearModel::QuantSpeed, &TAppSettings::QuantSpeed },
};

// The value shown for a setting, and the setting for a shown value.
template <class T> T Shown(const TShownSetting<T>& field, T value)
{
    // Comparing with Inverted flips a marked switch and leaves the others as they are. Flipping
    // twice gives the first value back, so Load and Ok share this function: a stored "AllLeads" of
    // true gives true != true, so HideLeads is false, and on Ok false != true gives true again.
    if constexpr (std::is_same_v<T, bool>)
        return value != field.Inverted;
    else
        return value;
}

// Calls text with 0 to count - 1, so a line's position in the list is its code.
template <class Text> std::vector<std::string> CodeItems(int count, Text text)
{
    std::vector<std::string> items;
    for (int code = 0; code < count; ++code)
        items.push_back(text(code));
    return items;
}

} // namespace

const std::vector<std::string>& TAppearModel::GridItems()
{
    // The position is the grid type: "Миллиметровая" at position 2 is kFineGrid. Reordering the
    // lines would change what a stored type means.
    static const std::vector<std::string> items = { "Нет", "Пунктирная", "Миллиметровая", "Сантиметровая", "Сплошная" };
    return items;
}

const std::vector<std::string>& TAppearModel::AmplitudeItems()
{
    static const std::vector<std::string> items
        = CodeItems(4, [](int code) { return core::Format("%d мм/мВ", AmplitudeCodeToMm(code)); });
    return items;
}

const std::vector<std::string>& TAppearModel::SpeedItems()
{
    // The speed comes in tenths of a millimetre, so 12,5 is the whole number 125; %g drops a
    // needless fraction, and 1000 tenths read as 100.
    static const std::vector<std::string> items
        = CodeItems(5, [](int code) { return core::Format("%g мм/сек", SpeedCodeToTenthMm(code) * 0.1); });
    return items;
}

void TAppearModel::Load(const TAppSettings& settings)
{
    // Generic, because the int and bool tables differ in type and length.
    const auto load = [&](const auto& fields) {
        for (const auto& field : fields)
            this->*field.Shown = Shown(field, settings.*field.Setting);
    };
    load(kGridSettings);
    load(kSwitchSettings);
    load(kPanelSettings);
    // Has to follow load(kGridSettings), which would put the stored step back: a stored step of 5
    // with type 2 is shown as 10.
    if (GridType == kFineGrid)
        GridStep = kFineGridStep;
    GridStepEnabled = GridType == 1 || GridType == 3 || GridType == 4;
}

// Types 1 and 4 keep the step already in GridStep, so the caller brings it up to date first.
void TAppearModel::ChooseGrid(int type)
{
    GridType = type;
    GridStepEnabled = type == 1 || type == 4;
    if (type == 2 || type == 3)
        GridStep = kFineGridStep;
}

// The settings are filled before the store is touched, so they hold the new values even when the
// result is false.
bool TAppearModel::Ok(TAppSettings& settings, TSettingsStore& store) const
{
    const auto take = [&](const auto& fields) {
        for (const auto& field : fields)
            settings.*field.Setting = Shown(field, this->*field.Shown);
    };
    take(kGridSettings);
    take(kSwitchSettings);
    take(kPanelSettings);
    return store.storeInSection("Preference", [&] {
        // Each write stands left of &&, so a failed one does not skip the keys after it, yet it
        // makes the result false. The values come from the settings, where the inverted switch is
        // already turned back.
        bool ok = true;
        for (const auto& field : kGridSettings)
            ok = store.writeInt(field.Key, settings.*field.Setting) && ok;
        for (const auto& field : kSwitchSettings)
            ok = store.writeBool(field.Key, settings.*field.Setting) && ok;
        for (const auto& field : kPanelSettings)
            ok = store.writeInt(field.Key, settings.*field.Setting) && ok;
        return ok;
    });
}
