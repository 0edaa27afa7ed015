// The stored recording set-ups ".pfm": read as the start-up takes the current header, as the
// new-profile dialog lists them, and as a study opened or received looks up the name of its set-up.
#include <algorithm>
#include <memory>

#include "dialogs/analysis/profiles/newprofilemodel.h"
#include "foundation/profile.h"
#include "foundation/profileheaderlist.h"
#include "foundation/recordtext.h"
#include "fuzz/fuzztarget.h"
#include "core/codepage.h"

namespace {

bool sameHeader(const ProfileHeader& a, const ProfileHeader& b)
{
    std::vector<uint8_t> x;
    std::vector<uint8_t> y;
    EncodeProfileHeader(a, x);
    EncodeProfileHeader(b, y);
    return x == y;
}

// The start-up's current header for the "Layout" setting.
void checkLayout(const std::string& pfm, int layout, std::size_t records, bool aligned)
{
    auto defaults = std::make_unique<TDefaults>();
    InitBuiltInProfile(*defaults);
    defaults->Layout = layout;
    LoadProfileHeader(*defaults, pfm);
    const bool taken = aligned && layout >= 0 && static_cast<std::size_t>(layout) < records;
    if (!taken) {
        FUZZ_CHECK(defaults->Layout == -1);
        FUZZ_CHECK(sameHeader(defaults->CurrentHeader, BuiltInProfileHeader()));
        return;
    }
    FUZZ_CHECK(defaults->Layout == layout);
    FUZZ_CHECK(core::IsValidUtf8(defaults->CurrentHeader.NameText()));
}

void checkLookup(const ProfileHeader& in, const std::string& pfm)
{
    ProfileHeader out;
    FUZZ_CHECK(LookupProfileHeader(in, out, pfm) == &out);
    FUZZ_CHECK(CompareProfileHeaders(in, out));
    FUZZ_CHECK(core::IsValidUtf8(out.NameText()));
    // The study model looks up into the header it holds.
    ProfileHeader same = in;
    LookupProfileHeader(same, same, pfm);
    FUZZ_CHECK(sameHeader(same, out));
}

} // namespace

HOLTER_FUZZ_TARGET(pfm)
{
    const std::string pfm = fuzz::ScratchFile("setups.pfm", input);
    const std::size_t records = input.size() / kProfileHeaderSize;
    const bool aligned = input.size() % kProfileHeaderSize == 0;

    checkLayout(pfm, 0, records, aligned);
    checkLayout(pfm, static_cast<int>(std::max<std::size_t>(records, 1) - 1), records, aligned);
    checkLayout(pfm, static_cast<int>(records), records, aligned);

    const std::vector<ProfileHeader> complete = ReadProfileHeaders(pfm, ProfileHeaderTail::Drop);
    FUZZ_CHECK(complete.size() == std::min(records, kMaxProfileHeaderRecords));
    const std::vector<ProfileHeader> strict = ReadProfileHeaders(pfm);
    FUZZ_CHECK(strict.size() == (aligned ? complete.size() : 0));

    TNewProfileModel dialog;
    dialog.FromHeaders = true;
    dialog.BaseName = complete.empty() ? "" : complete.back().NameText();
    dialog.FormShow(ProfileDataFiles { "", "", pfm });
    FUZZ_CHECK(dialog.Bases.size() == complete.size() + 1);
    FUZZ_CHECK(dialog.BaseIndex >= 0 && dialog.BaseIndex < static_cast<int>(dialog.Bases.size()));
    for (const std::string& base : dialog.Bases)
        FUZZ_CHECK(core::IsValidUtf8(base));

    // Every stored set-up is found again, and one stored nowhere keeps its values under a name of
    // its own.
    for (std::size_t i = 0; i < complete.size() && i < 8; ++i)
        checkLookup(complete[i], pfm);
    ProfileHeader stranger = BuiltInProfileHeader();
    stranger.SetupE = -7;
    checkLookup(stranger, pfm);
}

HOLTER_FUZZ_SEEDS(pfm)
{
    std::vector<uint8_t> two;
    EncodeProfileHeader(BuiltInProfileHeader(), two);
    ProfileHeader holter = BuiltInProfileHeader();
    SetFieldText(holter.Name, "Холтер 3 канала");
    holter.SetupA = 2;
    holter.SetupC = 250;
    holter.SetupF = 1;
    holter.Byte46 = 0x80;
    EncodeProfileHeader(holter, two);
    std::vector<uint8_t> ragged = two;
    ragged.resize(ragged.size() + 20, 0x41);
    return { two, ragged, fuzz::Bytes(two.begin(), two.begin() + kProfileHeaderSize) };
}
