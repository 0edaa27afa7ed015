/*
 * Holds the analysis profiles in two parallel vectors, a record and a norm list per entry, and
 * keeps the owner number of entry i's norm items at i - 1. Open fills both vectors from the files,
 * and CreateProfile and DeleteCurrent change them together and renumber the items. Ok ends the
 * work: it checks the names, may ask about the format, writes the files and compares clustering
 * values with those SetCurrentProfile remembered. User prompts go through a callback, so no widget
 * is needed here.
 */
#include "dialogs/analysis/profiles/profilemodel.h"

#include <algorithm>
#include <utility>

#include "abpm/bpgeneral.h"
#include "foundation/datapaths.h"
#include "foundation/textutils.h"
#include "core/codepage.h"
#include "core/fileio.h"

namespace {

// One norm item per additional BP parameter, each with the owner number and the parameter's short
// name, so that stored items find their place by name.
TProfileEx blankNorms(const TBpGeneral& parameters, int32_t owner)
{
    TProfileEx norms;
    for (int i = 0; i < parameters.Count(); ++i) {
        NormItem item;
        InitNormItem(item, owner, parameters.Items(i).ShortName);
        norms.Add(item);
    }
    return norms;
}

// The text after the first `count` characters of a UTF-8 text.
std::string_view dropCharacters(std::string_view text, int count)
{
    std::size_t at = 0;
    for (int i = 0; i < count && at < text.size(); ++i) {
        // One lead byte, then the continuation bytes (10xxxxxx) behind it, make up one character,
        // so a Cyrillic letter counts once though it takes two bytes. A text shorter than the
        // count leaves `at` at its end and gives an empty result.
        ++at;
        while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80)
            ++at;
    }
    return text.substr(at);
}

// Only fills the part file; the target is replaced later by Commit. A negative result of Create
// ends the call before a write is tried.
bool writeAll(core::PartFile& file, const std::vector<uint8_t>& bytes)
{
    return file.Create() >= 0 && core::WriteAll(file.Descriptor(), bytes);
}

} // namespace

ProfileDataFiles ProgramProfileFiles(bool create)
{
    return { CommonDataFileName(".pfa", create), CommonDataFileName(".pfx", create),
        CommonDataFileName(".pfm", create) };
}

// The order matters: the records come first because their number fixes how many norm lists there
// are, then a blank list for each entry, then the items that fill the blanks.
void TProfileModel::Open(const ProfileDataFiles& files)
{
    Profiles.clear();
    ProfileNorms.clear();
    Profiles.push_back(BuiltInProfile());
    for (auto& profile : ReadProfileFile(files.Profiles, &OldFormat))
        Profiles.push_back(std::move(profile));

    TBpGeneral parameters;
    TBpGeneral::Fill(parameters);
    ProfileNorms.reserve(Profiles.size());
    // The lists are made in entry order, so entry 0 gets owner -1 and entry 3 gets owner 2, the
    // same numbers renumberFrom gives.
    for (int entry = 0; entry < Count(); ++entry)
        ProfileNorms.push_back(blankNorms(parameters, entry - 1));

    // A stored item overwrites the item of its owner's entry that has its name; the owner number
    // names the entry directly (owner -1 the built-in one). Items without a partner are dropped.
    const auto merge = [this](const NormItem& stored) {
        // Any owner number the file holds, the largest one included.
        const int64_t entry = static_cast<int64_t>(stored.Owner) + 1;
        // With three entries, owner 1 goes to entry 2, while owner 2 would need entry 3 and is
        // dropped.
        if (entry < 0 || entry >= Count())
            return;
        if (NormItem* partner = ProfileNorms[static_cast<std::size_t>(entry)].FindByName(stored.NameText()))
            *partner = stored;
    };
    // The defaults take the same path as stored items and go first, so a stored item with the same
    // owner and name wins over a default.
    TProfileEx builtIn;
    builtIn.LoadDefaults();
    for (int i = 0; i < builtIn.Count(); ++i)
        merge(*builtIn.GetItem(i));
    for (const NormItem& stored : ReadNormItemsFile(files.NormItems))
        merge(stored);
    // This only sets the index; the clustering values Ok compares against are taken by
    // SetCurrentProfile.
    Select(0);
}

TProfileV27* TProfileModel::CurrentProfile()
{
    return ProfileIndex >= 0 && ProfileIndex < Count() ? &Profiles[static_cast<std::size_t>(ProfileIndex)] : nullptr;
}

