/*
 * Exercises loading and saving of the preferences against a settings hive that belongs to each
 * test. A test stores raw registry values under the Preference section and calls load(), which
 * returns fresh TAppSettings and refills the shared m_defaults; both are then compared with the
 * expected results. Stored values persist between loads within a test, so a test that needs a
 * value gone has to remove it. The remaining tests cover the link order helpers and the writing of
 * user scales.
 */
#include "foundation/appsettings.h"

#include <cstring>
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "core/registry.h"
#include "support/settingsfile.h"

using core::RegValue;

namespace {

// The cast lets negative numbers be stored: -1 becomes 0xFFFFFFFF and has to come back as -1 on
// reading.
RegValue dword(int v)
{
    return RegValue::Dword(static_cast<uint32_t>(v));
}

// Each byte differs from its neighbours, so a shifted copy would be noticed. Values wrap at 256:
// with first = 9, byte 271 is 280 - 256 = 24.
RegValue block(std::size_t size, uint8_t first = 1)
{
    std::vector<uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(first + i);
    return RegValue::Binary(bytes);
}

// Stores a date-time as the eight raw bytes of the double, with the time of day as the fraction.
RegValue timeValue(double t)
{
    uint8_t bytes[8];
    std::memcpy(bytes, &t, 8);
    return RegValue::Binary(bytes);
}

class AppSettingsTest : public SettingsFileTest
{
protected:
    void SetUp() override
    {
        // The base fixture goes first, since the hive and the store the tests work on come from
        // it.
        SettingsFileTest::SetUp();
        m_defaults = std::make_unique<TDefaults>();
        InitBuiltInProfile(*m_defaults);
    }

    // Creates the section on demand, so a test that stores nothing really runs without one. A
    // failed ASSERT leaves just this helper; the calling test carries on with the failure
    // recorded.
    void store(const std::string& name, const RegValue& value)
    {
        const std::string key = TSettingsStore::SectionPath("Preference");
        ASSERT_TRUE(m_hive->createKey(key));
        ASSERT_TRUE(m_hive->writeValue(key, name, value));
    }
    void remove(const std::string& name) { m_hive->deleteValue(TSettingsStore::SectionPath("Preference"), name); }

    // Loads into fresh variables.
    TAppSettings load()
    {
        TAppSettings s;
        // Resets the defaults before each load, so that a value read by an earlier load cannot
        // pass for a default in this one.
        InitBuiltInProfile(*m_defaults);
        LoadPreferences(*m_store, s, *m_defaults);
        // LoadPreferences has to leave the store closed, whatever it found there.
        EXPECT_FALSE(m_store->isOpen());
        return s;
    }

