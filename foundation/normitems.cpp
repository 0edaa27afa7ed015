/*
 * Grades a measured value against a scale of up to three thresholds, giving a colour and a text,
 * and keeps the named scales in a profile. The thresholds themselves tell how many grades a scale
 * has, and grading, text checks and age categories all build on such counts. A profile is filled
 * from the built-in table by LoadDefaults() or item by item through Add(), then searched by index
 * or name. Items also convert to and from fixed-size records, whose field order the encoder and
 * decoder must share.
 */
#include "foundation/normitems.h"

#include <algorithm>

#include "core/bytes.h"
#include "core/fileio.h"
#include "foundation/recordtext.h"

namespace {

// One built-in item: thresholds (unused ones 0), texts (unused ones empty) and colours.
struct BuiltInNorm
{
    const char* name;
    std::array<float, 3> thresholds;
    std::array<const char*, 4> texts;
    // One colour for each grade, at the same index as its text.
    std::array<TColor, 4> colors;
};

constexpr const char* kBelow = "Ниже нормы";
constexpr const char* kWithin = "В пределах нормы";
constexpr const char* kAbove = "Выше нормы";

using namespace normcolor;

// The zeros after the last used threshold matter, because NormGradeCount() stops where the
// thresholds cease to rise. PWV { 5, 10, 0 } has three grades: below 5, from 5 up to 10, and 10 or
// more. CAVI { 9, 0, 0 } has two, split at 9.
const BuiltInNorm kBuiltInNorms[] = {
    { "PWV", { 5.0f, 10.0f, 0 }, { kBelow, kWithin, kAbove, "" }, { Blue, WindowText, Red, 0 } },
    { "УО", { 70.0f, 100.0f, 0 }, { kBelow, kWithin, kAbove, "" }, { Blue, WindowText, Red, 0 } },
    { "ASI", { 80.0f, 209.0f, 309.0f },
        { "Нет риска ишемической болезни", "Незначительный риск ишемической болезни",
            "Высокий риск ишемической болезни", "Очень высокий риск ишемической болезни" },
        { WindowText, Teal, Blue, Red } },
    { "ПСС", { 0.3f, 3.0f, 0 }, { kBelow, kWithin, kAbove, "" }, { Red, WindowText, Blue, 0 } },
    { "ОПСС", { 1400.0f, 2500.0f, 0 }, { kBelow, kWithin, kAbove, "" }, { Blue, WindowText, Red, 0 } },
    { "LV", { 60.0f, 120.0f, 0 }, { kBelow, kWithin, kAbove, "" }, { Blue, WindowText, Red, 0 } },
    { "viscos", { 0.03f, 0.04f, 0 }, { kBelow, kWithin, kAbove, "" }, { Blue, WindowText, Red, 0 } },
    { "Re", { 200.0f, 400.0f, 2000.0f },
        { "Турбулентность ниже нормы", "Турбулентность в местах разветвления сосудов",
            "Турбулентность незначительно выше нормы", "Турбулентность даже в прямолинейных участках" },
        { Blue, WindowText, Teal, Red } },
    { "Dar", { 0.3f, 0.6f, 0 }, { kBelow, kWithin, kAbove, "" }, { Red, WindowText, Blue, 0 } },
    { "PPA", { 1.0f, 1.13f, 1.8f }, { "Значительно ниже нормы", kBelow, kWithin, kAbove },
        { Red, Blue, WindowText, Red } },
    { "Dao", { 1.2f, 4.0f, 0 }, { kBelow, kWithin, kAbove, "" }, { Red, WindowText, Blue, 0 } },
    { "МСЛЖ", { 2.0f, 4.5f, 0 }, { kBelow, kWithin, kAbove, "" }, { Blue, WindowText, Red, 0 } },
    { "МОК", { 5.0f, 7.0f, 0 }, { kBelow, kWithin, kAbove, "" }, { Blue, WindowText, Red, 0 } },
    { "CAVI", { 9.0f, 0, 0 }, { kWithin, "Выше нормы, вероятность атеросклероза", "", "" }, { WindowText, Red, 0, 0 } },
    { "ABI", { 0.5f, 0.9f, 1.4f },
        { "Тяжелая ишемия", "Возможна окклюзия артерий нижних конечностей", kWithin,
            "Кальцификация медии артериальной стенки" },
        { Red, Blue, WindowText, Purple } },
};

// The first threshold above the value decides, so a value equal to a threshold belongs to the
// higher grade: PWV 10 fails both 10 < 5 and 10 < 10 and gets grade 2. A NaN fails every
// comparison and ends in the last grade.
int gradeOf(const NormScale& scale, double value)
{
    const int count = NormGradeCount(scale);
    for (int k = 0; k < count - 1; ++k) {
        if (value < scale.Thresholds[static_cast<std::size_t>(k)])
            return k;
    }
    return count - 1;
}

} // namespace