const TProfileV27* TProfileModel::CurrentProfile() const
{
    // The other overload changes no member, so casting const away only reuses its range check.
    return const_cast<TProfileModel*>(this)->CurrentProfile();
}

TProfileEx* TProfileModel::CurrentNorms()
{
    return ProfileIndex >= 0 && ProfileIndex < Count() ? &ProfileNorms[static_cast<std::size_t>(ProfileIndex)]
                                                       : nullptr;
}

void TProfileModel::Select(int index)
{
    // The inner max keeps the upper bound at 0 for an empty list, since std::clamp needs bounds in
    // order. The index is then 0 with nothing behind it, and CurrentProfile returns null.
    ProfileIndex = std::clamp(index, 0, std::max(Count() - 1, 0));
}

void TProfileModel::SetCurrentProfile(int number)
{
    Select(number < 0 ? 0 : number + 1);
    if (const TProfileV27* profile = CurrentProfile()) {
        // A later Select does not renew this snapshot. Ok therefore compares the entry selected at
        // the end with the one selected here, and moving to a profile with other clustering values
        // counts as a change too.
        InitialMaxClusters = profile->MaxClusters;
        InitialMaxFamilies = profile->MaxFamilies;
        InitialRrInClustering = profile->RrInClustering != 0;
    }
}

std::string TProfileModel::Name(int index) const
{
    // An index outside the list gives an empty name, which LineText and IsLineRed treat like an
    // unnamed profile.
    return index >= 0 && index < Count() ? Profiles[static_cast<std::size_t>(index)].NameText() : std::string();
}

std::string TProfileModel::LineText(int index) const
{
    const std::string name = Name(index);
    return name.empty() ? std::string("(Без имени)") : name;
}

bool TProfileModel::IsLineRed(int index) const
{
    const std::string name = Name(index);
    if (name.empty())
        return true;
    // Looks at entries on both sides, so both lines of a duplicate pair turn red; ValidateNames
    // needs only the later ones to find the same pair.
    for (int other = 0; other < Count(); ++other) {
        if (other != index && core::EqualsNoCase(name, Name(other)))
            return true;
    }
    return false;
}

void TProfileModel::SetCurrentName(std::string_view text)
{
    if (TProfileV27* profile = CurrentProfile())
        profile->SetName(TrimText(text));
}

int TProfileModel::FindBase(std::string_view baseName) const
{
    for (int i = 0; i < Count(); ++i) {
        if (core::EqualsNoCase(Name(i), baseName))
            return i;
    }
    return ProfileIndex;
}

int TProfileModel::CreateProfile(std::string_view title, std::string_view baseName)
{
    const auto base = static_cast<std::size_t>(FindBase(baseName));
    // Record and norms are copied into locals before the vectors grow, because push_back may move
    // the elements and leave a reference to the base dangling.
    TProfileV27 profile = Profiles[base];
    // The whole field is cleared first, so no byte of a longer base name can stay behind a shorter
    // title.
    profile.Name.fill(0);
    profile.SetName(title);
    profile.BuiltInMarker = 0;
    TProfileEx norms = ProfileNorms[base];
    Profiles.push_back(std::move(profile));
    ProfileNorms.push_back(std::move(norms));
    // Only the appended entry needs new numbers: its copied items still carry the owner of the
    // base. As entry 3, for example, it gets owner 2.
    renumberFrom(Count() - 1);
    Select(Count() - 1);
    return ProfileIndex;
}

std::string TProfileModel::DeleteQuestion() const
{
    return "Удалить профиль анализа «" + LineText(ProfileIndex) + "»?";
}

void TProfileModel::DeleteCurrent()
{
    if (!CanDelete())
        return;
    const int deleted = ProfileIndex;
    Profiles.erase(Profiles.begin() + deleted);
    ProfileNorms.erase(ProfileNorms.begin() + deleted);
    // Must follow both erases. If entry 2 of 0..4 is deleted, the old entry 3 now stands at 2 and
    // its items change from owner 2 to owner 1.
    renumberFrom(deleted);
    // Select clamps, so deleting the last entry, say 4, selects 3; the built-in entry is always
    // left to fall back on.
    Select(deleted);
}

bool TProfileModel::Delete(const TProfileAsk& ask)
{
    // The question is not shown at all when the selected entry cannot be deleted.
    if (!CanDelete() || ask(DeleteQuestion(), "Удаление", kProfileAskQuestion) != kProfileAnswerYes)
        return false;
    DeleteCurrent();
    return true;
}