    // Second output of load(): the study defaults land here and not in the returned settings, so
    // read it after the call.
    std::unique_ptr<TDefaults> m_defaults;
};

// The defaults of the settings table, written out value by value.
void expectTableDefaults(const TAppSettings& s, const TDefaults& d)
{
    EXPECT_EQ(s.DataPath, "");
    EXPECT_EQ(s.ImagePath, "");
    EXPECT_EQ(s.LogPath, "");
    EXPECT_EQ(s.SharePath, "");
    EXPECT_FALSE(s.DebugMode);
    EXPECT_EQ(s.LogLevel, 0);
    EXPECT_EQ(s.RecogMode, 3);
    EXPECT_EQ(s.EcgFilter, 0);
    EXPECT_EQ(s.SkipAreaBegin, 10);
    EXPECT_EQ(s.SkipAreaEnd, 0);
    EXPECT_FALSE(s.EnablePQCalc);
    EXPECT_EQ(s.AutoUpdate, 7);
    EXPECT_EQ(s.AutoSave, 0);
    EXPECT_TRUE(s.AutoDelete);
    EXPECT_EQ(s.DeleteAge, 7);
    EXPECT_FALSE(s.BackupCopy);
    EXPECT_FALSE(s.ImageSave);
    // In each byte the high bit marks a kind as enabled and the low bits name it. This order asks
    // kinds 0, 3 and 2 in turn and has kind 1 switched off.
    EXPECT_EQ(s.LinkOrder, (TLinkOrder { 0x80, 0x83, 0x82, 0x01 }));
    EXPECT_TRUE(s.FastBtInquiry);
    EXPECT_TRUE(s.LoadSignals);
    EXPECT_TRUE(s.SkipInflation);
    EXPECT_EQ(s.ZipCompression, 0);
    EXPECT_TRUE(s.PluginMenu);
    EXPECT_TRUE(s.EmailMenu);
    EXPECT_FALSE(s.HideFuncProbe);
    EXPECT_TRUE(s.History);
    EXPECT_FALSE(s.SavePlace);
    EXPECT_EQ(s.FontSize, 8);
    EXPECT_EQ(s.ScreenSize, 7);
    EXPECT_FALSE(s.StrictAspect);
    EXPECT_EQ(s.GridType, 2);
    EXPECT_EQ(s.GridStep, 10);
    EXPECT_FALSE(s.RRAsHrate);
    EXPECT_TRUE(s.HollowQRS);
    EXPECT_FALSE(s.ShowPQRST);
    EXPECT_FALSE(s.FixMetter);
    EXPECT_FALSE(s.ClipEcg);
    EXPECT_TRUE(s.EcgHotKeys);
    EXPECT_FALSE(s.AutoSelect);
    EXPECT_FALSE(s.PlwAudible);
    EXPECT_TRUE(s.InitOscOnly);
    EXPECT_FALSE(s.BpmAutoCorr);
    EXPECT_FALSE(s.Tooltips);
    EXPECT_TRUE(s.LabelFront);
    EXPECT_TRUE(s.AllLeads);
    EXPECT_TRUE(s.PickCategory);
    EXPECT_FALSE(s.UnuseGray);
    EXPECT_TRUE(s.RepHrtTrend);
    EXPECT_FALSE(s.DisableFirstPageInReport);
    EXPECT_FALSE(s.ShowDynST);
    EXPECT_FALSE(s.EpisRename);
    // An empty optional means that no block of the right size was stored, which differs from a
    // block full of zeros.
    EXPECT_FALSE(s.EpisodeParams.has_value());
    EXPECT_FALSE(s.AllowSetST);
    EXPECT_EQ(s.KMeansCount, 16);
    EXPECT_TRUE(s.SyncByKeys);
    EXPECT_EQ(s.CompAmpl, 1);
    EXPECT_EQ(s.CompSpeed, 2);
    EXPECT_EQ(s.VioAmpl, 1);
    EXPECT_EQ(s.VioSpeed, 1);
    EXPECT_EQ(s.QuantAmpl, 1);
    EXPECT_EQ(s.QuantSpeed, 2);
    EXPECT_EQ(s.CompCols, 6);
    EXPECT_EQ(s.VioCols, 6);
    EXPECT_EQ(s.ImposeDepth, 20);
    EXPECT_EQ(s.CompSort, 0);
    EXPECT_FALSE(s.ColorTable.has_value());
    EXPECT_EQ(d.Layout, -1);
    EXPECT_EQ(d.Profile, -1);
    EXPECT_EQ(d.BegSleep, core::EncodeTime(23, 0, 0, 0));
    EXPECT_EQ(d.EndSleep, core::EncodeTime(7, 0, 0, 0));
    EXPECT_EQ(d.DayFreq, 15);
    EXPECT_EQ(d.NightFreq, 30);
    EXPECT_EQ(d.RepLevel, 30);
    EXPECT_EQ(d.BpSignal, 1);
    EXPECT_EQ(d.BpIndicate, 0);
    EXPECT_EQ(s.HL7Param.ServerAddress, (std::array<uint8_t, 4> { 0, 0, 0, 0 }));
    EXPECT_EQ(s.HL7Param.OutPort, 5000);
    EXPECT_EQ(s.HL7Param.InPort, 5000);
    EXPECT_FALSE(s.HL7Param.DedicatedInPort);
    EXPECT_TRUE(s.HL7Param.SendAecg);
    // Built-in scales are positive. The user's own appear in the same list as negative numbers.
    EXPECT_EQ(s.Amplitudes, (std::vector<int> { 5, 10, 20 }));
    EXPECT_EQ(s.Speeds, (std::vector<int> { 125, 250, 500 }));
}

} // namespace

TEST_F(AppSettingsTest, EmptyStoreYieldsTheDefaults)
{
    {
        SCOPED_TRACE("no section");
        expectTableDefaults(load(), *m_defaults);
    }
    m_hive->createKey(TSettingsStore::SectionPath("Preference"));
    {
        SCOPED_TRACE("empty section");
        expectTableDefaults(load(), *m_defaults);
    }
    // The variables start at the same values before anything is read.
    const auto d = std::make_unique<TDefaults>();
    // Neither object has been through InitBuiltInProfile or a load, so this holds the member
    // initialisers to the same table. A default changed in one place must be changed in the other.
    expectTableDefaults(TAppSettings {}, *d);
}

