/*
 * Covers the path from stored profile files to the settings in use. An index selects a record from
 * the profiles file, its norm items are gathered by owner from a second file, and a failed load
 * puts the built-in profile in place with index -1. Selecting a profile takes the same path and
 * then stores the resulting index in the settings. Older record sizes are recognised from the file
 * length and upgraded while reading. The last tests derive event and variation thresholds from a
 * profile.
 */
#include "foundation/profile.h"

#include <memory>

#include <gtest/gtest.h>

#include "core/fileio.h"
#include "foundation/recordtext.h"
#include "core/codepage.h"
#include "core/registry.h"
#include "support/scratchfolder.h"

namespace {

// Starts from a copy of the built-in profile, so just the name, the tachycardia limit and the
// marker are set here. The cleared marker is what tells such a profile from the built-in one,
// whose marker is 1.
std::unique_ptr<TProfileV27> userProfile(const char* name, int32_t tachy)
{
    auto p = std::make_unique<TProfileV27>(BuiltInProfile());
    p->SetName(name);
    p->TachyHr = tachy;
    p->BuiltInMarker = 0;
    return p;
}

// The owner is the zero-based position of a profile in the profiles file; it ties the item to that
// profile when the current one is loaded.
NormItem normItem(int32_t owner, const char* name, float threshold)
{
    NormItem item;
    InitNormItem(item, owner, name);
    item.Scale.Thresholds[0] = threshold;
    item.Scale.SetGradeText(0, "текст");
    return item;
}

// An older record with a name and a tachycardia threshold.
std::vector<uint8_t> oldRecord(std::size_t size, const char* name, int32_t tachy)
{
    ByteImage img(size);
    img.bytes(0, core::Utf8ToCp1251(name));
    img.i32(36, tachy);
    return img.data();
}

// The records of `profiles` one after another, as a profiles file holds them.
std::vector<uint8_t> encodeProfiles(std::initializer_list<const TProfileV27*> profiles)
{
    std::vector<uint8_t> bytes;
    // EncodeProfile appends to the vector, so the order of the arguments is the order of the
    // records, and with it their index.
    for (const TProfileV27* p : profiles)
        EncodeProfile(*p, bytes);
    return bytes;
}

// Gives each test fresh settings that already hold the built-in profile, and the paths of a
// profiles file, a norm items file and a header file. SetUp only names these files; a test that
// needs one writes it, and otherwise it counts as absent.
class ProfileFiles : public ScratchFolderTest
{
protected:
    void SetUp() override
    {
        ScratchFolderTest::SetUp();
        m_defaults = std::make_unique<TDefaults>();
        InitBuiltInProfile(*m_defaults);
        m_files = { path("p.pfa"), path("p.pfx"), path("p.pfm") };
    }

    std::string writeProfiles(const std::string& name, std::initializer_list<const TProfileV27*> profiles)
    {
        return writeFile(name, encodeProfiles(profiles));
    }

    std::string writeNorms(const std::string& name, std::initializer_list<NormItem> items)
    {
        std::vector<uint8_t> bytes;
        for (const NormItem& item : items)
            EncodeNormItem(item, bytes);
        return writeFile(name, bytes);
    }

    // Makes the profile at `index` of `profiles` the current one, as the program does at start.
    void loadCurrent(int index, const std::string& profiles)
    {
        // LoadCurrentProfile takes the index from the settings and not from an argument, so it is
        // set first. The same field is overwritten with -1 when the load falls back.
        m_defaults->Profile = index;
        LoadCurrentProfile(*m_defaults, profiles, m_files.NormItems);
    }

    // Index, name, marker and norm items have to change together. The count of 15 catches a
    // fallback that replaces the profile but keeps the norm items of the previous one.
    void expectBuiltInCurrent()
    {
        EXPECT_EQ(m_defaults->Profile, -1);
        EXPECT_EQ(m_defaults->CurrentProfile.NameText(), "Стандартный");
        EXPECT_EQ(m_defaults->CurrentProfile.BuiltInMarker, 1);
        EXPECT_EQ(m_defaults->CurrentNorms.Count(), 15);
    }