// Accepts any of the four stored texts, even one beyond the grades the thresholds define; any
// other index gives an empty string.
std::string NormScale::GradeText(int grade) const
{
    if (grade < 0 || grade > 3)
        return {};
    return FieldText(Texts[static_cast<std::size_t>(grade)]);
}

// An index outside 0..3 is ignored and leaves the scale as it was.
void NormScale::SetGradeText(int grade, std::string_view utf8)
{
    if (grade < 0 || grade > 3)
        return;
    SetFieldText(Texts[static_cast<std::size_t>(grade)], utf8);
}

// Thresholds, texts, colours: this order is the stored layout, and DecodeNormScale() must read it
// the same way.
void EncodeNormScale(const NormScale& scale, core::ByteWriter& out)
{
    for (float t : scale.Thresholds)
        out.f32(t);
    for (const auto& text : scale.Texts)
        WriteFieldBytes(out, text);
    for (TColor c : scale.Colors)
        out.u32(c);
}

void DecodeNormScale(core::ByteReader& in, NormScale& scale)
{
    for (float& t : scale.Thresholds)
        t = in.f32("norm threshold");
    for (auto& text : scale.Texts)
        ReadFieldBytes(in, text, "norm grade text");
    for (TColor& c : scale.Colors)
        c = in.u32("norm grade colour");
}

std::string NormItem::NameText() const
{
    return FieldText(Name);
}

void EncodeNormItem(const NormItem& item, std::vector<uint8_t>& out)
{
    core::ByteWriter w(out);
    EncodeNormScale(item.Scale, w);
    WriteFieldBytes(w, item.Name);
    // The padding is written from the item, not as fixed zeros, so bytes kept by DecodeNormItem()
    // survive when the record is written again.
    w.bytes(item.Padding);
    w.i32(item.Owner);
}

// Takes the fields in the order EncodeNormItem() writes them; a change to one needs the same
// change in the other.
bool DecodeNormItem(std::span<const uint8_t> bytes, NormItem& item)
{
    return core::DecodeFixedRecord(bytes, kNormItemSize, [&](core::ByteReader& r) {
        DecodeNormScale(r, item.Scale);
        ReadFieldBytes(r, item.Name, "norm item name");
        r.bytes(item.Padding, "norm item padding");
        item.Owner = r.i32("norm item owner");
    });
}

// Resets the whole item before setting owner and name, so a scale filled in earlier is lost. Call
// it first, then set the scale.
void InitNormItem(NormItem& item, int32_t owner, std::string_view name)
{
    item = NormItem {};
    item.Owner = owner;
    SetFieldText(item.Name, name, item.Name.size());
}

// Gives 2, 3 or 4 grades by counting strictly rising thresholds. { 9, 0, 0 } gives 2, { 5, 10, 0 }
// gives 3 and { 1, 1.13, 1.8 } gives 4. The first threshold counts even when it is zero, so there
// are never fewer than two grades.
int NormGradeCount(const NormScale& scale)
{
    const auto& t = scale.Thresholds;
    if (!(t[1] > t[0]))
        return 2;
    return t[2] > t[1] ? 4 : 3;
}

// The text is optional: with a null pointer only the colour is answered. An existing string is
// overwritten, with an empty one when the grade has no text.
TColor NormGradeText(const NormScale& scale, double value, std::string* text)
{
    const int grade = gradeOf(scale, value);
    if (text)
        *text = scale.GradeText(grade);
    return scale.Colors[static_cast<std::size_t>(grade)];
}

// Looks only at the grades in use: on a two-grade scale a text left at index 2 or 3 does not
// count. The first byte is enough to tell an empty text.
bool NormItemHasText(const NormScale& scale)
{
    const int count = NormGradeCount(scale);
    for (int k = 0; k < count; ++k) {
        if (scale.Texts[static_cast<std::size_t>(k)][0] != '\0')
            return true;
    }
    return false;
}

