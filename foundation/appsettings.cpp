/*
 * Loads the stored preferences into the program-wide settings and converts the values that have a
 * packed form: the link order, the exchange parameters and the display scales. LoadPreferences
 * opens the section, checks folders through a callback, runs two tables that tie stored names to
 * members, then handles the values that need rules of their own, and closes the section. Reads
 * that fail leave their target alone, so the members' initial values act as the defaults.
 * StoreUserScales is the writing counterpart of the scale reader, and the two must agree on key
 * names and sign.
 */
#include "foundation/appsettings.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <string_view>
#include <utility>

#include "foundation/fileutils.h"
#include "core/bytes.h"

namespace {

// Searches kind 0, then 3, then 2; kind 1 comes last and is switched off, since 0x01 lacks bit 7.
constexpr TLinkOrder kDefaultLinkOrder = { 0x80, 0x83, 0x82, 0x01 };

// The folder rule: a trailing delimiter, and the folder must exist or be creatable.
void readFolder(
    const TSettingsStore& store, std::string_view name, std::string& folder, const EnsureFolderFn& ensureFolder)
{
    // Works on a local copy, so a folder that is refused, or an empty callback, leaves the setting
    // as it was.
    std::string text;
    if (!store.readString(name, text) || text.empty())
        return;
    AddTrailingDelimiter(text);
    if (ensureFolder && ensureFolder(text))
        folder = text;
}

// Reads into a local block first, so the optional is set only by a successful read; an empty
// optional keeps meaning that nothing was stored.
template <std::size_t N>
void readBlock(const TSettingsStore& store, std::string_view name, std::optional<std::array<uint8_t, N>>& block)
{
    std::array<uint8_t, N> bytes {};
    if (store.readBinary(name, bytes.data(), bytes.size()))
        block = bytes;
}

// Rebuilds the list from the built-in values on each call, so loading twice does not add the
// user's values twice. With 5, 10, 20 built in and 15 and 10 stored, 15 is added as -15, 10 is
// dropped as a duplicate, and the sorted result is 5, 10, -15, 20.
void readScales(
    const TSettingsStore& store, std::string_view name, std::vector<int>& list, std::initializer_list<int> builtIn)
{
    list.assign(builtIn);
    for (int n = 0; n < kMaxUserScales; ++n) {
        int v = 0;
        // The keys are numbered without gaps, so the first one that cannot be read ends the list,
        // and later numbers are not looked at.
        if (!store.readInt(std::string(name) + std::to_string(n), v, 0, 0))
            break;
        // Has to come before the negations below: the smallest int has no positive counterpart, so
        // negating it would overflow.
        if (v == 0 || v == std::numeric_limits<int>::min())
            continue;
        if (std::find_if(list.begin(), list.end(), [v](int e) { return e == v || e == -v; }) == list.end())
            list.push_back(-v);
    }
    // Ordering by absolute value puts the user's negated entries among the built-in ones by size
    // instead of ahead of them all.
    std::sort(list.begin(), list.end(), [](int a, int b) { return std::llabs(a) < std::llabs(b); });
}

// The yes/no preferences, each stored under its member's name.
constexpr std::pair<std::string_view, bool TAppSettings::*> kFlags[] = {
    { "DebugMode", &TAppSettings::DebugMode },
    { "EnablePQCalc", &TAppSettings::EnablePQCalc },
    { "AutoDelete", &TAppSettings::AutoDelete },
    { "BackupCopy", &TAppSettings::BackupCopy },
    { "ImageSave", &TAppSettings::ImageSave },
    { "FastBtInquiry", &TAppSettings::FastBtInquiry },
    { "LoadSignals", &TAppSettings::LoadSignals },
    { "SkipInflation", &TAppSettings::SkipInflation },
    { "PluginMenu", &TAppSettings::PluginMenu },
    { "EmailMenu", &TAppSettings::EmailMenu },
    { "HideFuncProbe", &TAppSettings::HideFuncProbe },
    { "History", &TAppSettings::History },
    { "SavePlace", &TAppSettings::SavePlace },
    { "StrictAspect", &TAppSettings::StrictAspect },
    { "RRAsHrate", &TAppSettings::RRAsHrate },
    { "HollowQRS", &TAppSettings::HollowQRS },
    { "ShowPQRST", &TAppSettings::ShowPQRST },
    { "FixMetter", &TAppSettings::FixMetter },
    { "ClipEcg", &TAppSettings::ClipEcg },
    { "EcgHotKeys", &TAppSettings::EcgHotKeys },
    { "AutoSelect", &TAppSettings::AutoSelect },
    { "PlwAudible", &TAppSettings::PlwAudible },
    { "InitOscOnly", &TAppSettings::InitOscOnly },
    { "BpmAutoCorr", &TAppSettings::BpmAutoCorr },
    { "Tooltips", &TAppSettings::Tooltips },
    { "LabelFront", &TAppSettings::LabelFront },
    { "AllLeads", &TAppSettings::AllLeads },
    { "PickCategory", &TAppSettings::PickCategory },
    { "UnuseGray", &TAppSettings::UnuseGray },
    { "RepHrtTrend", &TAppSettings::RepHrtTrend },
    { "DisableFirstPageInReport", &TAppSettings::DisableFirstPageInReport },
    { "ShowDynST", &TAppSettings::ShowDynST },
    { "EpisRename", &TAppSettings::EpisRename },
    { "AllowSetST", &TAppSettings::AllowSetST },
    { "SyncByKeys", &TAppSettings::SyncByKeys },
};

// The whole-number preferences, each stored under its member's name, with the range a stored value
// must lie in to be taken (0, 0: any value).
struct TNumberKey
{
    std::string_view Name;
    // A pointer to member rather than an address, so the one constant table serves whichever
    // settings object LoadPreferences is given.
    int TAppSettings::*Value;
    int Min;
    int Max;
};

constexpr TNumberKey kNumbers[] = {
    { "LogLevel", &TAppSettings::LogLevel, 0, 0 },
    { "RecogMode", &TAppSettings::RecogMode, 1, 4 },
    { "EcgFilter", &TAppSettings::EcgFilter, 0, 0 },
    { "SkipAreaBegin", &TAppSettings::SkipAreaBegin, 0, 60 },
    { "SkipAreaEnd", &TAppSettings::SkipAreaEnd, 0, 10 },
    { "AutoUpdate", &TAppSettings::AutoUpdate, 0, 30 },
    { "AutoSave", &TAppSettings::AutoSave, 0, 3600 },
    { "DeleteAge", &TAppSettings::DeleteAge, 0, 0 },
    { "ZipCompression", &TAppSettings::ZipCompression, 0, 9 },
    { "FontSize", &TAppSettings::FontSize, 7, 16 },
    { "ScreenSize", &TAppSettings::ScreenSize, 0, 0 },
    { "GridType", &TAppSettings::GridType, 0, 4 },
    { "GridStep", &TAppSettings::GridStep, 0, 0 },
    { "KMeansCount", &TAppSettings::KMeansCount, 1, 256 },
    { "CompAmpl", &TAppSettings::CompAmpl, 0, 3 },
    { "CompSpeed", &TAppSettings::CompSpeed, 0, 4 },
    { "VioAmpl", &TAppSettings::VioAmpl, 0, 3 },
    { "VioSpeed", &TAppSettings::VioSpeed, 0, 4 },
    { "QuantAmpl", &TAppSettings::QuantAmpl, 0, 3 },
    { "QuantSpeed", &TAppSettings::QuantSpeed, 0, 4 },
    { "CompCols", &TAppSettings::CompCols, 3, 10 },
    { "VioCols", &TAppSettings::VioCols, 3, 10 },
    { "ImposeDepth", &TAppSettings::ImposeDepth, 1, 1000 },
    { "CompSort", &TAppSettings::CompSort, 0, 2 },
};

} // namespace