    std::unique_ptr<TDefaults> m_defaults;
    ProfileDataFiles m_files;
};

} // namespace

TEST(ProfileDefaults, InitBuiltInProfile)
{
    auto d = std::make_unique<TDefaults>();
    // Values other than the defaults are put in first, so that a field InitBuiltInProfile failed
    // to reset would show.
    d->Layout = 4;
    d->Profile = 2;
    d->DayFreq = 99;
    InitBuiltInProfile(*d);
    EXPECT_EQ(d->Layout, -1);
    EXPECT_EQ(d->Profile, -1);
    EXPECT_EQ(d->BegSleep, core::EncodeTime(23, 0, 0, 0));
    EXPECT_EQ(d->EndSleep, core::EncodeTime(7, 0, 0, 0));
    EXPECT_EQ(d->DayFreq, 15);
    EXPECT_EQ(d->NightFreq, 30);
    EXPECT_EQ(d->RepLevel, 30);
    EXPECT_EQ(d->BpSignal, 1);
    EXPECT_EQ(d->BpIndicate, 0);
    EXPECT_EQ(d->CurrentHeader.NameText(), "Стандартный");
    EXPECT_EQ(d->CurrentProfile.TachyHr, 120);
    EXPECT_EQ(d->CurrentNorms.Count(), 15);
    // A new TDefaults holds the same settings before start-up runs.
    const auto fresh = std::make_unique<TDefaults>();
    EXPECT_EQ(fresh->BegSleep, d->BegSleep);
    EXPECT_EQ(fresh->EndSleep, d->EndSleep);
    EXPECT_EQ(fresh->Layout, -1);
}

TEST_F(ProfileFiles, HeaderByLayout)
{
    std::vector<uint8_t> bytes;
    ProfileHeader h;
    SetFieldText(h.Name, "Холтер 3 канала");
    h.SetupC = 1;
    EncodeProfileHeader(h, bytes);
    SetFieldText(h.Name, "Холтер 12 каналов");
    EncodeProfileHeader(h, bytes);
    const std::string pfm = writeFile("set-ups.pfm", bytes);

    // The layout is a zero-based record index, so 1 is the second header written above.
    m_defaults->Layout = 1;
    LoadProfileHeader(*m_defaults, pfm);
    EXPECT_EQ(m_defaults->Layout, 1);
    EXPECT_EQ(m_defaults->CurrentHeader.NameText(), "Холтер 12 каналов");

    struct Case
    {
        const char* what;
        int layout;
        std::string file;
    };
    // The good file holds records 0 and 1, which makes 2 the first index past its end. The 47
    // bytes are too few for even record 0.
    const Case fallbacks[] = {
        { "beyond the end", 2, pfm },
        { "negative", -3, pfm },
        { "47 bytes", 0, writeFile("short.pfm", std::vector<uint8_t>(47, 1)) },
        { "no file", 0, path("none.pfm") },
    };
    for (const Case& c : fallbacks) {
        m_defaults->Layout = c.layout;
        // By now h carries the name of the 12-channel header. Putting it back before each case
        // means the built-in name can only come from the load itself, not from the case before.
        m_defaults->CurrentHeader = h;
        LoadProfileHeader(*m_defaults, c.file);
        EXPECT_EQ(m_defaults->Layout, -1) << c.what;
        EXPECT_EQ(m_defaults->CurrentHeader.NameText(), "Стандартный") << c.what;
    }
}

