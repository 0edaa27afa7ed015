#include "dialogs/setup/appearmodel.h"

#include "foundation/appsettings.h"
#include "foundation/datapaths.h"
#include "foundation/settings.h"
#include "core/format.h"

namespace {

constexpr int kFineGrid = 2; // the millimetre grid, drawn at 10 mm steps only
constexpr int kFineGridStep = 10;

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
    static const std::vector<std::string> items
        = CodeItems(5, [](int code) { return core::Format("%g мм/сек", SpeedCodeToTenthMm(code) * 0.1); });
    return items;
}

void TAppearModel::Load(const TAppSettings& settings)
{
    GridType = settings.GridType;
    GridStep = GridType == kFineGrid ? kFineGridStep : settings.GridStep;
    GridStepEnabled = GridType == 1 || GridType == 3 || GridType == 4;
    RRAsHrate = settings.RRAsHrate;
    Tooltips = settings.Tooltips;
    ShowPQRST = settings.ShowPQRST;
    HideLeads = !settings.AllLeads;
    HollowQRS = settings.HollowQRS;
    CompAmpl = settings.CompAmpl;
    CompSpeed = settings.CompSpeed;
    CompCols = settings.CompCols;
    ImposeDepth = settings.ImposeDepth;
    VioAmpl = settings.VioAmpl;
    VioSpeed = settings.VioSpeed;
    VioCols = settings.VioCols;
    QuantAmpl = settings.QuantAmpl;
    QuantSpeed = settings.QuantSpeed;
}

void TAppearModel::ChooseGrid(int type)
{
    GridType = type;
    GridStepEnabled = type == 1 || type == 4;
    if (type == 2 || type == 3)
        GridStep = kFineGridStep;
}

bool TAppearModel::Ok(TAppSettings& settings, TSettingsStore& store) const
{
    settings.GridType = GridType;
    settings.GridStep = GridStep;
    settings.RRAsHrate = RRAsHrate;
    settings.Tooltips = Tooltips;
    settings.ShowPQRST = ShowPQRST;
    settings.AllLeads = !HideLeads;
    settings.HollowQRS = HollowQRS;
    settings.CompAmpl = CompAmpl;
    settings.CompSpeed = CompSpeed;
    settings.CompCols = CompCols;
    settings.ImposeDepth = ImposeDepth;
    settings.VioAmpl = VioAmpl;
    settings.VioSpeed = VioSpeed;
    settings.VioCols = VioCols;
    settings.QuantAmpl = QuantAmpl;
    settings.QuantSpeed = QuantSpeed;
    return store.storeInSection("Preference", [&] {
        bool ok = store.writeInt("GridType", settings.GridType);
        ok = store.writeInt("GridStep", settings.GridStep) && ok;
        ok = store.writeBool("RRAsHrate", settings.RRAsHrate) && ok;
        ok = store.writeBool("Tooltips", settings.Tooltips) && ok;
        ok = store.writeBool("ShowPQRST", settings.ShowPQRST) && ok;
        ok = store.writeBool("AllLeads", settings.AllLeads) && ok;
        ok = store.writeBool("HollowQRS", settings.HollowQRS) && ok;
        ok = store.writeInt("CompAmpl", settings.CompAmpl) && ok;
        ok = store.writeInt("CompSpeed", settings.CompSpeed) && ok;
        ok = store.writeInt("CompCols", settings.CompCols) && ok;
        ok = store.writeInt("ImposeDepth", settings.ImposeDepth) && ok;
        ok = store.writeInt("VioAmpl", settings.VioAmpl) && ok;
        ok = store.writeInt("VioSpeed", settings.VioSpeed) && ok;
        ok = store.writeInt("VioCols", settings.VioCols) && ok;
        ok = store.writeInt("QuantAmpl", settings.QuantAmpl) && ok;
        ok = store.writeInt("QuantSpeed", settings.QuantSpeed) && ok;
        return ok;
    });
}
