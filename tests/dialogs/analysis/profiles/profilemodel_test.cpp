/*
 * Drives the list of analysis profiles with no window: scripted answers stand in for the message
 * boxes, and the tests check both the model and the bytes that reach the disk. Entry 0 of the
 * model is the built-in profile, so stored record n becomes entry n + 1, while the Owner of a norm
 * item counts stored records from 0. Profiles and norm items lie in two separate files tied
 * together only by that Owner, which is why creating, deleting and saving are checked on both. The
 * usual course is to write records, open a model, change it, call Ok and then read the files back
 * or open a second model.
 */
#include "dialogs/analysis/profiles/profilemodel.h"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "abpm/bpgeneral.h"
#include "support/scratchfolder.h"

namespace {

// A user profile made from the built-in one, under its own name.
TProfileV27 userProfile(const std::string& name, int maxClusters = 12)
{
    // The name array is zeroed before the new name goes in, so no bytes of the built-in name can
    // stand behind a shorter one. Clearing BuiltInMarker turns the copy into a user record.
    TProfileV27 profile = BuiltInProfile();
    profile.Name.fill(0);
    profile.SetName(name);
    profile.BuiltInMarker = 0;
    profile.MaxClusters = maxClusters;
    return profile;
}

// A stored norm item of a user profile: the additional parameter `parameter`, one grade text.
NormItem storedItem(int owner, int parameter, const std::string& text)
{
    // The item is stored under the parameter's short name, and the model matches it by that name
    // on loading, so the name is taken from the filled parameter table instead of being spelled
    // out here.
    TBpGeneral parameters;
    TBpGeneral::Fill(parameters);
    NormItem item;
    InitNormItem(item, owner, parameters.Items(parameter).ShortName);
    // One threshold goes with two different texts. itemText reads text 0 only, so a mix-up of the
    // two would show as an unexpected " выше".
    item.Scale.Thresholds = { 10.0f, 0.0f, 0.0f };
    item.Scale.SetGradeText(0, text);
    item.Scale.SetGradeText(1, text + " выше");
    return item;
}

// What the dialog asked, with scripted answers.
struct AskLog
{
    // Both lists grow by one for each question, so their size also proves how often the model
    // asked.
    std::vector<std::string> texts;
    std::vector<std::string> captions;
    int answer = kProfileAnswerYes;

    // The callback holds a pointer to this log and reads `answer` when it is called. A test can
    // therefore change the answer between two calls, but the log has to outlive every use of the
    // callback.
    TProfileAsk ask()
    {
        return [this](const std::string& text, const std::string& caption, int) {
            texts.push_back(text);
            captions.push_back(caption);
            return answer;
        };
    }
};

// Gives each test its own scratch folder with the three data paths, and writes input files through
// the program's own encoders, so that the tests do not depend on the record layout.
class ProfileModelFiles : public ScratchFolderTest
{
protected:
    ProfileDataFiles files() const { return { path("holter.pfa"), path("holter.pfx"), path("holter.pfm") }; }