TEST_F(ProfileFiles, CurrentProfileWithItsNormItems)
{
    const auto first = userProfile("Первый", 130);
    const auto second = userProfile("Второй", 140);
    writeProfiles("p.pfa", { first.get(), second.get() });
    std::vector<uint8_t> norms;
    // Owners 0, 1, 1 and -1: loading profile 1 must pick the two middle items and keep their file
    // order, so the threshold 2 comes first and "УО" second.
    for (const NormItem& item :
        { normItem(0, "PWV", 1), normItem(1, "PWV", 2), normItem(1, "УО", 3), normItem(-1, "ASI", 4) })
        EncodeNormItem(item, norms);
    norms.resize(norms.size() + 100, 0x01); // a short tail: dropped
    writeFile("p.pfx", norms);

    loadCurrent(1, m_files.Profiles);
    EXPECT_EQ(m_defaults->Profile, 1);
    EXPECT_EQ(m_defaults->CurrentProfile.NameText(), "Второй");
    EXPECT_EQ(m_defaults->CurrentProfile.TachyHr, 140);
    ASSERT_EQ(m_defaults->CurrentNorms.Count(), 2);
    EXPECT_EQ(m_defaults->CurrentNorms.GetItem(0)->Scale.Thresholds[0], 2.0f);
    EXPECT_EQ(m_defaults->CurrentNorms.GetItem(1)->NameText(), "УО");

    // Without a ".pfx" the profile has no norm items.
    std::filesystem::remove(m_files.NormItems);
    // The two items of the earlier load must not linger. A profile found without a norm items file
    // gets an empty list, not the 15 built-in items, which belong to the fallback alone.
    loadCurrent(0, m_files.Profiles);
    EXPECT_EQ(m_defaults->CurrentProfile.NameText(), "Первый");
    EXPECT_EQ(m_defaults->CurrentNorms.Count(), 0);
}

TEST_F(ProfileFiles, FallsBackToTheBuiltInProfile)
{
    const auto first = userProfile("Первый", 130);
    const auto second = userProfile("Второй", 140);
    const std::vector<uint8_t> two = encodeProfiles({ first.get(), second.get() });
    std::vector<uint8_t> misaligned = two;
    // One byte less than two whole records fits no known record size, so even record 0, which is
    // complete, is not read.
    misaligned.pop_back();

    struct Case
    {
        const char* what;
        int profile;
        std::string file;
    };
    // The last case has a valid older size with three records, 0 to 2, so index 3 fails by its
    // position and not by the format.
    const Case cases[] = {
        { "index beyond the end", 2, writeFile("two.pfa", two) },
        { "size no multiple of any record", 0, writeFile("odd.pfa", misaligned) },
        { "empty file", 0, writeFile("empty.pfa", {}) },
        { "no file", 0, path("none.pfa") },
        { "74,000 multiple, short record", 3, writeFile("old.pfa", std::vector<uint8_t>(3 * 74000, 0)) },
    };
    for (const Case& c : cases) {
        // Another profile and an empty norm list are set before each case, so the fallback has to
        // restore both.
        m_defaults->CurrentProfile = *first;
        m_defaults->CurrentNorms.Clear();
        loadCurrent(c.profile, c.file);
        SCOPED_TRACE(c.what);
        expectBuiltInCurrent();
    }

    // A negative "Profile" leaves everything as it is.
    m_defaults->CurrentProfile = *first;
    loadCurrent(-1, path("two.pfa"));
    EXPECT_EQ(m_defaults->CurrentProfile.NameText(), "Первый");
}

