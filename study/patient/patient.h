#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/bytes.h"
#include "core/datetime.h"

// The patient of one study (or of one recorder preparation): name, sex, birth date, height,
// weight, contact and insurance texts and a free note.
//
// Texts are UTF-8 in memory and CP1251 in the files. The birth date, the contact and insurance
// texts and the study date are assigned directly; the name, sex, height, weight and note go through
// their setters, which keep these invariants: Sex 0..2, Height 0..300, Weight 0..500, the note at
// most 65,535 characters, and the name free of the characters \ / : * ? " < > | { } (it becomes
// part of file names).
//
// Patient section of the study file and of the preparation file (little-endian, packed; a text is
// an i32 byte count and the CP1251 bytes without a terminator):
//   u32 T = 52 + the byte lengths of the seven texts (the block below, T included)
//   text Name, i32 Sex, f64 BirthDate, i32 Height, i32 Weight,
//   text Address, text Phone, text Additional, text Insurance, text Policy, text Note
//   40 reserved zero bytes, not counted in T
class TPatient
{
public:
    // The smallest declared length: T and the numbers with seven empty texts.
    static constexpr std::uint32_t MinSectionSize = 52;
    static constexpr std::size_t ReservedSize = 40;
    static constexpr std::size_t MaxNoteLength = 65535; // characters
    static constexpr int MaxSex = 2;
    static constexpr int MaxHeight = 300;
    static constexpr int MaxWeight = 500;

    std::string Name; // surname, first name and patronymic separated by blanks
    std::int32_t Sex = 0; // 0 unknown, 1 male ("Муж"), 2 female ("Жен")
    TDateTime BirthDate = 0; // 0 = not given; only the whole days count
    std::int32_t Height = 0; // cm, 0 = not given
    std::int32_t Weight = 0; // kg, 0 = not given
    std::string Address;
    std::string Phone;
    std::string Additional; // kept, copied and stored; no window shows it
    std::string Insurance; // insurance company
    std::string Policy; // insurance policy number
    std::string Note;
    TDateTime StudyDate = 0; // reference date of the age: the study's start; never stored

    TPatient() = default;

    bool operator==(const TPatient&) const = default;

    // Empty texts, all numbers and dates 0.
    void Clear();
    // Copies everything but the study date.
    void Assign(const TPatient& other);

    // The length T that the section declares.
    std::int32_t GetSectionSize() const;
    // Appends the section. True when the block was written whole (always, into memory).
    bool WriteToFile(core::ByteWriter& out) const;
    // Reads a section at the reader's position. False, with the record cleared and the reader's
    // fault naming the place, when the section is cut short, a text or field runs past the declared
    // block, bytes are left over after the note, or the reserved bytes are missing. Stored numbers
    // outside their ranges are clamped and forbidden name characters replaced by '_', so that a
    // record read from any file keeps the invariants.
    bool ReadFromFile(core::ByteReader& in);

    // Not empty and free of \ / : * ? " < > | { }.
    static bool IsValidName(std::string_view text);
    // A non-empty text that fails IsValidName is ignored; otherwise the text is trimmed of blanks
    // and control characters, lower-cased and every word given a capital first letter (a word
    // starts the text or follows a blank, a point or a comma). Letter case is mapped without the
    // process locale.
    void SetName(std::string_view text);
    void SetSex(std::int32_t value); // clamped to 0..2
    void SetHeight(std::int32_t value); // clamped to 0..300
    void SetWeight(std::int32_t value); // clamped to 0..500
    void SetNote(std::string_view text); // its first 65,535 characters

    // Whole years between the birth date and the study date (or now, when the study date has no
    // whole days): 0 without a birth date, at least 1 with one.
    std::int32_t GetAge() const;
    // "Surname F. P.": the first word and the initials of the second and third (words split at
    // blanks, points and commas).
    std::string GetShortName() const;
    // The characters before the first blank, point, comma, colon or semicolon.
    std::string GetSurname() const;
    std::string GetFirstName() const; // second word, or empty
    std::string GetPatronymic() const; // third word, or empty
};
