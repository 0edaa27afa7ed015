/*
 * Fills a TDefaults from the profile files and derives event and variation thresholds from a
 * profile. Both profile readers take the same path: the file size picks a record size, readRecord
 * fetches that many bytes, and the matching decoder or converter yields a current record.
 * LoadCurrentProfile reads the index from Profile, so that field must be set first, as
 * SelectProfile does. When the read fails, index, profile and norm items all go back to the
 * built-in ones together.
 */
#include "foundation/profile.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>

#include "core/fileio.h"

namespace {

uint8_t byteOf(int64_t value)
{
    return static_cast<uint8_t>(std::clamp<int64_t>(value, 0, 255));
}

// Reads record `index` of an open ".pfa" whose record size is `recordSize`, upgrading older
// records.
bool readRecord(const core::RegularFile& file, std::size_t recordSize, uint64_t index, TProfileV27& profile,
    std::vector<uint8_t>& buffer)
{
    // The buffer's length tells ReadRecord how much to read, so it must equal the file's record
    // size; callers reuse it to avoid an allocation per record.
    buffer.resize(recordSize);
    if (!file.ReadRecord(index, buffer))
        return false;
    switch (recordSize) {
    case kProfileSize:
        return DecodeProfile(buffer, profile);
    case kProfileSize74000:
        return ConvertProfile74000(profile, buffer);
    case kProfileSize81000:
        return ConvertProfile81000(profile, buffer);
    default:
        return false;
    }
}

void makeBuiltInCurrent(TDefaults& defaults)
{
    // Index, profile and norm items change together, so the items always belong to the profile
    // shown by the index. The header and Layout are left alone.
    defaults.Profile = -1;
    defaults.CurrentProfile = BuiltInProfile();
    defaults.CurrentNorms.LoadDefaults();
}

} // namespace

TDefaults& Defaults()
{
    static const std::unique_ptr<TDefaults> defaults = [] {
        auto made = std::make_unique<TDefaults>();
        InitBuiltInProfile(*made);
        return made;
    }();
    return *defaults;
}

void InitBuiltInProfile(TDefaults& defaults)
{
    makeBuiltInCurrent(defaults);
    defaults.CurrentHeader = BuiltInProfileHeader();
    defaults.Layout = -1;
    defaults.BegSleep = core::EncodeTime(23, 0, 0, 0);
    defaults.EndSleep = core::EncodeTime(7, 0, 0, 0);
    defaults.DayFreq = 15;
    defaults.NightFreq = 30;
    defaults.RepLevel = 30;
    defaults.BpSignal = 1;
    defaults.BpIndicate = 0;
}

void LoadProfileHeader(TDefaults& defaults, const std::string& pfmPath)
{
    if (!ReadProfileHeaderAt(pfmPath, defaults.Layout, defaults.CurrentHeader)) {
        defaults.CurrentHeader = BuiltInProfileHeader();
        defaults.Layout = -1;
    }
}

std::size_t ProfileRecordSizeOf(uint64_t fileSize)
{
    // The order decides sizes that fit more than one format: 5,994,000 bytes is 81 records of
    // 74,000 or 74 of 81,000, and is taken as the former. An empty file matches the first size.
    for (std::size_t size : { kProfileSize, kProfileSize74000, kProfileSize81000 }) {
        if (fileSize % size == 0)
            return size;
    }
    return 0;
}

bool ReadProfileAt(const std::string& pfaPath, int index, TProfileV27& profile)
{
    if (index < 0)
        return false;
    const core::RegularFile file(pfaPath);
    if (!file.IsOpen())
        return false;
    const std::size_t recordSize = ProfileRecordSizeOf(file.Size());
    if (recordSize == 0)
        return false;
    // Decode into a copy, so a failure leaves the caller's record as it was.
    auto read = std::make_unique<TProfileV27>();
    std::vector<uint8_t> buffer;
    if (!readRecord(file, recordSize, static_cast<uint64_t>(index), *read, buffer))
        return false;
    profile = *read;
    return true;
}

void LoadCurrentProfile(TDefaults& defaults, const std::string& pfaPath, const std::string& pfxPath)
{
    if (defaults.Profile < 0)
        return;
    if (!ReadProfileAt(pfaPath, defaults.Profile, defaults.CurrentProfile)) {
        makeBuiltInCurrent(defaults);
        return;
    }
    // The old items are dropped only after the profile was read. If the norm file gives no item
    // for this owner, the list stays empty; the built-in items are not used instead.
    defaults.CurrentNorms.Clear();
    for (const NormItem& item : ReadNormItemsFile(pfxPath)) {
        if (item.Owner == defaults.Profile)
            defaults.CurrentNorms.Add(item);
    }
}