TEST_F(ProfileFiles, OlderFilesAreUpgradedWhenRead)
{
    std::vector<uint8_t> bytes;
    for (const char* name : { "Один", "Два", "Три" }) {
        const auto record = oldRecord(74000, name, 111);
        bytes.insert(bytes.end(), record.begin(), record.end());
    }
    writeFile("p.pfa", bytes);
    // Three records of 74,000 bytes make 222,000, which is no multiple of the current 118,496.
    // Index 1 then starts at byte 74,000, counted in the old size and not in the current one.
    loadCurrent(1, m_files.Profiles);
    EXPECT_EQ(m_defaults->Profile, 1);
    EXPECT_EQ(m_defaults->CurrentProfile.NameText(), "Два");
    EXPECT_EQ(m_defaults->CurrentProfile.TachyHr, 111);
    // An upgraded record counts as a user's profile, so its marker is 0.
    EXPECT_EQ(m_defaults->CurrentProfile.BuiltInMarker, 0);
    for (const NormScale& s : m_defaults->CurrentProfile.BpNormsOf(BpNormBlock::VegetativeIndex))
        EXPECT_EQ(s.Thresholds[0], 0.0f);

    const auto record81 = oldRecord(81000, "Восемьдесят один", 99);
    writeFile("p.pfa", record81);
    loadCurrent(0, m_files.Profiles);
    EXPECT_EQ(m_defaults->CurrentProfile.NameText(), "Восемьдесят один");
    EXPECT_EQ(m_defaults->CurrentProfile.TachyHr, 99);

    // Starts as false, so the true expected below must have been written by ReadProfileFile.
    bool oldFormat = false;
    const auto all = ReadProfileFile(m_files.Profiles, &oldFormat);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_TRUE(oldFormat);
}

TEST(ProfileRecordSizes, CurrentRecordsTakePrecedence)
{
    // Zero is a multiple of any size; the current size is tried first, so an empty file counts as
    // the current format with no records.
    EXPECT_EQ(ProfileRecordSizeOf(0), kProfileSize);
    EXPECT_EQ(ProfileRecordSizeOf(2 * kProfileSize), kProfileSize);
    // 548,044,000 bytes is a multiple of both 118,496 and 74,000.
    EXPECT_EQ(ProfileRecordSizeOf(548044000), kProfileSize);
    EXPECT_EQ(ProfileRecordSizeOf(3 * 74000), kProfileSize74000);
    // This length is a multiple of both old sizes, and 74,000 is tried before 81,000. The product,
    // 5,994,000,000, does not fit 32 bits, hence the ull suffix.
    EXPECT_EQ(ProfileRecordSizeOf(74000ull * 81000), kProfileSize74000);
    EXPECT_EQ(ProfileRecordSizeOf(2 * 81000), kProfileSize81000);
    // A result of 0 means that no record size divides the length.
    EXPECT_EQ(ProfileRecordSizeOf(kProfileSize + 1), 0u);
}

TEST_F(ProfileFiles, WholeFileForTheProfileList)
{
    const auto first = userProfile("Первый", 130);
    const auto second = userProfile("Второй", 140);
    std::vector<uint8_t> bytes = encodeProfiles({ first.get(), second.get() });
    const std::string pfa = writeFile("list.pfa", bytes);

    // Starts as true, so the false expected for current records must have been written by the
    // call.
    bool oldFormat = true;
    auto profiles = ReadProfileFile(pfa, &oldFormat);
    ASSERT_EQ(profiles.size(), 2u);
    EXPECT_FALSE(oldFormat);
    EXPECT_EQ(profiles[1].NameText(), "Второй");

    // Written back, the file is the same byte for byte.
    std::vector<uint8_t> again;
    for (const TProfileV27& p : profiles)
        EncodeProfile(p, again);
    ASSERT_TRUE(core::WriteFileAtomically(path("again.pfa"), again));
    EXPECT_EQ(readFile(path("again.pfa")), bytes);

    // With one byte too many the whole file is refused; the two complete records are not returned
    // either.
    bytes.push_back(0);
    EXPECT_TRUE(ReadProfileFile(writeFile("odd.pfa", bytes), &oldFormat).empty());
    EXPECT_FALSE(oldFormat);
    EXPECT_TRUE(ReadProfileFile(path("none.pfa")).empty());
    // Two 74,000-byte records read as upgraded profiles.
    std::vector<uint8_t> old = oldRecord(74000, "А", 1);
    // The second record differs in its name, so finding "Б" at index 1 shows that the reader
    // advanced by the old record size.
    const auto b = oldRecord(74000, "Б", 2);
    old.insert(old.end(), b.begin(), b.end());
    profiles = ReadProfileFile(writeFile("old.pfa", old), &oldFormat);
    ASSERT_EQ(profiles.size(), 2u);
    EXPECT_TRUE(oldFormat);
    EXPECT_EQ(profiles[1].NameText(), "Б");
}

