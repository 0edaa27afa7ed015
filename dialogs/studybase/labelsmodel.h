#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "study/signal/timebase.h"

class TResearch;
namespace formats {
class TRawVolume;
}

// The patient's diary marks of a study without the window that shows them: one time-ordered row
// per mark from three sources (the blood-pressure measurements the patient started with the
// recorder's button, the journal's diary labels inside the recording, the recorder's voice
// marks), and the store of the edited notes back into the study.
//
// Positions of the journal's labels and of the voice container's keys are at the rate of the
// signal file as the recorder wrote it; the rows hold them at 250 samples per second
// (TEcgSource::FromSourceRate) and give them back converted (ToSourceRate). A label or voice mark
// less than NearMarkSamples from a row already made joins that row instead of making its own.
// User-interface thread only.

inline constexpr std::int32_t NearMarkSamples = 7500;
// The notes of a button measurement without a comment and of a voice mark without a label.
inline constexpr std::string_view ButtonMeasurementNote = "Измерение АД по кнопке";
inline constexpr std::string_view VoiceMarkNote = "Звуковой дневник пациента";
// The study's voice container: ".wv" and the Cyrillic letter es.
inline constexpr std::string_view VoiceContainerExtension = ".wv\xD1\x81";
// A figure that is missing or does not apply.
inline constexpr std::string_view NoValueText = "—";

struct TMarkRow
{
    std::string Note;
    std::int32_t Position = 0; // sample at 250 per second
    std::string FirstValue; // heart rate, or the pulse of a study of blood pressure alone
    std::string SecondValue; // blood pressure ("%3d / %-3d"), or the error code ("E%3.3d")
    std::string VoiceText; // length of the voice mark, or "—"
    bool HasVoice = false;
    std::uint32_t VoiceKey = 0; // the voice mark's section in the container (with HasVoice)
};

// The grid's columns by the study's kind flags. FirstColumn and SecondColumn hold a row's first
// and second value; -1: no such column. The note column is always the last.
struct TLabelsColumns
{
    std::vector<std::string> Titles;
    int FirstColumn = -1;
    int SecondColumn = -1;
    int VoiceColumn = -1;
    int NoteColumn = -1;
};
TLabelsColumns LabelsColumns(std::uint32_t kind);

// The length of a voice mark, "%1.1f сек" with the decimal comma, from the WAV header of its
// section: the data bytes present over the byte rate. Empty when the section is missing, shorter
// than a WAV header (44 bytes) or holds no readable WAV header.
std::string VoiceDurationText(formats::TRawVolume& volume, std::uint32_t key);

// The text of the result code a cell shows ("E007": code 7), closing "|" included; empty for
// any other text, code 0 or a code without a text.
std::string MarkCodeText(std::string_view cellText);

class TLabelsModel
{
public:
    explicit TLabelsModel(TResearch& study);

    // The study's time base (kind flags, start).
    TTimeBase TimeBase() const;

    // The voice container of the study's files (found under the CP1251 byte form of its name or
    // another letter case too), opened into `volume`; false (the volume closed) when there is none.
    bool OpenVoiceVolume(formats::TRawVolume& volume) const;

    // Builds Rows in time order; `voice` null or closed: no voice marks.
    void Build(formats::TRawVolume* voice);

    std::vector<TMarkRow> Rows;

    // The row nearest to the position (the first on a tie); -1 without rows.
    int NearestRow(std::int32_t position) const;

    // Stores the rows' notes (texts compared without regard to letter case); true when the study
    // changed. Without blood pressure: when some row has no label near it, or the first label near
    // it has another text, the labels are rewritten from the rows. With blood pressure: a row near
    // a button measurement gives its comment (the default note stands for no comment), every
    // other row with a note becomes a label. Labels that had no row of their own (outside the
    // recording, or joined to another row without giving it their text) survive a rewrite.
    // Stores once per Build: a second call does nothing and answers false.
    bool Store();

private:
    enum class LabelRole
    {
        Own, // made a row of its own
        Kept, // outside the recording, or joined to a row without giving it its text
        Adopted, // joined to a row that took its text as the note
    };

    std::int32_t fromSource(std::int64_t position) const;
    std::int32_t toSource(std::int32_t position) const;
    std::string heartRateText(std::int32_t position) const;
    int nearButtonMeasurement(std::int32_t position) const;
    bool storeWithoutBp();
    bool storeWithBp();
    // Deletes every label but those that survive, then adds `rows` as labels.
    void rewriteLabels(const std::vector<const TMarkRow*>& rows);

    TResearch& m_study;
    std::vector<LabelRole> m_labelRoles; // per journal label at Build
    std::vector<int> m_labelRows; // per journal label: the row it made or joined, -1 none
    bool m_stored = false;
};
