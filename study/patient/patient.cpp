/*
 * Keeps one patient record within its limits and moves it to and from a length-prefixed binary
 * section. The setters ignore, clamp or cut what they are given, and reading sends the stored sex,
 * height and weight through those same setters. Reading fills a separate record and copies it over
 * this one only after the whole section was read without a fault; writing puts out the fields in
 * the same order and fills in the length last. The name getters split the stored name anew on each
 * call.
 */
#include "study/patient/patient.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "core/codepage.h"
#include "study/patient/sectiontext.h"

namespace {

constexpr std::u32string_view kForbiddenNameChars = U"\\/:*?\"<>|{}";

bool isWordSeparator(char32_t c)
{
    return c == U' ' || c == U'.' || c == U',';
}

// Words of the name split at blanks, points and commas; runs of separators count as one.
std::vector<std::u32string> nameWords(std::string_view name)
{
    std::vector<std::u32string> words;
    std::u32string word;
    for (char32_t c : core::Utf8ToCodePoints(name)) {
        if (isWordSeparator(c)) {
            if (!word.empty())
                words.push_back(std::move(word));
            // A moved-from string has an unspecified value, so this is what makes the next word
            // start empty.
            word.clear();
        } else {
            word.push_back(c);
        }
    }
    if (!word.empty())
        words.push_back(std::move(word));
    return words;
}

std::string nameWord(std::string_view name, std::size_t index)
{
    const std::vector<std::u32string> words = nameWords(name);
    return index < words.size() ? core::CodePointsToUtf8(words[index]) : std::string();
}

// Replaces where SetName refuses: a stored name "a/b" becomes "a_b" instead of being dropped.
std::string withoutForbiddenChars(std::string_view name)
{
    std::u32string cps = core::Utf8ToCodePoints(name);
    for (char32_t& c : cps)
        if (kForbiddenNameChars.find(c) != std::u32string_view::npos)
            c = U'_';
    return core::CodePointsToUtf8(cps);
}

} // namespace

void TPatient::Clear()
{
    *this = TPatient();
}

void TPatient::Assign(const TPatient& other)
{
    if (this == &other)
        return;
    // The whole-object copy below overwrites StudyDate too, so it is set aside and put back.
    const TDateTime studyDate = StudyDate;
    *this = other;
    StudyDate = studyDate;
}

// Must agree with the length WriteToFile patches in: the fixed 52 already holds the seven 4-byte
// counts, so only the text bytes are added.
std::int32_t TPatient::GetSectionSize() const
{
    std::size_t size = MinSectionSize;
    for (const std::string* text : { &Name, &Address, &Phone, &Additional, &Insurance, &Policy, &Note })
        size += study::SectionTextSize(*text);
    return static_cast<std::int32_t>(std::min<std::size_t>(size, std::numeric_limits<std::int32_t>::max()));
}

bool TPatient::WriteToFile(core::ByteWriter& out) const
{
    const std::size_t start = out.size();
    out.u32(0); // T, patched below with the length actually built
    study::WriteSectionText(out, Name);
    out.i32(Sex);
    out.f64(BirthDate);
    out.i32(Height);
    out.i32(Weight);
    for (const std::string* text : { &Address, &Phone, &Additional, &Insurance, &Policy, &Note })
        study::WriteSectionText(out, *text);
    // Taken before the reserved bytes go out, because the declared length excludes them.
    const std::size_t length = out.size() - start;
    const bool whole = length <= std::numeric_limits<std::uint32_t>::max()
        && out.patchU32(start, static_cast<std::uint32_t>(length));
    out.zeros(ReservedSize);
    return whole;
}