TEST_F(ProfileFiles, SelectProfileTellsWhetherTheChoiceWasSaved)
{
    core::RegistryHive hive(path("settings.reg"));
    TSettingsStore store(hive);
    EXPECT_TRUE(SelectProfile(*m_defaults, -1, m_files, store));
    // A plain file takes the name that the settings path below uses as a folder, so the settings
    // file cannot be created there.
    writeFile("blocked", std::vector<uint8_t> { 1 });
    core::RegistryHive blocked(path("blocked") + "/settings.reg");
    TSettingsStore unwritable(blocked);
    // The result speaks of the save alone: the built-in profile is still the current one after the
    // failure.
    EXPECT_FALSE(SelectProfile(*m_defaults, -1, m_files, unwritable));
    expectBuiltInCurrent();
}

TEST_F(ProfileFiles, SelectProfileStoresTheResult)
{
    core::RegistryHive hive(path("settings.reg"));
    TSettingsStore store(hive);
    const auto first = userProfile("Первый", 130);
    writeProfiles("p.pfa", { first.get() });
    writeNorms("p.pfx", { normItem(0, "PWV", 1) });

    int stored = 99;
    SelectProfile(*m_defaults, 0, m_files, store);
    EXPECT_EQ(m_defaults->Profile, 0);
    EXPECT_EQ(m_defaults->CurrentProfile.NameText(), "Первый");
    EXPECT_EQ(m_defaults->CurrentNorms.Count(), 1);
    // The section is opened again before each read, because SelectProfile has used the same store
    // in between. The 99 put into the variable above would show a read that stored nothing.
    ASSERT_TRUE(store.openSection("Preference", false));
    EXPECT_TRUE(store.readInt("Profile", stored, 0, 0));
    EXPECT_EQ(stored, 0);

    // The index stored is the one left after loading, not the one asked for: 3 is requested and -1
    // is saved, so the next start does not look for the absent record again.
    SelectProfile(*m_defaults, 3, m_files, store); // no such record
    expectBuiltInCurrent();
    ASSERT_TRUE(store.openSection("Preference", false));
    EXPECT_TRUE(store.readInt("Profile", stored, 0, 0));
    EXPECT_EQ(stored, -1);

    // Profile 0 is made current first, so that the following call has something to undo. Here a
    // negative index brings in the built-in profile, unlike in LoadCurrentProfile, which leaves
    // everything as it is.
    SelectProfile(*m_defaults, 0, m_files, store);
    SelectProfile(*m_defaults, -5, m_files, store);
    expectBuiltInCurrent();
    store.openSection("Preference", false);
    store.readInt("Profile", stored, 0, 0);
    EXPECT_EQ(stored, -1);
}