void SetDefaultLinkOrder(TLinkOrder& order)
{
    order = kDefaultLinkOrder;
}

bool IsLinkOrderValid(const TLinkOrder& order)
{
    // The default order gives 0 + 3 + 2 + 1 = 6 and has bit 7 set in three bytes. The bytes 0x00,
    // 0x03, 0x02, 0x01 also add up to 6 but are refused, because no kind would be enabled.
    int sum = 0;
    bool enabled = false;
    for (uint8_t b : order) {
        sum += b & 0x0F;
        enabled = enabled || (b & 0x80) != 0;
    }
    return sum == 6 && enabled;
}

void DecodeLinkOrder(const TLinkOrder& order, uint8_t& kind0, uint8_t& kind1, uint8_t& kind2, uint8_t& kind3)
{
    // Indexed by kind number, so a byte of the order can reach its output directly. The default
    // order decodes to kind0 = 1, kind1 = 0 (disabled), kind2 = 3 and kind3 = 2.
    uint8_t* const kinds[] = { &kind0, &kind1, &kind2, &kind3 };
    kind0 = 1;
    kind1 = 4;
    kind2 = 3;
    kind3 = 2;
    for (std::size_t position = 0; position < order.size(); ++position) {
        const unsigned kind = order[position] & 0x0F;
        // The low 4 bits can hold up to 15, and an order that passes IsLinkOrderValid may still
        // contain such a kind, for instance 6, 0, 0, 0. Without this test the index would run past
        // the four outputs.
        if (kind < 4)
            *kinds[kind] = (order[position] & 0x80) ? static_cast<uint8_t>(position + 1) : 0;
    }
}

// The fields take 4 + 2 + 2 + 1 + 1 = 10 bytes, exactly the size of the result. The copy has no
// bounds check, so a new field needs kHL7ParamSize raised with it, and DecodeHL7Param must read
// the fields in the same order.
std::array<uint8_t, kHL7ParamSize> EncodeHL7Param(const THL7Param& param)
{
    std::vector<uint8_t> bytes;
    core::ByteWriter w(bytes);
    w.bytes(param.ServerAddress);
    w.u16(param.OutPort);
    w.u16(param.InPort);
    w.u8(param.DedicatedInPort ? 1 : 0);
    w.u8(param.SendAecg ? 1 : 0);
    std::array<uint8_t, kHL7ParamSize> out {};
    std::copy(bytes.begin(), bytes.end(), out.begin());
    return out;
}