bool SelectProfile(TDefaults& defaults, int index, const ProfileDataFiles& files, TSettingsStore& store)
{
    if (index < 0) {
        makeBuiltInCurrent(defaults);
    } else {
        defaults.Profile = index;
        LoadCurrentProfile(defaults, files.Profiles, files.NormItems);
    }
    // Stores the field, not `index`: after a failed load it is -1, so the settings name the
    // profile that is really current.
    return store.storeInSection("Preference", [&] { return store.writeInt("Profile", defaults.Profile); });
}

std::vector<TProfileV27> ReadProfileFile(const std::string& pfaPath, bool* oldFormat)
{
    std::vector<TProfileV27> profiles;
    if (oldFormat)
        *oldFormat = false;
    const core::RegularFile file(pfaPath);
    const std::size_t recordSize = file.IsOpen() ? ProfileRecordSizeOf(file.Size()) : 0;
    if (recordSize == 0)
        return profiles;
    const uint64_t count = std::min<uint64_t>(file.Size() / recordSize, kMaxProfileRecords);
    profiles.reserve(static_cast<std::size_t>(count));
    std::vector<uint8_t> buffer;
    for (uint64_t i = 0; i < count; ++i) {
        // Decodes straight into the new last element, which is removed again if the read or
        // conversion fails. Reading stops there, so positions in the result always equal record
        // numbers in the file.
        profiles.emplace_back();
        if (!readRecord(file, recordSize, i, profiles.back(), buffer)) {
            profiles.pop_back();
            break;
        }
    }
    if (oldFormat)
        *oldFormat = recordSize != kProfileSize && !profiles.empty();
    return profiles;
}

void ClearEventThresholds(EventThresholds& thresholds)
{
    thresholds.fill(0);
}

void DefaultEventThresholds(EventThresholds& thresholds, const TDefaults& defaults)
{
    ClearEventThresholds(thresholds);
    // A DayFreq of 15 gives floor(8.0) = 8; a DayFreq of 4 gives floor(2.5) = 2, which the next
    // line raises to 3.
    const int64_t interval = static_cast<int64_t>(std::floor(defaults.DayFreq * 0.5 + 0.5));
    thresholds[2] = byteOf(std::max<int64_t>(interval, 3));
    thresholds[3] = byteOf(defaults.CurrentProfile.TachyHr);
    thresholds[4] = byteOf(defaults.CurrentProfile.BradyHr);
    const int64_t elevation = std::llabs(defaults.CurrentProfile.StElevation);
    const int64_t depression = std::llabs(defaults.CurrentProfile.StDepression);
    // The sign is dropped before comparing: an elevation of 100 and a depression of -200 give 200
    // in both bytes.
    thresholds[5] = thresholds[6] = byteOf(elevation > depression ? elevation : depression);
}

void DeriveVariationThresholds(
    const TProfileV27& profile, std::span<const int32_t> response, std::span<int32_t> thresholds, int count)
{
    // A negative count becomes 0 before the cast, which would otherwise turn it into a huge
    // unsigned size. Entries of `thresholds` from n on are not written.
    const std::size_t n = std::min(
        { static_cast<std::size_t>(std::max(count, 0)), profile.NnWeights.size(), response.size(), thresholds.size() });
    int32_t a = 0;
    for (std::size_t i = n; i-- > 0;) {
        // A zero also ends the search. Then `a` is 0 and every threshold comes from the profile's
        // weights.
        if (response[i] >= 0) {
            a = response[i];
            break;
        }
    }
    for (std::size_t i = 0; i < n; ++i) {
        double t = 0;
        // Skipping a zero response avoids the division. With a = 50, a response of 200 gives 25; a
        // negative response gives a result that is not positive, so the profile's weight is used.
        if (a > 0 && response[i] != 0)
            t = std::trunc(static_cast<double>(a) / response[i] * 100.0);
        if (t > 0)
            thresholds[i] = t >= 2147483647.0 ? 2147483647 : static_cast<int32_t>(t);
        else
            thresholds[i] = profile.NnWeights[i];
    }
}