// Byte 2 is half the day interval rounded up (15 gives 7.5, so 8), bytes 3 and 4 are the two heart
// rates. Bytes 5 and 6 both get the larger ST magnitude: elevation 5 with depression -25 gives 25
// twice. Values are held between 0 and 255, so a rate of -4 becomes 0.
TEST(EventThresholds, FromTheCurrentProfile)
{
    auto d = std::make_unique<TDefaults>();
    InitBuiltInProfile(*d);
    struct Case
    {
        int dayFreq;
        int32_t tachy, brady, elevation, depression;
        std::array<uint8_t, 5> bytes; // bytes 2 to 6
    };
    const Case cases[] = {
        { 15, 120, 50, 10, -10, { 8, 120, 50, 10, 10 } },
        { 5, 120, 50, 10, -10, { 3, 120, 50, 10, 10 } },
        { 7, 120, 50, 10, -10, { 4, 120, 50, 10, 10 } }, // 3.5 rounds up
        { 180, 120, 50, 10, -10, { 90, 120, 50, 10, 10 } },
        { 15, 120, 50, 12, -12, { 8, 120, 50, 12, 12 } },
        { 15, 120, 50, 30, -20, { 8, 120, 50, 30, 30 } },
        { 15, 120, 50, 5, -25, { 8, 120, 50, 25, 25 } },
        // Beyond a byte: held at 255 rather than wrapped (300 would become 44).
        { 15, 300, -4, 400, 0, { 8, 255, 0, 255, 255 } },
    };
    for (const Case& c : cases) {
        d->DayFreq = c.dayFreq;
        d->CurrentProfile.TachyHr = c.tachy;
        d->CurrentProfile.BradyHr = c.brady;
        d->CurrentProfile.StElevation = c.elevation;
        d->CurrentProfile.StDepression = c.depression;
        EventThresholds t;
        // The filler shows that the bytes outside 2 to 6 are zeroed too and not left as they were.
        t.fill(0xEE);
        DefaultEventThresholds(t, *d);
        EventThresholds expected {};
        std::copy(c.bytes.begin(), c.bytes.end(), expected.begin() + 2);
        EXPECT_EQ(t, expected) << c.dayFreq << " " << c.tachy << " " << c.elevation;
    }
    EventThresholds t;
    t.fill(1);
    ClearEventThresholds(t);
    EXPECT_EQ(t, EventThresholds {});
}

// The last non-negative response is the reference, and each threshold is reference * 100 /
// response. For 50, 100, -1 the reference is 100, which gives 200 and 100, while the negative
// third entry keeps its default 233. If the reference is missing or 0, the defaults stay
// throughout.
TEST(VariationThresholds, DerivedFromTheResponse)
{
    const TProfileV27& p = BuiltInProfile(); // defaults 304, 275, 233, 188, 156, 134, 115, 100
    struct Case
    {
        const char* what;
        std::vector<int32_t> response;
        int count;
        std::vector<int32_t> expected;
    };
    // Some results by numbers: 10 * 100 / 3 is 333, cut and not rounded. With 100000 and 1 the
    // first quotient is 0, so the default 304 is used. With 1 and 2147483647 the first exceeds the
    // int range and is held at its maximum.
    const Case cases[] = {
        { "a reference from the last non-negative value", { 50, 100, -1 }, 3, { 200, 100, 233 } },
        { "no reference", { -1, -2, -3 }, 3, { 304, 275, 233 } },
        { "a zero reference", { 10, 20, 0 }, 3, { 304, 275, 233 } },
        { "a zero response", { 0, 40, 80 }, 3, { 304, 200, 100 } },
        { "truncated toward zero", { 3, 7, 10 }, 3, { 333, 142, 100 } },
        { "below one percent", { 100000, 1 }, 2, { 304, 100 } },
        { "beyond the int range", { 1, 2147483647 }, 2, { 2147483647, 100 } },
        { "count beyond 16", std::vector<int32_t>(20, 5), 20, std::vector<int32_t>(16, 100) },
        { "negative count", { 5 }, -1, {} },
    };
    for (const Case& c : cases) {
        // The output has exactly as many places as values expected, and -99 marks a place that was
        // not written.
        std::vector<int32_t> out(c.expected.size(), -99);
        DeriveVariationThresholds(p, c.response, out, c.count);
        EXPECT_EQ(out, c.expected) << c.what;
    }
    // Never written beyond the spans given.
    std::vector<int32_t> out(2, -99);
    // A count of 4 meets an output of two places: the shorter span limits the writing, and equal
    // responses give 100 percent.
    DeriveVariationThresholds(p, std::vector<int32_t> { 10, 10, 10, 10 }, out, 4);
    EXPECT_EQ(out, (std::vector<int32_t> { 100, 100 }));
}