    void writeProfiles(const std::vector<TProfileV27>& profiles) const
    {
        // The encoder appends to the vector, so the records stand back to back in the order given.
        // That position is the number the Owner of a norm item refers to.
        std::vector<uint8_t> bytes;
        for (const auto& p : profiles)
            EncodeProfile(p, bytes);
        writeFile("holter.pfa", bytes);
    }
    void writeItems(const std::vector<NormItem>& items) const
    {
        std::vector<uint8_t> bytes;
        for (const auto& item : items)
            EncodeNormItem(item, bytes);
        writeFile("holter.pfx", bytes);
    }
    // Each call builds a new model from the files as they are at that moment, so a second call
    // shows what was really saved and not what an earlier model still remembers.
    TProfileModel opened() const
    {
        TProfileModel model;
        model.Open(files());
        return model;
    }
    // The first grade text of additional parameter `parameter` in entry `entry`.
    static std::string itemText(TProfileModel& model, int entry, int parameter)
    {
        // The entry counts the built-in profile as 0. The item pointer is used without a check, so
        // the parameter must be one the entry has, 0 to 52 for its 53 items.
        return model.ProfileNorms[static_cast<std::size_t>(entry)].GetItem(parameter)->Scale.GradeText(0);
    }
};

TEST_F(ProfileModelFiles, WithoutFilesOnlyTheBuiltInProfileIsListedAndOkWritesEmptyFiles)
{
    TProfileModel model = opened();
    ASSERT_EQ(model.Count(), 1);
    EXPECT_EQ(model.LineText(0), "Стандартный");
    // The norms run parallel to the entries, one full set for each, and the set is complete even
    // when no file supplied a single item.
    EXPECT_EQ(model.ProfileNorms.size(), 1u);
    EXPECT_EQ(model.ProfileNorms[0].Count(), 53);
    EXPECT_FALSE(model.Editable());
    EXPECT_FALSE(model.CanDelete());

    AskLog log;
    // Only user profiles are written. With none in the list both files are still created, with a
    // length of zero.
    EXPECT_EQ(model.Ok(files(), "Комплекс «Холтер-ЮКС»", log.ask()), 1);
    EXPECT_TRUE(log.texts.empty());
    EXPECT_TRUE(model.Saved);
    ASSERT_TRUE(std::filesystem::exists(path("holter.pfa")));
    ASSERT_TRUE(std::filesystem::exists(path("holter.pfx")));
    EXPECT_EQ(std::filesystem::file_size(path("holter.pfa")), 0u);
    EXPECT_EQ(std::filesystem::file_size(path("holter.pfx")), 0u);
}

TEST_F(ProfileModelFiles, OlderRecordsAskBeforeTheUpgradeAndNoKeepsTheFiles)
{
    // Two whole records of the older size, zero except for the first byte of each. The size alone
    // has to reveal the format, and the built-in entry brings the count to 3.
    std::vector<uint8_t> old(2 * kProfileSize74000, 0);
    old[0] = 'A';
    old[kProfileSize74000] = 'B';
    writeFile("holter.pfa", old);
    TProfileModel model = opened();
    ASSERT_EQ(model.Count(), 3);
    EXPECT_TRUE(model.OldFormat);

    AskLog log;
    log.answer = 7; // Нет
    // Any answer but yes stops Ok before it writes: the result is 0, the profile file keeps its
    // bytes and the norm file is not even created.
    EXPECT_EQ(model.Ok(files(), "Комплекс «Холтер-ЮКС»", log.ask()), 0);
    ASSERT_EQ(log.texts.size(), 1u);
    EXPECT_EQ(log.texts[0],
        "Профили анализа будут сохранены в новом формате.\nВы не сможете использовать эти профили в предыдущих\n"
        "версиях (ниже 2.7) комплекса «Холтер-ЮКС». Продолжить?");
    EXPECT_EQ(log.captions[0], "Предупреждение");
    EXPECT_FALSE(model.Saved);
    EXPECT_EQ(readFile(path("holter.pfa")), old);
    EXPECT_FALSE(std::filesystem::exists(path("holter.pfx")));

    // The same model is asked again, which shows that a refusal leaves it usable. The two records
    // are now written at the current record size.
    log.answer = kProfileAnswerYes;
    EXPECT_EQ(model.Ok(files(), "Комплекс «Холтер-ЮКС»", log.ask()), 1);
    EXPECT_EQ(std::filesystem::file_size(path("holter.pfa")), 2 * kProfileSize);
}

TEST_F(ProfileModelFiles, AnEmptyFileHoldsCurrentRecordsAndAsksNothing)
{
    // A length of zero is a multiple of every record size, so it cannot tell the formats apart. It
    // has to count as current, or a file saved without user profiles would bring up the upgrade
    // question.
    writeFile("holter.pfa", std::vector<uint8_t>());
    TProfileModel model = opened();
    EXPECT_EQ(model.Count(), 1);
    EXPECT_FALSE(model.OldFormat);
    AskLog log;
    EXPECT_EQ(model.Ok(files(), "Комплекс «Холтер-ЮКС»", log.ask()), 1);
    EXPECT_TRUE(log.texts.empty());
}

TEST_F(ProfileModelFiles, StoredItemsMergeIntoTheirOwnersAndUnmatchedOnesAreDropped)
{
    writeProfiles({ userProfile("Первый"), userProfile("Второй") });
    // The owner of this item is valid and only its name is unknown, so it tests the match by name
    // apart from the match by owner.
    NormItem stray = storedItem(0, 3, "чужой");
    stray.Name.fill(0);
    stray.Name[0] = 'X'; // no parameter has this name
    // The items stand out of owner order on purpose. With two profiles the valid owners are 0 and
    // 1; 5 lies past the end, and the largest int would overflow if the entry were computed as
    // owner + 1 before a range check. The smallest int is written as a subtraction because
    // 2147483648 does not fit an int literal.
    writeItems({ storedItem(1, 3, "второго"), storedItem(0, 3, "первого"), stray, storedItem(5, 3, "ничей"),
        storedItem(2147483647, 3, "ничей"), storedItem(-2147483647 - 1, 3, "ничей") });
    TProfileModel model = opened();
    ASSERT_EQ(model.Count(), 3);
    EXPECT_EQ(itemText(model, 1, 3), "первого");
    EXPECT_EQ(itemText(model, 2, 3), "второго");
    // Owner stays the number of the stored record, one less than the entry it was merged into.
    EXPECT_EQ(model.ProfileNorms[1].GetItem(3)->Owner, 0);
    EXPECT_EQ(model.ProfileNorms[2].GetItem(3)->Owner, 1);
    // A stored item fills the place of the parameter with the same name and is not appended, so
    // each entry still has 53 items and the unknown name appears nowhere.
    for (int entry = 0; entry < 3; ++entry) {
        EXPECT_EQ(model.ProfileNorms[static_cast<std::size_t>(entry)].Count(), 53) << entry;
        EXPECT_EQ(model.ProfileNorms[static_cast<std::size_t>(entry)].FindByName("X"), nullptr);
    }
}

TEST_F(ProfileModelFiles, AProfileMadeFromTheBuiltInOneCarriesTheBuiltInHemodynamicNorms)
{
    TProfileModel model = opened();
    // A separately loaded set of defaults serves as the yardstick, so the expected norms do not
    // come from the model under test.
    TProfileEx builtIn;
    builtIn.LoadDefaults();
    const NormItem& first = *builtIn.GetItem(0);
    ASSERT_NE(model.ProfileNorms[0].FindByName(first.NameText()), nullptr);
    EXPECT_EQ(model.ProfileNorms[0].FindByName(first.NameText())->Scale.GradeText(0), first.Scale.GradeText(0));

    // The built-in record is encoded before anything is edited. Comparing encoded bytes at the end
    // covers all encoded fields at once, not just the two changed below.
    const std::vector<uint8_t> before = [] {
        std::vector<uint8_t> bytes;
        EncodeProfile(BuiltInProfile(), bytes);
        return bytes;
    }();
    model.CreateProfile("Новый", "Стандартный");
    // These edits must land in the new profile's own copy. If the model handed out the shared
    // built-in record, the comparison at the end would fail.
    model.CurrentProfile()->MaxClusters = 3;
    model.CurrentProfile()->StLeadMask = 0;
    AskLog log;
    ASSERT_EQ(model.Ok(files(), "Комплекс «Холтер-ЮКС»", log.ask()), 1);

    const std::vector<NormItem> written = ReadNormItemsFile(path("holter.pfx"));
    // Only items with some grade text are expected in the file, so the number is counted from the
    // defaults instead of being fixed here.
    int withText = 0;
    for (int i = 0; i < builtIn.Count(); ++i)
        withText += NormItemHasText(builtIn.GetItem(i)->Scale) ? 1 : 0;
    // Without this check, defaults that had no texts at all would let the size comparison pass as
    // 0 equals 0.
    ASSERT_GT(withText, 0);
    ASSERT_EQ(static_cast<int>(written.size()), withText);
    // The new profile is entry 1 of the list but the first stored record, hence owner 0.
    for (const NormItem& item : written)
        EXPECT_EQ(item.Owner, 0);
    EXPECT_EQ(written[0].NameText(), first.NameText());

    // The program's own built-in record is never touched by the dialog.
    std::vector<uint8_t> after;
    EncodeProfile(BuiltInProfile(), after);
    EXPECT_EQ(after, before);
}

TEST_F(ProfileModelFiles, DeletingTheSecondOfThreeKeepsTheThirdWithItsOwnTexts)
{
    writeProfiles({ userProfile("Первый"), userProfile("Второй"), userProfile("Третий") });
    writeItems({ storedItem(0, 0, "первого"), storedItem(1, 0, "второго"), storedItem(2, 0, "третьего") });
    TProfileModel model = opened();
    // Selects entry 2, which is stored record 1, "Второй".
    model.Select(2);
    AskLog log;
    ASSERT_TRUE(model.Delete(log.ask()));
    EXPECT_EQ(log.texts[0], "Удалить профиль анализа «Второй»?");
    EXPECT_EQ(log.captions[0], "Удаление");
    // The index stays at 2, where the third profile has moved up to fill the gap.
    EXPECT_EQ(model.ProfileIndex, 2);
    EXPECT_EQ(model.Name(2), "Третий");
    // The owner has to drop from 2 to 1 together with the record. Left at 2 it would point past
    // the two remaining profiles, and the texts would be lost on the next opening.
    EXPECT_EQ(model.ProfileNorms[2].GetItem(0)->Owner, 1);
    ASSERT_EQ(model.Ok(files(), "Комплекс «Холтер-ЮКС»", log.ask()), 1);

    TProfileModel reopened = opened();
    ASSERT_EQ(reopened.Count(), 3);
    EXPECT_EQ(reopened.Name(2), "Третий");
    EXPECT_EQ(itemText(reopened, 1, 0), "первого");
    EXPECT_EQ(itemText(reopened, 2, 0), "третьего");
}

TEST_F(ProfileModelFiles, DeletingNeedsYesAndTheLastEntryLeavesTheNewLastSelected)
{
    // The empty name checks that the question shows the placeholder the list uses, not a pair of
    // empty quotes.
    writeProfiles({ userProfile("Первый"), userProfile("") });
    TProfileModel model = opened();
    model.Select(2);
    AskLog log;
    log.answer = 7;
    EXPECT_FALSE(model.Delete(log.ask()));
    EXPECT_EQ(log.texts[0], "Удалить профиль анализа «(Без имени)»?");
    EXPECT_EQ(model.Count(), 3);
    log.answer = kProfileAnswerYes;
    EXPECT_TRUE(model.Delete(log.ask()));
    // Three entries become two and the index 2 no longer exists, so the selection falls back to 1.
    EXPECT_EQ(model.Count(), 2);
    EXPECT_EQ(model.ProfileIndex, 1);
    // The built-in entry is refused even though the scripted answer is still yes.
    model.Select(0);
    EXPECT_FALSE(model.Delete(log.ask()));
    EXPECT_EQ(model.Count(), 2);
}

TEST_F(ProfileModelFiles, CancelAndAnUnchangedSaveLeaveTheFilesByteIdentical)
{
    writeProfiles({ userProfile("Первый"), userProfile("Второй") });
    writeItems({ storedItem(0, 0, "первого"), storedItem(1, 7, "второго") });
    {
        // One save comes first, so the bytes remembered below were written by Ok itself. The later
        // comparison is then between two saves and not between a save and the hand-made input.
        TProfileModel model = opened();
        AskLog log;
        ASSERT_EQ(model.Ok(files(), "Комплекс «Холтер-ЮКС»", log.ask()), 1);
    }
    const auto pfa = readFile(path("holter.pfa"));
    const auto pfx = readFile(path("holter.pfx"));
    {
        // Cancel: created and edited profiles are simply dropped with the model.
        TProfileModel model = opened();
        model.CreateProfile("Новый", "Первый");
        model.CurrentProfile()->TachyHr = 150;
        model.Select(1);
        model.SetCurrentName("Другое");
    }
    EXPECT_EQ(readFile(path("holter.pfa")), pfa);
    EXPECT_EQ(readFile(path("holter.pfx")), pfx);

    // Loading and saving with no change in between must reproduce both files exactly, which also
    // fixes the order of the records and items.
    TProfileModel model = opened();
    AskLog log;
    ASSERT_EQ(model.Ok(files(), "Комплекс «Холтер-ЮКС»", log.ask()), 1);
    EXPECT_EQ(readFile(path("holter.pfa")), pfa);
    EXPECT_EQ(readFile(path("holter.pfx")), pfx);
}

TEST_F(ProfileModelFiles, AFailedSaveShowsTheErrorKeepsTheDialogOpenAndTheOldFiles)
{
    writeProfiles({ userProfile("Первый") });
    writeItems({ storedItem(0, 0, "первого") });
    const auto pfa = readFile(path("holter.pfa"));
    const auto pfx = readFile(path("holter.pfx"));
    // An ordinary file takes the place of a folder. No path below it can be created, whatever
    // rights the test runs with.
    writeFile("blocker", std::vector<uint8_t> { 1 });

    TProfileModel model = opened();
    model.CreateProfile("Новый", "Первый");
    AskLog log;
    // ".pfa" can be written, ".pfx" cannot: neither file is replaced.
    ProfileDataFiles target = files();
    // Only the norm file is redirected, so the failure strikes the second of the two files.
    // Replacing the profiles alone would leave the owners in the old norm file pointing at the
    // wrong records.
    target.NormItems = path("blocker") + "/holter.pfx";
    EXPECT_EQ(model.Ok(target, "Комплекс «Холтер-ЮКС»", log.ask()), 0);
    ASSERT_EQ(log.texts.size(), 1u);
    EXPECT_EQ(log.texts[0], "Не удалось сохранить профили анализа в файл «" + target.NormItems + "»");
    EXPECT_EQ(log.captions[0], "Ошибка");
    EXPECT_FALSE(model.Saved);
    EXPECT_EQ(readFile(path("holter.pfa")), pfa);
    EXPECT_EQ(readFile(path("holter.pfx")), pfx);

    // A folder that cannot be written at all.
    log.texts.clear();
    // Here both targets are unwritable and the message names the profile file. The texts were
    // cleared before, so at(0) is the new message.
    const ProfileDataFiles nowhere { path("blocker") + "/holter.pfa", path("blocker") + "/holter.pfx", "" };
    EXPECT_EQ(model.Ok(nowhere, "Комплекс «Холтер-ЮКС»", log.ask()), 0);
    EXPECT_EQ(log.texts.at(0), TProfileModel::WriteErrorMessage(nowhere.Profiles));
    // The failed saves cost no data in memory: the built-in, the stored and the new profile are
    // all still listed, and another Ok can be tried.
    EXPECT_EQ(model.Count(), 3);
    // No file with ".part" in its name may stay in the folder after either failure.
    for (const auto& entry : std::filesystem::directory_iterator(m_dir))
        EXPECT_EQ(entry.path().filename().string().find(".part"), std::string::npos) << entry.path();
}

TEST(ProfileModel, NamesAreCutCheckedAndMarked)
{
    TProfileModel model;
    // Paths that do not exist leave just the built-in entry, so these tests need no scratch
    // folder.
    model.Open({ "/nonexistent/holter.pfa", "/nonexistent/holter.pfx", "" });
    model.CreateProfile("  Профиль  ", "Стандартный");
    // Thirty one-byte characters are cut to 29.
    model.SetCurrentName(std::string(30, 'x'));
    EXPECT_EQ(model.Name(1), std::string(29, 'x'));
    model.SetCurrentName("  Профиль номер один  ");
    EXPECT_EQ(model.Name(1), "Профиль номер один");
    // The result is a code: 0 for usable names, 1 for a repeated name, 2 for an empty one.
    // ValidateMessage turns it into the text.
    EXPECT_EQ(model.ValidateNames(), 0);
    EXPECT_FALSE(model.IsLineRed(0));
    EXPECT_FALSE(model.IsLineRed(1));

    // The names differ only in the case of Cyrillic letters, so a comparison that folds ASCII
    // alone would miss the duplicate. Both lines of the pair are marked, not just the later one.
    model.CreateProfile("ПРОФИЛЬ НОМЕР ОДИН", "Стандартный");
    EXPECT_TRUE(model.IsLineRed(1));
    EXPECT_TRUE(model.IsLineRed(2));
    EXPECT_FALSE(model.IsLineRed(0));
    EXPECT_EQ(model.ValidateNames(), 1);
    AskLog log;
    // The target cannot be written either, yet the message is about the names: they are checked
    // before any file is touched.
    EXPECT_EQ(model.Ok({ "/nonexistent/a.pfa", "/nonexistent/a.pfx", "" }, "", log.ask()), 0);
    EXPECT_EQ(log.texts.at(0), "Наименования профилей не должны повторяться");
    EXPECT_EQ(log.captions.at(0), "Ошибка");

    // An empty name is reported first, wherever it stands.
    model.Select(2);
    // Blanks are trimmed away, so a name made only of them counts as empty.
    model.SetCurrentName("   ");
    EXPECT_EQ(model.LineText(2), "(Без имени)");
    EXPECT_TRUE(model.IsLineRed(2));
    EXPECT_EQ(model.ValidateNames(), 2);
    EXPECT_EQ(TProfileModel::ValidateMessage(2), "Укажите наименования для всех профилей");
}

TEST(ProfileModel, CreatingCopiesTheBaseFoundByNameInAnyCase)
{
    TProfileModel model;
    model.Open({ "/nonexistent/holter.pfa", "/nonexistent/holter.pfx", "" });
    model.CreateProfile("Первый", "Стандартный");
    // The value 133 and the text below mark this profile, so that a later copy shows which entry
    // it was made from.
    model.CurrentProfile()->TachyHr = 133;
    model.ProfileNorms[1].GetItem(0)->Scale.SetGradeText(0, "своё");
    model.CreateProfile("Второй", "Стандартный");
    // Compared with the built-in value and not with 133: the base named in the call wins over the
    // entry that was selected at the time.
    EXPECT_EQ(model.CurrentProfile()->TachyHr, BuiltInProfile().TachyHr);
    EXPECT_EQ(model.CurrentProfile()->BuiltInMarker, 0);
    EXPECT_EQ(model.ProfileIndex, 2);

    model.CreateProfile("Третий", "пЕРВЫЙ");
    EXPECT_EQ(model.CurrentProfile()->TachyHr, 133);
    EXPECT_EQ(model.ProfileNorms[3].GetItem(0)->Scale.GradeText(0), "своё");
    // The copied items get the owner of their new place, entry 3 less 1. The items of the base
    // keep owner 0, so the two entries do not share them.
    EXPECT_EQ(model.ProfileNorms[3].GetItem(0)->Owner, 2);
    EXPECT_EQ(model.ProfileNorms[1].GetItem(0)->Owner, 0);

    // A base that is not listed: the selected entry.
    model.CreateProfile("Четвёртый", "нет такого");
    // The selected entry is "Третий", which got 133 from "Первый", so the value passes on a second
    // time.
    EXPECT_EQ(model.CurrentProfile()->TachyHr, 133);
    EXPECT_EQ(model.Name(4), "Четвёртый");
}

TEST(ProfileModel, SelectingHoldsTheNumberWithinTheEntries)
{
    TProfileModel model;
    model.Open({ "/nonexistent/holter.pfa", "/nonexistent/holter.pfx", "" });
    model.CreateProfile("Первый", "Стандартный");
    model.CreateProfile("Второй", "Стандартный");
    // The number counts stored profiles and -1 means the built-in one, so the entry is number + 1
    // held between 0 and the last entry. With three entries, 9 gives 10 and is held at 2; -7 gives
    // -6 and is held at 0.
    const struct
    {
        int number;
        int entry;
    } cases[] = { { -1, 0 }, { -7, 0 }, { 0, 1 }, { 1, 2 }, { 9, 2 } };
    for (const auto& c : cases) {
        model.SetCurrentProfile(c.number);
        EXPECT_EQ(model.ProfileIndex, c.entry) << c.number;
        EXPECT_EQ(model.Editable(), c.entry > 0);
    }
}

TEST_F(ProfileModelFiles, OkComparesTheClusteringValuesRememberedAtTheStart)
{
    writeProfiles({ userProfile("Первый", 12) });
    // Only the two limits and the RR switch count as clustering values; the last row shows that a
    // change elsewhere leaves the flag down.
    const struct
    {
        const char* what;
        void (*change)(TProfileV27&);
        bool changed;
    } cases[] = {
        { "nothing", [](TProfileV27&) {}, false },
        { "clusters", [](TProfileV27& p) { p.MaxClusters = 13; }, true },
        { "families", [](TProfileV27& p) { p.MaxFamilies += 1; }, true },
        { "RR switch", [](TProfileV27& p) { p.RrInClustering = p.RrInClustering ? 0 : 1; }, true },
        { "another field", [](TProfileV27& p) { p.TachyHr += 1; }, false },
    };
    for (const auto& c : cases) {
        // Each case saves, so the next one opens what the previous one wrote. "clusters" sets the
        // fixed value 13 and works because the file still holds 12 by then; the later cases change
        // their field relative to what they find.
        TProfileModel model = opened();
        model.SetCurrentProfile(0);
        c.change(*model.CurrentProfile());
        AskLog log;
        ASSERT_EQ(model.Ok(files(), "", log.ask()), 1) << c.what;
        EXPECT_EQ(model.ClusteringChanged, c.changed) << c.what;
    }

    // A stored switch other than 0 and 1 differs from the remembered "on".
    TProfileModel model = opened();
    model.CurrentProfile();
    model.Select(1);
    model.CurrentProfile()->RrInClustering = 1;
    // The switch is 1 before this call and 5 after it. Both would count as on if they were reduced
    // to true and false, so the raising of the flag shows that the raw values are compared.
    model.SetCurrentProfile(0);
    model.CurrentProfile()->RrInClustering = 5;
    AskLog log;
    ASSERT_EQ(model.Ok(files(), "", log.ask()), 1);
    EXPECT_TRUE(model.ClusteringChanged);
}

} // namespace
