#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/bytes.h"
#include "core/datetime.h"
#include "study/recordingjournal/journalsettings.h"
#include "study/signal/timebase.h"

// The recording journal of one study: who ordered and performed the examination and where, the
// recorder and why its recording stopped, the blood-pressure schedule, the sleep quality, the
// recording set-up the study refers to, and the patient's diary lists. Texts are UTF-8 in memory,
// CP1251 in the files. Times are date-times; positions are sample indexes (250 per second).

// A drug taken by the patient.
struct TDrugs
{
    std::string Name;
    std::int32_t Quantity = 0;
    TDateTime Time = 0;

    bool operator==(const TDrugs&) const = default;
};

// An activity of the patient's diary.
struct TActivity
{
    std::string Description;
    TDateTime Begin = 0;
    TDateTime End = 0;
    std::uint8_t Kind = 0;

    bool operator==(const TActivity&) const = default;
};

// A symptom of the patient's diary.
struct TSymptom
{
    std::string Description;
    std::int32_t Value = 0;
    TDateTime Time = 0;
    std::uint8_t Kind = 0;

    bool operator==(const TSymptom&) const = default;
};

// An additional analysis interval with its own BP measurement frequency.
struct TInterval
{
    TDateTime Begin = 0; // time of day
    TDateTime End = 0; // time of day
    std::int32_t Frequency = 0; // minutes ("Частота измерений (мин)")

    bool operator==(const TInterval&) const = default;
};

// A patient label at a sample position.
struct TPatientLabel
{
    std::string Text; // at most MaxLabelTextSize CP1251 bytes
    std::int32_t Position = 0;

    bool operator==(const TPatientLabel&) const = default;
};

// The journal section (little-endian, packed; a text is an i32 byte count and the CP1251 bytes):
//   main block: u32 T (the block's length, T included); texts Identifier, MedCard, Palate,
//     Department, Doctor, Diagnost, Assistant; i32 count + drugs {text, i32, f64}; i32 count +
//     activities {text, f64, f64, u8}; i32 count + symptoms {text, i32, f64, u8}; i32 DayFreq;
//     i32 NightFreq; i32 count + intervals {f64, f64, i32}; i32 SiteCode, OptionValue, OptionCode,
//     SleepQuality; u32 RecorderWord; text SerialNumber; f64 InitTime
//   i32 48 and the 48-byte profile reference
//   i32 label count, then per label: i32 position, i32 length, the text
//   32 reserved zero bytes
class TJournal
{
public:
    static constexpr std::int32_t MinMainBlockSize = 88;
    static constexpr std::size_t ProfileRefSize = 48;
    static constexpr std::size_t ReservedSize = 32;
    // The reader refuses longer label texts, so every label is cut to this many CP1251 bytes when
    // it is added and when it is written: a study we write can always be opened again.
    static constexpr std::size_t MaxLabelTextSize = 260;

    std::string Identifier; // "Идентификатор"
    std::string MedCard; // medical card number
    std::string Palate; // ward, "Палата"
    std::string Department; // "Отделение"
    std::string Doctor; // "Лечащий врач"
    std::string Diagnost; // "Врач-диагност"
    std::string Assistant; // "Ассистент"
    std::vector<TDrugs> Drugs; // sorted by time
    std::vector<TActivity> Activities; // sorted by begin
    std::vector<TSymptom> Symptoms; // sorted by time
    std::vector<TInterval> Intervals; // in insertion order
    std::vector<TPatientLabel> Labels; // sorted by position
    std::int32_t DayFreq = 15; // minutes between BP measurements by day
    std::int32_t NightFreq = 30; // by night
    std::int32_t SiteCode = 0; // measurement site 0..5 (SetSiteCode)
    std::int32_t OptionValue = 0; // a set-up value of the recorder or BP protocol, carried
    std::int32_t OptionCode = 0; // a set-up code 0..3 of a BP protocol (SetOptionCode)
    std::int32_t SleepQuality = 0; // 0 not given, 1..4
    std::uint32_t RecorderWord = 0; // low 16 bits recorder type code, high 16 bits end reason
    std::string SerialNumber; // the recorder's serial number
    TProfileRef Profile {}; // the recording set-up the study refers to
    TDateTime InitTime = 0; // when the recorder was prepared; 0 = "Не выполнялась"

    // Cleared (see Clear).
    TJournal();

    bool operator==(const TJournal&) const = default;

    // Texts empty, lists emptied, DayFreq and NightFreq from the settings' "DayFreq" and
    // "NightFreq", SiteCode..RecorderWord 0, serial empty, InitTime 0, Profile the current
    // recording set-up header.
    void Clear();
    // Clear, then a copy of everything (the sorted lists through the Add operations).
    void Assign(const TJournal& other);

    // The Add operations keep their lists sorted (a record equal in key to others goes after them).
    void AddDrug(const TDrugs& drug);
    void AddActivity(const TActivity& activity);
    void AddSymptom(const TSymptom& symptom);
    void AddInterval(const TInterval& interval);
    void DeleteInterval(std::int32_t index); // an index outside the list is ignored
    void AddLabel(const TPatientLabel& label); // the text cut to MaxLabelTextSize CP1251 bytes
    void DeleteLabel(std::int32_t index); // an index outside the list is ignored

    void SetSiteCode(std::int32_t value); // clamped to 0..5
    void SetOptionCode(std::int32_t value); // clamped to 0..3

    // Model name of the recorder type code (low byte of RecorderWord).
    std::string GetDeviceName() const;

    // The main block's length T for the whole journal.
    std::int32_t GetSectionSize() const;
    // T for the section of the stretch first..last (inclusive), as WriteFragmentToFile writes it.
    std::int32_t GetSectionSize(std::int32_t first, std::int32_t last, const TTimeBase& study) const;

    // Appends the journal section. True when the main block and every label were written whole
    // (always, into memory).
    bool WriteToFile(core::ByteWriter& out) const;

    // Appends the journal section of the stretch first..last (inclusive) of `study`, in the same
    // layout: drugs and symptoms whose time falls at an index within the stretch; activities that reach into it (those ending before it are skipped, the walk stops at
    // the first one beginning at or after `last`), cut to the date-times of `first` and `last`;
    // labels within the stretch with their positions made relative to `first`; everything else
    // whole.
    bool WriteFragmentToFile(
        core::ByteWriter& out, std::int32_t first, std::int32_t last, const TTimeBase& study) const;

    // Reads a journal section at the reader's position. False, with the journal cleared and the
    // reader's fault naming the place, when anything is cut short or does not fit the declared main
    // block, bytes are left over in it, a count is negative, or a label text is longer than
    // MaxLabelTextSize. A word other than 48 after the main block keeps the default profile
    // reference and is followed directly by the label count.
    bool ReadFromFile(core::ByteReader& in);

private:
    TJournal fragment(std::int32_t first, std::int32_t last, const TTimeBase& study) const;
};

// The end-of-recording reason (high half of TJournal::RecorderWord) as the windows show it; codes
// 0 and 255 mean none: "Неизвестно" for a study with ECG, "Штатное завершение" otherwise.
std::string RecordingEndText(std::uint16_t code, bool ecgStudy);