bool TPatient::ReadFromFile(core::ByteReader& in)
{
    const std::size_t start = in.position();
    const std::uint32_t length = in.u32("patient section length");
    if (in.ok() && length < MinSectionSize)
        in.fail(core::ByteError::Invalid, "patient section length");
    // The length counts its own 4 bytes, which are already consumed: 52 declared needs 48 more.
    // The minimum check above keeps the subtraction from wrapping.
    if (in.ok() && length - 4 > in.remaining())
        in.fail(core::ByteError::Truncated, "patient section");
    const std::size_t end = start + length;

    // Fields go into a local record, so a section that fails halfway leaves none of its values
    // here.
    TPatient read;
    const std::string name = study::ReadSectionText(in, end, "patient name");
    std::int32_t sex = 0, height = 0, weight = 0;
    if (study::FitsInBlock(in, end, 20, "patient numbers")) {
        sex = in.i32("patient sex");
        read.BirthDate = in.f64("patient birth date");
        height = in.i32("patient height");
        weight = in.i32("patient weight");
    }
    read.Address = study::ReadSectionText(in, end, "patient address");
    read.Phone = study::ReadSectionText(in, end, "patient phone");
    read.Additional = study::ReadSectionText(in, end, "patient additional text");
    read.Insurance = study::ReadSectionText(in, end, "patient insurance company");
    read.Policy = study::ReadSectionText(in, end, "patient insurance policy");
    read.Note = study::ReadSectionText(in, end, "patient note");
    // The reads above are bounded by the block end, so a mismatch here means bytes left over after
    // the note.
    if (in.ok() && in.position() != end)
        in.fail(core::ByteError::Invalid, "patient section end");
    in.skip(ReservedSize, "patient reserved words");
    if (!in.ok()) {
        Clear();
        return false;
    }
    // Whatever the file holds, the record keeps its invariants: the name becomes part of file
    // names, and the windows index their choices by sex.
    read.Name = withoutForbiddenChars(name);
    read.SetSex(sex);
    read.SetHeight(height);
    read.SetWeight(weight);
    Assign(read);
    return true;
}

bool TPatient::IsValidName(std::string_view text)
{
    if (text.empty())
        return false;
    for (char32_t c : core::Utf8ToCodePoints(text))
        if (kForbiddenNameChars.find(c) != std::u32string_view::npos)
            return false;
    return true;
}

void TPatient::SetName(std::string_view text)
{
    if (!text.empty() && !IsValidName(text))
        return;
    // Bytes are compared as unsigned: those of non-ASCII UTF-8 characters would be negative as
    // signed char and get trimmed as well.
    std::size_t first = 0, last = text.size();
    while (first < last && static_cast<unsigned char>(text[first]) <= ' ')
        ++first;
    while (last > first && static_cast<unsigned char>(text[last - 1]) <= ' ')
        --last;
    std::u32string cps = core::Utf8ToCodePoints(core::ToLowerUtf8(text.substr(first, last - first)));
    // The text is already in lower case, so only word starts end up capital: "AA-BB cc" becomes
    // "Aa-bb Cc".
    for (std::size_t i = 0; i < cps.size(); ++i)
        if (i == 0 || isWordSeparator(cps[i - 1]))
            cps[i] = core::ToUpperChar(cps[i]);
    Name = core::CodePointsToUtf8(cps);
}

void TPatient::SetSex(std::int32_t value)
{
    Sex = std::clamp(value, 0, MaxSex);
}

void TPatient::SetHeight(std::int32_t value)
{
    Height = std::clamp(value, 0, MaxHeight);
}

void TPatient::SetWeight(std::int32_t value)
{
    Weight = std::clamp(value, 0, MaxWeight);
}

void TPatient::SetNote(std::string_view text)
{
    std::size_t pos = 0;
    // Advances by whole characters, so the cut does not fall inside a multi-byte one.
    for (std::size_t count = 0; count < MaxNoteLength && pos < text.size(); ++count)
        core::DecodeUtf8Char(text, pos);
    Note.assign(text.substr(0, pos));
}

std::int32_t TPatient::GetAge() const
{
    if (!std::isfinite(BirthDate) || std::trunc(BirthDate) == 0)
        return 0;
    const TDateTime reference = std::isfinite(StudyDate) && std::trunc(StudyDate) != 0 ? StudyDate : core::Now();
    // Uses the average year length: 10958 days / 365.25 = 30.001 gives 30. A span of 300 days
    // gives 0, which is returned as 1 because 0 means that no age is known.
    const double years = std::trunc(std::fabs(reference - BirthDate) / 365.25);
    if (!std::isfinite(years) || years > std::numeric_limits<std::int32_t>::max())
        return 0;
    return years == 0 ? 1 : static_cast<std::int32_t>(years);
}

std::string TPatient::GetShortName() const
{
    const std::vector<std::u32string> words = nameWords(Name);
    if (words.empty())
        return {};
    std::u32string result = words[0];
    // Taking the first character needs no check, because nameWords stores no empty words; words
    // after the third are ignored.
    for (std::size_t i = 1; i < std::min<std::size_t>(words.size(), 3); ++i) {
        result += U' ';
        result += words[i][0];
        result += U'.';
    }
    return core::CodePointsToUtf8(result);
}

std::string TPatient::GetSurname() const
{
    // Without a separator the search gives npos, and substr then returns the whole name.
    const std::size_t end = Name.find_first_of(" .,:;");
    return Name.substr(0, end);
}

std::string TPatient::GetFirstName() const
{
    return nameWord(Name, 1);
}

std::string TPatient::GetPatronymic() const
{
    return nameWord(Name, 2);
}