TEST_F(AppSettingsTest, IntegerRanges)
{
    struct Case
    {
        const char* name;
        // Takes both objects because some settings land in TAppSettings and others in TDefaults;
        // one table can then cover them all.
        std::function<int(const TAppSettings&, const TDefaults&)> get;
        // Both limits are inclusive. A value outside them is replaced by the fallback and not
        // moved to the nearest limit.
        int min, max, fallback;
    };
    using S = const TAppSettings&;
    using D = const TDefaults&;
    const Case cases[] = {
        { "RecogMode", [](S s, D) { return s.RecogMode; }, 1, 4, 3 },
        { "SkipAreaBegin", [](S s, D) { return s.SkipAreaBegin; }, 0, 60, 10 },
        { "SkipAreaEnd", [](S s, D) { return s.SkipAreaEnd; }, 0, 10, 0 },
        { "AutoUpdate", [](S s, D) { return s.AutoUpdate; }, 0, 30, 7 },
        { "AutoSave", [](S s, D) { return s.AutoSave; }, 0, 3600, 0 },
        { "ZipCompression", [](S s, D) { return s.ZipCompression; }, 0, 9, 0 },
        { "FontSize", [](S s, D) { return s.FontSize; }, 7, 16, 8 },
        { "GridType", [](S s, D) { return s.GridType; }, 0, 4, 2 },
        { "KMeansCount", [](S s, D) { return s.KMeansCount; }, 1, 256, 16 },
        { "CompAmpl", [](S s, D) { return s.CompAmpl; }, 0, 3, 1 },
        { "CompSpeed", [](S s, D) { return s.CompSpeed; }, 0, 4, 2 },
        { "VioAmpl", [](S s, D) { return s.VioAmpl; }, 0, 3, 1 },
        { "VioSpeed", [](S s, D) { return s.VioSpeed; }, 0, 4, 1 },
        { "QuantAmpl", [](S s, D) { return s.QuantAmpl; }, 0, 3, 1 },
        { "QuantSpeed", [](S s, D) { return s.QuantSpeed; }, 0, 4, 2 },
        { "CompCols", [](S s, D) { return s.CompCols; }, 3, 10, 6 },
        { "VioCols", [](S s, D) { return s.VioCols; }, 3, 10, 6 },
        { "ImposeDepth", [](S s, D) { return s.ImposeDepth; }, 1, 1000, 20 },
        { "CompSort", [](S s, D) { return s.CompSort; }, 0, 2, 0 },
        { "DayFreq", [](S, D d) { return d.DayFreq; }, 3, 180, 15 },
        { "NightFreq", [](S, D d) { return d.NightFreq; }, 3, 180, 30 },
        { "RepLevel", [](S, D d) { return d.RepLevel; }, 1, 100, 30 },
        { "BpSignal", [](S, D d) { return d.BpSignal; }, 0, 3, 1 },
        { "BpIndicate", [](S, D d) { return d.BpIndicate; }, 0, 3, 0 },
    };
    for (const Case& c : cases) {
        // Tries both limits and their outer neighbours. For FontSize, 6 gives 8, 7 gives 7, 16
        // gives 16 and 17 gives 8. Where the minimum is 0, the first value is -1, so this also
        // shows that the number is read as signed.
        for (auto [stored, expected] :
            { std::pair { c.min - 1, c.fallback }, { c.min, c.min }, { c.max, c.max }, { c.max + 1, c.fallback } }) {
            store(c.name, dword(stored));
            const TAppSettings s = load();
            EXPECT_EQ(c.get(s, *m_defaults), expected) << c.name << " stored as " << stored;
        }
        // Leaves the section without this value, so the next row is tested on its own.
        remove(c.name);
    }

    // Values without a range take anything.
    const Case open[] = {
        { "LogLevel", [](S s, D) { return s.LogLevel; }, 0, 0, 0 },
        { "EcgFilter", [](S s, D) { return s.EcgFilter; }, 0, 0, 0 },
        { "ScreenSize", [](S s, D) { return s.ScreenSize; }, 0, 0, 0 },
        { "GridStep", [](S s, D) { return s.GridStep; }, 0, 0, 0 },
        { "Layout", [](S, D d) { return d.Layout; }, 0, 0, 0 },
        { "Profile", [](S, D d) { return d.Profile; }, 0, 0, 0 },
    };
    for (const Case& c : open) {
        // The smallest int is spelled as a subtraction because 2147483648 does not fit an int
        // literal.
        for (int stored : { -2147483647 - 1, -5, 0, 2147483647 }) {
            store(c.name, dword(stored));
            const TAppSettings s = load();
            EXPECT_EQ(c.get(s, *m_defaults), stored) << c.name;
        }
    }
}