// Counts the rising run at the start of the bounds: { 18, 40, 60, 0, ... } gives 4 categories,
// under 18, 18 to 39, 40 to 59, and 60 or more. Nine rising bounds give 10, which matches the ten
// scales of AgeNormGradeText().
int AgeCategoryCount(const std::array<int32_t, 9>& bounds)
{
    int count = 2;
    for (std::size_t i = 1; i < bounds.size() && bounds[i - 1] < bounds[i]; ++i)
        ++count;
    return count;
}

TColor AgeNormGradeText(const std::array<int32_t, 9>& bounds, const std::array<NormScale, 10>& scales, int age,
    double value, std::string* text)
{
    const int count = AgeCategoryCount(bounds);
    // Stays at the last category when no bound in use lies above the age. With bounds 18, 40, 60
    // an age of 40 is not below 40, so it takes category 2.
    int category = count - 1;
    for (int i = 0; i < count - 1; ++i) {
        if (age < bounds[static_cast<std::size_t>(i)]) {
            category = i;
            break;
        }
    }
    return NormGradeText(scales[static_cast<std::size_t>(category)], value, text);
}

TProfileEx::~TProfileEx() = default;

// Starts with an empty list and leaves the deep copy to the assignment.
TProfileEx::TProfileEx(const TProfileEx& other)
{
    *this = other;
}

// Copies every item, so two profiles never share one. Pointers obtained earlier from this
// profile's GetItem() or FindByName() are invalid afterwards, except on self-assignment.
TProfileEx& TProfileEx::operator=(const TProfileEx& other)
{
    if (this != &other) {
        // The copies are made aside first, so a failed allocation leaves the present list
        // untouched.
        std::vector<std::unique_ptr<NormItem>> copies;
        copies.reserve(other.m_items.size());
        for (const auto& item : other.m_items)
            copies.push_back(std::make_unique<NormItem>(*item));
        m_items = std::move(copies);
    }
    return *this;
}

// Stores a copy of its own. Each item has its own allocation, so pointers to earlier items stay
// valid while the list grows.
void TProfileEx::Add(const NormItem& item)
{
    m_items.push_back(std::make_unique<NormItem>(item));
}

void TProfileEx::Clear()
{
    m_items.clear();
}

// Replaces the whole list, which also invalidates item pointers handed out before.
void TProfileEx::LoadDefaults()
{
    Clear();
    for (const BuiltInNorm& norm : kBuiltInNorms) {
        NormItem item;
        // Must come before the scale is filled, because it resets the item. Each built-in item
        // gets owner -1.
        InitNormItem(item, -1, norm.name);
        item.Scale.Thresholds = norm.thresholds;
        for (int k = 0; k < 4; ++k)
            item.Scale.SetGradeText(k, norm.texts[static_cast<std::size_t>(k)]);
        item.Scale.Colors = norm.colors;
        Add(item);
    }
}

// Null for an index outside the list. The profile keeps ownership, so the pointer lasts only as
// long as the item stays in it.
NormItem* TProfileEx::GetItem(int index)
{
    return index >= 0 && index < Count() ? m_items[static_cast<std::size_t>(index)].get() : nullptr;
}

const NormItem* TProfileEx::GetItem(int index) const
{
    // The other overload changes nothing, so the cast merely spares a second copy of the lookup.
    return const_cast<TProfileEx*>(this)->GetItem(index);
}

// Exact comparison in list order: of several items with the same name the first is found, and null
// means none matched.
NormItem* TProfileEx::FindByName(std::string_view name)
{
    for (const auto& item : m_items) {
        if (item->NameText() == name)
            return item.get();
    }
    return nullptr;
}

const NormItem* TProfileEx::FindByName(std::string_view name) const
{
    return const_cast<TProfileEx*>(this)->FindByName(name);
}

// A file that cannot be opened gives the same empty list as one without records, so callers cannot
// tell them apart here.
std::vector<NormItem> ReadNormItemsFile(const std::string& path)
{
    std::vector<NormItem> items;
    const core::RegularFile file(path);
    if (!file.IsOpen())
        return items;
    std::array<uint8_t, kNormItemSize> record {};
    // Stops at the first record that cannot be read or at kMaxNormItemRecords, which bounds the
    // memory a long file can take.
    for (uint64_t i = 0; items.size() < kMaxNormItemRecords && file.ReadRecord(i, record); ++i) {
        NormItem item;
        DecodeNormItem(record, item);
        items.push_back(item);
    }
    return items;
}