void TProfileModel::renumberFrom(int entry)
{
    for (int e = entry; e < Count(); ++e) {
        TProfileEx& norms = ProfileNorms[static_cast<std::size_t>(e)];
        for (int i = 0; i < norms.Count(); ++i)
            norms.GetItem(i)->Owner = e - 1;
    }
}

int TProfileModel::ValidateNames() const
{
    for (int i = 0; i < Count(); ++i) {
        const std::string name = Name(i);
        if (name.empty())
            return 2;
        // The first problem in entry order decides the code: "A", "a", "" gives 1, while "", "A",
        // "a" gives 2. An empty later name is not a duplicate here; it is met when the outer loop
        // reaches it.
        for (int later = i + 1; later < Count(); ++later) {
            if (core::EqualsNoCase(name, Name(later)))
                return 1;
        }
    }
    return 0;
}

std::string TProfileModel::ValidateMessage(int code)
{
    switch (code) {
    case 1:
        return "Наименования профилей не должны повторяться";
    case 2:
        return "Укажите наименования для всех профилей";
    default:
        return {};
    }
}

std::string TProfileModel::OldFormatWarning(std::string_view applicationTitle)
{
    // Drops the word and the space that open the title: "Комплекс «Холтер-ЮКС»" leaves
    // «Холтер-ЮКС», which then follows "комплекса" in the sentence.
    return "Профили анализа будут сохранены в новом формате.\nВы не сможете использовать эти профили в "
           "предыдущих\nверсиях (ниже 2.7) комплекса "
        + std::string(dropCharacters(applicationTitle, 9)) + ". Продолжить?";
}

bool TProfileModel::WriteFiles(const ProfileDataFiles& files, std::string& failedFile) const
{
    std::vector<uint8_t> records;
    std::vector<uint8_t> items;
    records.reserve(kProfileSize * Profiles.size());
    // Starts at 1, so the built-in copy is not written and entry 1 becomes the first record,
    // matching owner 0 of its items.
    for (int entry = 1; entry < Count(); ++entry) {
        EncodeProfile(Profiles[static_cast<std::size_t>(entry)], records);
        const TProfileEx& norms = ProfileNorms[static_cast<std::size_t>(entry)];
        for (int i = 0; i < norms.Count(); ++i) {
            const NormItem& item = *norms.GetItem(i);
            // An item without text need not be stored: the next Open makes a blank one for each
            // parameter anyway.
            if (item.Owner >= 0 && NormItemHasText(item.Scale))
                EncodeNormItem(item, items);
        }
    }
    // Both files are complete before either replaces its old copy, so a failed save never leaves
    // profiles whose conclusion texts went missing.
    core::PartFile profileFile(files.Profiles);
    core::PartFile itemFile(files.NormItems);
    if (!writeAll(profileFile, records)) {
        failedFile = files.Profiles;
        return false;
    }
    if (!writeAll(itemFile, items)) {
        failedFile = files.NormItems;
        return false;
    }
    if (!profileFile.Commit(true)) {
        failedFile = files.Profiles;
        return false;
    }
    if (!itemFile.Commit(true)) {
        failedFile = files.NormItems;
        return false;
    }
    return true;
}

std::string TProfileModel::WriteErrorMessage(const std::string& file)
{
    return "Не удалось сохранить профили анализа в файл «" + file + "»";
}

int TProfileModel::Ok(const ProfileDataFiles& files, std::string_view applicationTitle, const TProfileAsk& ask)
{
    // Names are checked before the format question and before writing, so a refusal at either step
    // returns 0 with the files untouched. The answer to an error box is ignored.
    if (const int code = ValidateNames(); code != 0) {
        ask(ValidateMessage(code), "Ошибка", kProfileAskError);
        return 0;
    }
    if (OldFormat
        && ask(OldFormatWarning(applicationTitle), "Предупреждение", kProfileAskQuestion) != kProfileAnswerYes)
        return 0;
    std::string failed;
    // After a failed write Saved keeps its value and the dialog stays open, so the user can press
    // Ok again with the edits still in the model.
    if (!WriteFiles(files, failed)) {
        ask(WriteErrorMessage(failed), "Ошибка", kProfileAskError);
        return 0;
    }
    Saved = true;
    if (const TProfileV27* profile = CurrentProfile()) {
        ClusteringChanged = profile->MaxClusters != InitialMaxClusters || profile->MaxFamilies != InitialMaxFamilies
            || profile->RrInClustering != (InitialRrInClustering ? 1 : 0);
    }
    return 1;
}