TEST_F(AppSettingsTest, EveryBooleanIsReadUnderItsName)
{
    struct Case
    {
        const char* name;
        // A pointer to member, so one loop can read the same field from the defaults and from the
        // loaded settings.
        bool TAppSettings::*member;
    };
    const Case cases[] = {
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
    const TAppSettings defaults;
    // Stores the opposite of each default, all at once, and loads a single time. A member that is
    // not read from the store keeps its default and fails the comparison.
    for (const Case& c : cases)
        store(c.name, dword(defaults.*c.member ? 0 : 1));
    const TAppSettings s = load();
    for (const Case& c : cases)
        EXPECT_NE(s.*c.member, defaults.*c.member) << c.name;
}

TEST_F(AppSettingsTest, DeleteAgeIsAtLeastOneDay)
{
    // Unlike the ranged integers, a value that is too small is raised to 1 and does not fall back
    // to the default of 7.
    for (auto [stored, expected] : { std::pair { -30, 1 }, { 0, 1 }, { 1, 1 }, { 365, 365 }, { 1000, 1000 } }) {
        store("DeleteAge", dword(stored));
        EXPECT_EQ(load().DeleteAge, expected) << stored;
    }
}

TEST_F(AppSettingsTest, LinkOrder)
{
    struct Case
    {
        const char* what;
        RegValue stored;
        TLinkOrder expected;
    };
    // An order is accepted when the kinds add up to 6 (0 + 1 + 2 + 3) and at least one is enabled.
    // The second case has the right sum but no high bit set; the last adds up to 1 + 1 + 2 + 3 =
    // 7. Each rejected case gives the complete default order, with nothing kept from the stored
    // bytes.
    const Case cases[] = {
        { "three bytes are ignored", RegValue::Binary(std::vector<uint8_t> { 0x81, 0x80, 0x82 }),
            { 0x80, 0x83, 0x82, 0x01 } },
        { "no kind enabled: the default", RegValue::Binary(std::vector<uint8_t> { 0x00, 0x01, 0x02, 0x03 }),
            { 0x80, 0x83, 0x82, 0x01 } },
        { "a valid order stays", RegValue::Binary(std::vector<uint8_t> { 0x81, 0x80, 0x82, 0x83 }),
            { 0x81, 0x80, 0x82, 0x83 } },
        { "kinds adding up to 7: the default", RegValue::Binary(std::vector<uint8_t> { 0x81, 0x81, 0x82, 0x83 }),
            { 0x80, 0x83, 0x82, 0x01 } },
    };
    for (const Case& c : cases) {
        store("QueryOrder", c.stored);
        EXPECT_EQ(load().LinkOrder, c.expected) << c.what;
    }

    // The test looks at the sum only: a repeated kind that still adds up to 6 passes.
    EXPECT_TRUE(IsLinkOrderValid({ 0x81, 0x81, 0x82, 0x82 }));
    // One kind is enabled, but the low bits add up to 15 + 15 + 0 + 0 = 30.
    EXPECT_FALSE(IsLinkOrderValid({ 0x0F, 0x0F, 0x00, 0x80 }));
    TLinkOrder order {};
    SetDefaultLinkOrder(order);
    EXPECT_EQ(order, (TLinkOrder { 0x80, 0x83, 0x82, 0x01 }));

    struct DecodeCase
    {
        TLinkOrder order;
        // Indexed by kind: the place, counted from 1, at which that kind is asked, or 0 when it is
        // switched off. The first order gives kind 0 place 1, kind 3 place 2 and kind 2 place 3,
        // with kind 1 off.
        std::array<uint8_t, 4> positions;
    };
    const DecodeCase decodes[] = {
        { { 0x80, 0x83, 0x82, 0x01 }, { 1, 0, 3, 2 } }, { { 0x83, 0x82, 0x81, 0x80 }, { 4, 3, 2, 1 } },
        { { 0x81, 0x81, 0x82, 0x82 }, { 1, 2, 4, 2 } }, // kinds 0 and 3 keep their defaults; later wins
        { { 0x0F, 0x05, 0x80, 0x02 }, { 3, 4, 0, 2 } }, // kinds above 3 name nothing
    };
    for (const DecodeCase& c : decodes) {
        // A kind the order does not name gets its default place: 1, 4, 3 and 2 for kinds 0 to 3.
        // In the last case kind 0 is third and kind 2 is off, while kinds 1 and 3 fall back to 4
        // and 2.
        std::array<uint8_t, 4> got {};
        DecodeLinkOrder(c.order, got[0], got[1], got[2], got[3]);
        EXPECT_EQ(got, c.positions);
    }
}

TEST_F(AppSettingsTest, FolderRule)
{
    const std::string data = path("data/studies");
    store("DataPath", RegValue::String(data));
    store("ImagePath", RegValue::String(path("images") + "/"));
    // A regular file in the middle of the log path makes creating that folder fail, whatever
    // rights the test runs with.
    writeFile("plain-file", std::vector<uint8_t> { 1 });
    store("LogPath", RegValue::String(path("plain-file/logs"))); // cannot be created
    store("SharePath", RegValue::String(""));
    TAppSettings s = load();
    // A loaded folder ends in exactly one slash: it is added here, and not doubled for the image
    // path, which was stored with one. The load also created the missing directory.
    EXPECT_EQ(s.DataPath, data + "/");
    EXPECT_TRUE(std::filesystem::is_directory(data));
    EXPECT_EQ(s.ImagePath, path("images") + "/");
    EXPECT_EQ(s.LogPath, "");
    EXPECT_EQ(s.SharePath, "");

    // The folder check is the caller's: a refusing one leaves every folder unset.
    std::vector<std::string> asked;
    TAppSettings refused;
    LoadPreferences(*m_store, refused, *m_defaults, [&asked](const std::string& folder) {
        asked.push_back(folder);
        return false;
    });
    EXPECT_EQ(refused.DataPath, "");
    // The check receives the path with its slash already added, in the order data, image, log. The
    // empty share path is not asked about at all.
    EXPECT_EQ(asked, (std::vector<std::string> { data + "/", path("images") + "/", path("plain-file/logs") + "/" }));
}

TEST_F(AppSettingsTest, BlocksOfExactSize)
{
    store("EpisodeParams", block(240, 7));
    store("ColorTable", block(272, 9));
    TAppSettings s = load();
    ASSERT_TRUE(s.EpisodeParams.has_value());
    EXPECT_EQ((*s.EpisodeParams)[0], 7);
    EXPECT_EQ((*s.EpisodeParams)[239], static_cast<uint8_t>(7 + 239));
    ASSERT_TRUE(s.ColorTable.has_value());
    EXPECT_EQ((*s.ColorTable)[271], static_cast<uint8_t>(9 + 271));

    // One byte short and one byte long are both refused, so a block is taken whole or not at all.
    // The settings are loaded afresh, so nothing remains from the valid blocks above.
    store("EpisodeParams", block(239));
    store("ColorTable", block(273));
    s = load();
    EXPECT_FALSE(s.EpisodeParams.has_value());
    EXPECT_FALSE(s.ColorTable.has_value());
}

TEST_F(AppSettingsTest, HospitalExchangeParameters)
{
    // Ten bytes: four for the address, two little-endian ports and two flags. 0x10 0x27 is 0x2710
    // = 10000 and 0x11 0x27 is 10001; the flags are DedicatedInPort and then SendAecg.
    store("HL7Param", RegValue::Binary(std::vector<uint8_t> { 192, 168, 1, 20, 0x10, 0x27, 0x11, 0x27, 1, 0 }));
    const THL7Param p = load().HL7Param;
    EXPECT_EQ(p.ServerAddress, (std::array<uint8_t, 4> { 192, 168, 1, 20 }));
    EXPECT_EQ(p.OutPort, 10000);
    EXPECT_EQ(p.InPort, 10001);
    EXPECT_TRUE(p.DedicatedInPort);
    EXPECT_FALSE(p.SendAecg);
    // Encoding must reproduce the stored bytes exactly. In the defaults below, port 5000 is 0x1388
    // and so appears as 0x88 0x13.
    EXPECT_EQ(EncodeHL7Param(p), (std::array<uint8_t, 10> { 192, 168, 1, 20, 0x10, 0x27, 0x11, 0x27, 1, 0 }));
    EXPECT_EQ(EncodeHL7Param(THL7Param {}), (std::array<uint8_t, 10> { 0, 0, 0, 0, 0x88, 0x13, 0x88, 0x13, 0, 1 }));

    store("HL7Param", block(9));
    // Nine bytes are one too few, so the block is ignored and the default port remains.
    EXPECT_EQ(load().HL7Param.OutPort, 5000);
}

TEST_F(AppSettingsTest, SleepTimes)
{
    store("BegSleep", timeValue(22.5 / 24));
    store("EndSleep", RegValue::Binary(std::vector<uint8_t>(7, 0))); // not a date-time: ignored
    // The returned settings are not needed, because sleep times go to m_defaults.
    load();
    // 22:30 is 22.5 / 24 = 0.9375, which a double holds exactly, so an exact comparison works.
    EXPECT_EQ(m_defaults->BegSleep, 22.5 / 24);
    EXPECT_EQ(m_defaults->EndSleep, core::EncodeTime(7, 0, 0, 0));
}

TEST_F(AppSettingsTest, UserScales)
{
    store("Amplitude0", dword(10));
    store("Amplitude1", dword(7));
    // 10 is a built-in amplitude and adds nothing. 7 is new, so it is marked with a minus and
    // sorted in by magnitude, between 5 and 10.
    EXPECT_EQ(load().Amplitudes, (std::vector<int> { 5, -7, 10, 20 }));

    // Reading stops at the first number missing.
    remove("Amplitude0");
    // Amplitude1 is still stored, but with number 0 gone it is never reached.
    EXPECT_EQ(load().Amplitudes, (std::vector<int> { 5, 10, 20 }));

    store("Speed0", dword(1000));
    store("Speed1", dword(50));
    store("Speed2", dword(0)); // skipped: cannot be marked as the user's
    store("Speed3", dword(1000)); // listed already
    store("Speed4", dword(-125)); // its magnitude is listed already
    // This value has no positive counterpart in an int, so it cannot be turned into a magnitude.
    // It is skipped, and reading goes on to Speed6.
    store("Speed5", dword(-2147483647 - 1));
    store("Speed6", dword(750));
    // Just 1000, 50 and 750 remain as new. The list is ordered by magnitude, so the negative
    // entries stand among the built-in ones.
    EXPECT_EQ(load().Speeds, (std::vector<int> { -50, 125, 250, 500, -750, -1000 }));
}

TEST_F(AppSettingsTest, StoringScalesTellsWhetherTheyWereSaved)
{
    EXPECT_TRUE(StoreUserScales(*m_store, "Speed", { -75, 125 }));
    writeFile("blocked", std::vector<uint8_t> { 1 });
    // The hive's folder is really a regular file, so its settings file cannot be written and the
    // store has to report the failure.
    core::RegistryHive blocked(path("blocked") + "/settings.reg");
    TSettingsStore unwritable(blocked);
    EXPECT_FALSE(StoreUserScales(unwritable, "Speed", { -75, 125 }));
}

TEST_F(AppSettingsTest, StoredScalesReadBackTheSame)
{
    // Puts down five old entries, more than the two the next call writes, to show that the surplus
    // is cleared. If 32 to 34 survived, the next load would list them as scales.
    for (int n = 0; n < 5; ++n)
        store("Amplitude" + std::to_string(n), dword(30 + n));
    // Sorted by magnitude and containing the built-in 5, 10 and 20, because that is the form in
    // which load() returns it.
    const std::vector<int> list = { 5, -8, 10, 20, -40 };
    StoreUserScales(*m_store, "Amplitude", list);
    EXPECT_FALSE(m_store->isOpen());
    EXPECT_EQ(load().Amplitudes, list);

    m_store->openSection("Preference", false);
    int v = 0;
    // Only the negative entries are stored, numbered from 0 without gaps and without their sign:
    // -8 becomes 8 and -40 becomes 40. Limits of 0 and 0 do not restrict the number read.
    EXPECT_TRUE(m_store->readInt("Amplitude0", v, 0, 0));
    EXPECT_EQ(v, 8);
    EXPECT_TRUE(m_store->readInt("Amplitude1", v, 0, 0));
    EXPECT_EQ(v, 40);
    EXPECT_FALSE(m_store->valueExists("Amplitude2"));
    // The test opened the section itself, so it closes it before the store is used for saving and
    // loading again.
    m_store->closeSection();

    // A list without negative entries stores no numbers, and loading then gives just the built-in
    // speeds.
    StoreUserScales(*m_store, "Speed", { 125, 250, 500 });
    EXPECT_EQ(load().Speeds, (std::vector<int> { 125, 250, 500 }));
}