THL7Param DecodeHL7Param(std::span<const uint8_t, kHL7ParamSize> bytes)
{
    core::ByteReader r(bytes);
    THL7Param param;
    r.bytes(param.ServerAddress, "server address");
    param.OutPort = r.u16("outgoing port");
    param.InPort = r.u16("incoming port");
    param.DedicatedInPort = r.u8("dedicated incoming port") != 0;
    param.SendAecg = r.u8("aECG") != 0;
    return param;
}

// The instance is built on the first call, so it can be used from other static initialisers
// whatever their order.
TAppSettings& AppSettings()
{
    static TAppSettings settings;
    return settings;
}

bool EnsureFolderCreated(const std::string& folder)
{
    std::string ensured;
    return EnsureFolder(folder, ensured, true);
}

// Values that cannot be read keep what the two structures already hold, so a call on settings in
// use does not reset them to their defaults; the scale lists are the exception, being rebuilt each
// time.
void LoadPreferences(TSettingsStore& store, TAppSettings& s, TDefaults& d, const EnsureFolderFn& ensureFolder)
{
    // A missing section leaves the store closed: every reader below then fails and the defaults stay.
    store.openSection("Preference", false);
    readFolder(store, "DataPath", s.DataPath, ensureFolder);
    readFolder(store, "ImagePath", s.ImagePath, ensureFolder);
    readFolder(store, "LogPath", s.LogPath, ensureFolder);
    readFolder(store, "SharePath", s.SharePath, ensureFolder);
    store.readString("MakerAddress", s.MakerAddress);
    store.readString("MakerPhones", s.MakerPhones);
    store.readString("MakerMail", s.MakerMail);
    store.readString("MakerSite", s.MakerSite);
    for (const auto& [name, flag] : kFlags)
        store.readBool(name, s.*flag);
    for (const TNumberKey& key : kNumbers)
        store.readInt(key.Name, s.*key.Value, key.Min, key.Max);
    // The table takes any number for this key, so the lower limit is applied here: a stored 0 or
    // -5 becomes 1, while 30 stays.
    s.DeleteAge = std::max(s.DeleteAge, 1);
    // The bytes are read straight into the setting and tested afterwards, so an invalid stored
    // order has to be overwritten at once. When the read fails the test is skipped and the present
    // order stays.
    if (store.readBinary("QueryOrder", s.LinkOrder.data(), s.LinkOrder.size()) && !IsLinkOrderValid(s.LinkOrder))
        SetDefaultLinkOrder(s.LinkOrder);
    readBlock(store, "EpisodeParams", s.EpisodeParams);
    readBlock(store, "ColorTable", s.ColorTable);
    store.readInt("Layout", d.Layout, 0, 0);
    store.readInt("Profile", d.Profile, 0, 0);
    store.readTime("BegSleep", d.BegSleep);
    store.readTime("EndSleep", d.EndSleep);
    store.readInt("DayFreq", d.DayFreq, 3, 180);
    store.readInt("NightFreq", d.NightFreq, 3, 180);
    store.readInt("RepLevel", d.RepLevel, 1, 100);
    store.readInt("BpSignal", d.BpSignal, 0, 3);
    store.readInt("BpIndicate", d.BpIndicate, 0, 3);
    // Goes through a buffer and is decoded only after a successful read; decoding the zeroed
    // buffer would replace the default ports with 0.
    std::array<uint8_t, kHL7ParamSize> hl7 {};
    if (store.readBinary("HL7Param", hl7.data(), hl7.size()))
        s.HL7Param = DecodeHL7Param(hl7);
    readScales(store, "Amplitude", s.Amplitudes, { 5, 10, 20 });
    readScales(store, "Speed", s.Speeds, { 125, 250, 500 });
    store.closeSection();
}

void LoadPreferences()
{
    LoadPreferences(ProcessSettingsStore(), AppSettings(), Defaults());
}

bool StoreUserScales(TSettingsStore& store, std::string_view name, const std::vector<int>& list)
{
    return store.storeInSection("Preference", [&] {
        // Clears old entries before writing, as a leftover key right after the new ones would be
        // read back as a user scale. The bound includes list.size(), one key beyond the list,
        // which covers a list that has just lost an entry.
        for (std::size_t n = 0; n <= list.size(); ++n)
            store.deleteValue(std::string(name) + std::to_string(n));
        bool written = true;
        int n = 0;
        for (int value : list) {
            // The list 5, 10, -15, 20, -40 is stored as 15 under number 0 and 40 under number 1.
            // The number advances only for entries written, because a gap would end the list in
            // readScales. The write stands before the && so that one failure does not keep the
            // remaining entries from being tried.
            if (value < 0 && value != std::numeric_limits<int>::min())
                written = store.writeInt(std::string(name) + std::to_string(n++), -value) && written;
        }
        return written;
    });
}
