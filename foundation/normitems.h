#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/colortable.h"
#include "core/bytes.h"

// Norms that turn a study's results into graded conclusion texts: the norm scale `NormScale`
// (the unit of the profile's criteria tables), the named norm item `NormItem` (records of the
// ".pfx" file) with its owning list `TProfileEx`, the grading of a value, and the age-banded
// variant used by the variability criteria.

// The colours of the built-in norms. Stored grade colours may also hold system colours written by
// other program versions with other upper bits (0xFF000008 for the window text): any value with
// the top bit set is a system colour, identified by its low byte.
namespace normcolor {
inline constexpr TColor Red = RgbColor(255, 0, 0);
inline constexpr TColor Blue = RgbColor(0, 0, 255);
inline constexpr TColor Teal = RgbColor(0, 128, 128);
inline constexpr TColor Purple = RgbColor(128, 0, 128);
inline constexpr TColor WindowText = kSystemColorFlag | 8; // the system window-text colour
} // namespace normcolor

inline constexpr std::size_t kNormScaleSize = 540;
inline constexpr std::size_t kNormItemSize = 576;
inline constexpr std::size_t kNormTextSize = 128;

// A scale of 2 to 4 grades: up to 3 ascending thresholds, a text and a colour per grade.
// Stored layout (540 bytes): 3 x float32 thresholds, 4 x 128-byte zero-terminated CP1251 texts,
// 4 x 32-bit TColor.
struct NormScale
{
    std::array<float, 3> Thresholds {};
    std::array<std::array<char, kNormTextSize>, 4> Texts {};
    std::array<TColor, 4> Colors {};

    // The grade's text as UTF-8; empty for a grade outside 0..3.
    std::string GradeText(int grade) const;
    // Stores the text cut to 127 CP1251 bytes; a grade outside 0..3 is ignored.
    void SetGradeText(int grade, std::string_view utf8);
};

void EncodeNormScale(const NormScale& scale, core::ByteWriter& out);
// Reads 540 bytes; on a short read the reader fails and the scale is left zero.
void DecodeNormScale(core::ByteReader& in, NormScale& scale);

// A named norm (576 bytes): the scale, a 30-byte name compared exactly, 2 bytes of padding, and
// the owner: the 0-based index in ".pfa" of the user profile it belongs to, -1 for a built-in one.
struct NormItem
{
    NormScale Scale;
    std::array<char, 30> Name {};
    std::array<uint8_t, 2> Padding {};
    int32_t Owner = 0;

    std::string NameText() const; // UTF-8
};

void EncodeNormItem(const NormItem& item, std::vector<uint8_t>& out); // appends 576 bytes
// Decodes exactly 576 bytes; false (the item untouched) for any other size.
bool DecodeNormItem(std::span<const uint8_t> bytes, NormItem& item);

// Zeroes the item, sets the owner and stores the name cut to 30 CP1251 bytes (a name of 30 bytes
// has no terminator; the padding after it ends it).
void InitNormItem(NormItem& item, int32_t owner, std::string_view name);

// Grades: the first threshold always counts (2 grades); a third grade when t1 > t0, a fourth when
// also t2 > t1.
int NormGradeCount(const NormScale& scale);
// The grade of the value: the first k below count-1 with value < t_k, else the last grade. Puts
// the grade's text (UTF-8) into `text` when given and returns the grade's colour.
TColor NormGradeText(const NormScale& scale, double value, std::string* text);
// True when one of the scale's NormGradeCount texts is not empty.
bool NormItemHasText(const NormScale& scale);

// Age categories of the variability criteria: 9 ascending age bounds in years and one scale per
// category. The count is 2 plus the number of rising steps b0 < b1 < b2 ... from the start (2..10).
int AgeCategoryCount(const std::array<int32_t, 9>& bounds);
// The category of the age (the first i below count-1 with age < b_i, else the last), then
// NormGradeText on that category's scale.
TColor AgeNormGradeText(const std::array<int32_t, 9>& bounds, const std::array<NormScale, 10>& scales, int age,
    double value, std::string* text);

// The norm items of a profile: an owning list of heap copies (pointers to items stay valid until
// the item is removed by Clear or LoadDefaults). Copies are deep.
class TProfileEx
{
public:
    TProfileEx() = default;
    virtual ~TProfileEx();
    TProfileEx(const TProfileEx& other);
    TProfileEx& operator=(const TProfileEx& other);
    TProfileEx(TProfileEx&&) noexcept = default;
    TProfileEx& operator=(TProfileEx&&) noexcept = default;

    void Add(const NormItem& item);
    void Clear();
    // Clears the list and appends the 15 built-in items (owner -1).
    void LoadDefaults();

    int Count() const { return static_cast<int>(m_items.size()); }
    NormItem* GetItem(int index); // null outside 0..Count()-1
    const NormItem* GetItem(int index) const;
    // The first item whose name equals the text exactly, or null.
    NormItem* FindByName(std::string_view name);
    const NormItem* FindByName(std::string_view name) const;

private:
    std::vector<std::unique_ptr<NormItem>> m_items;
};

// The most records taken from one ".pfx" file: 53 parameters of more than a thousand profiles.
inline constexpr std::size_t kMaxNormItemRecords = 100000;

// Every complete 576-byte record of a ".pfx" file, in file order; a shorter tail is dropped, and
// a missing or unreadable file gives none.
std::vector<NormItem> ReadNormItemsFile(const std::string& path);
