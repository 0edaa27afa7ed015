// The analysis profiles ".pfa" with their norm items ".pfx": read as the start-up makes the chosen
// profile current, as the main window lists the profiles, and as the profile dialog opens them and
// shows each one on its pages.
//
// Input: byte 0 the "Profile" setting (-3..3), a u16 length, that many bytes of ".pfx", the rest
// ".pfa".
#include <algorithm>
#include <cstring>
#include <memory>

#include "dialogs/analysis/profiles/profileeditor.h"
#include "dialogs/analysis/profiles/profilemodel.h"
#include "foundation/percentiles.h"
#include "foundation/profile.h"
#include "fuzz/fuzztarget.h"
#include "core/codepage.h"
#include "core/fileio.h"
#include "study/analysis/profilemenu.h"

namespace {

fuzz::Bytes encoded(const TProfileV27& profile)
{
    fuzz::Bytes bytes;
    EncodeProfile(profile, bytes);
    return bytes;
}

bool sameProfile(const TProfileV27& a, const TProfileV27& b)
{
    return encoded(a) == encoded(b);
}

fuzz::Bytes container(int8_t index, const fuzz::Bytes& pfx, const fuzz::Bytes& pfa)
{
    fuzz::Bytes input { static_cast<uint8_t>(index), static_cast<uint8_t>(pfx.size()),
        static_cast<uint8_t>(pfx.size() >> 8) };
    input.insert(input.end(), pfx.begin(), pfx.end());
    input.insert(input.end(), pfa.begin(), pfa.end());
    return input;
}

fuzz::Bytes fileBytes(const std::string& path)
{
    std::string text;
    core::ReadWholeFile(path, 1u << 20, text);
    return fuzz::Bytes(text.begin(), text.end());
}

} // namespace

HOLTER_FUZZ_TARGET(profile)
{
    if (input.size() < 3)
        return;
    const int index = static_cast<int8_t>(input[0]) % 4;
    const std::size_t pfxSize = std::min<std::size_t>(input[1] | input[2] << 8, input.size() - 3);
    const ProfileDataFiles files { fuzz::ScratchFile("profile.pfa", input.subspan(3 + pfxSize)),
        fuzz::ScratchFile("profile.pfx", input.subspan(3, pfxSize)), fuzz::ScratchFolder() + "/profile.pfm" };

    // Start-up: the chosen profile, or the built-in one with its own items.
    auto defaults = std::make_unique<TDefaults>();
    InitBuiltInProfile(*defaults);
    defaults->Profile = index;
    LoadCurrentProfile(*defaults, files.Profiles, files.NormItems);
    if (defaults->Profile < 0) {
        // A negative setting is left as it is; a profile that cannot be read becomes -1.
        FUZZ_CHECK(defaults->Profile == (index < 0 ? index : -1));
        FUZZ_CHECK(sameProfile(defaults->CurrentProfile, BuiltInProfile()));
        FUZZ_CHECK(defaults->CurrentNorms.Count() == 15);
    } else {
        FUZZ_CHECK(defaults->Profile == index);
        for (int i = 0; i < defaults->CurrentNorms.Count(); ++i)
            FUZZ_CHECK(defaults->CurrentNorms.GetItem(i)->Owner == index);
    }
    EventThresholds thresholds;
    DefaultEventThresholds(thresholds, *defaults);
    FUZZ_CHECK(thresholds[2] >= 3 && thresholds[5] == thresholds[6]);

    // The main window's menu: the built-in entry, then one per record read.
    const TProfileMenuEntries menu = ProfileMenuEntries(files.Profiles, defaults->Profile);
    FUZZ_CHECK(!menu.Names.empty() && menu.Names.size() <= kMaxProfileRecords + 1);
    FUZZ_CHECK(menu.Selected >= 0 && menu.Selected < static_cast<int>(menu.Names.size()));
    if (defaults->Profile >= 0)
        FUZZ_CHECK(menu.Selected == defaults->Profile + 1);
    for (const std::string& name : menu.Names)
        FUZZ_CHECK(core::IsValidUtf8(name));

    // The profile dialog: the same records, each shown on the pages with its own items.
    TProfileModel model;
    model.Open(files);
    FUZZ_CHECK(model.Count() == static_cast<int>(menu.Names.size()));
    FUZZ_CHECK(model.ProfileNorms.size() == model.Profiles.size());
    for (int entry = 0; entry < model.Count(); ++entry) {
        const TProfileEx& norms = model.ProfileNorms[static_cast<std::size_t>(entry)];
        for (int i = 0; i < norms.Count(); ++i)
            FUZZ_CHECK(norms.GetItem(i)->Owner == entry - 1);
    }
    if (defaults->Profile >= 0)
        FUZZ_CHECK(sameProfile(model.Profiles[static_cast<std::size_t>(defaults->Profile + 1)], defaults->CurrentProfile));
    TPercentiles tables;
    TProfileEditor editor(model, tables);
    for (int entry = 0; entry < model.Count(); ++entry) {
        editor.SelectProfile(entry);
        FUZZ_CHECK(model.ProfileIndex == entry);
        FUZZ_CHECK(core::IsValidUtf8(editor.Title));
        FUZZ_CHECK(editor.Var.AgeIndex < static_cast<int>(editor.Var.Ages.size()));
    }
}

HOLTER_FUZZ_SEEDS(profile)
{
    // The dialog's own writer: the built-in profile, a user profile made from it with its norm
    // items, and a second one with other criteria.
    const std::string folder = fuzz::ScratchFolder();
    const ProfileDataFiles files { folder + "/seed.pfa", folder + "/seed.pfx", folder + "/seed.pfm" };
    TProfileModel model;
    model.Open(files);
    model.CreateProfile("Мой профиль", "Стандартный");
    model.CreateProfile("Дети", "Мой профиль");
    TProfileV27& child = *model.CurrentProfile();
    child.NnRangeCount = 3;
    child.AgeBounds = { 7, 12, 16 };
    child.PercentileTable = 1;
    std::string failed;
    model.WriteFiles(files, failed);
    const fuzz::Bytes pfa = fileBytes(files.Profiles);
    const fuzz::Bytes pfx = fileBytes(files.NormItems);

    // A file of the older 74,000-byte records: names and a few values where those records hold them.
    fuzz::Bytes old(2 * kProfileSize74000, 0);
    for (std::size_t at : { std::size_t { 0 }, kProfileSize74000 }) {
        std::memcpy(old.data() + at, "Old", 3);
        old[at + 36] = 120;
        old[at + 40] = 50;
        old[at + 73660] = 8; // the NN range count
    }
    return { container(1, pfx, pfa), container(0, pfx, fuzz::Bytes(pfa.begin(), pfa.begin() + kProfileSize)),
        container(0, {}, old), container(-1, fuzz::Bytes(pfx.begin(), pfx.begin() + 600), fuzz::Bytes(100, 0)) };
}
