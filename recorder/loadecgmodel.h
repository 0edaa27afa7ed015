#pragma once

#include <array>
#include <cstdint>
#include <string>

#include <QString>
#include <QStringList>

#include "core/datetime.h"
#include "formats/tdvxdesktopinfo.h"
#include "formats/tdvxdeviceinfo.h"
#include "formats/tdvxevent.h"
#include "foundation/profileheader.h"

class TJournal;
class TPrepare;
class TResearch;

// The rules of the receive window "Прием данных из монитора" that need no window: what it shows
// about the recorder's study, whether the study may be received, where it is downloaded, the
// texts of the download's progress and of its outcome, and what the received study takes from
// the recorder. Dates are shown in the pinned Russian formats ("dd.MM.yyyy hh:mm:ss").

inline constexpr int LoadEcgGridRows = 7;

// The captions of the information grid, row by row.
const std::array<QString, LoadEcgGridRows>& LoadEcgGridTitles();

// "<n> грудных отведения" and its kin by the lead bits of the study-kind flag word.
QString LeadsText(std::uint32_t flags, int leadCount);
// Row 0 "Регистрация ЭКГ", row 1 "Канал стимулятора", row 2 "Другие исследования".
QString LeadsRowText(const TdvxDeviceInfo& device, const TdvxDesktopInfo& setup);
QString PaceChannelRowText(const TdvxDeviceInfo& device, const TdvxDesktopInfo& setup);
QString OtherStudiesRowText(const TdvxDeviceInfo& device, const TdvxDesktopInfo& setup);
// The recordings beside the ECG that the set-up turns on (blood pressure when `withBp`, screening,
// rheogram, respiration, motion, SpO2), named shorter the more there are: the rheogram is
// "Реопневмограмма" among fewer than three, "Рео" from `shortRheoFrom` on.
QStringList ExtraRecordingNames(const TdvxDesktopInfo& setup, bool withBp, int shortRheoFrom);

// The grid's seven values. `initTime` is the journal's initialisation time, `completion` the
// recorder's completion code. `badStartTime` is set when the recording start lies more than a
// minute before the initialisation time, and left alone when the start is no valid date.
std::array<QString, LoadEcgGridRows> LoadEcgGridValues(const TdvxDeviceInfo& device, const TdvxDesktopInfo& setup,
    TDateTime initTime, std::uint16_t completion, bool& badStartTime);

// A date-time as the window shows it: short date and long time.
QString LoadEcgDateTimeText(TDateTime value);

// The journal's set-up reference made from the recorder's set-up and looked up among the stored
// headers of `pfmPath`.
ProfileHeader ProfileHeaderOfDesktop(const TdvxDesktopInfo& setup, const std::string& pfmPath);

// Resets `prepare` and fills it from what the recorder holds: recorder word (type code), serial,
// BP intervals, sleep times, journal code and set-up value, and with patient data in the set-up
// the patient, identifier, initialisation time, intervals and drugs.
void PrepareDataFromRecorder(TPrepare& prepare, const TdvxDeviceInfo& device, const TdvxDesktopInfo& setup);

// The preparation data of the recording: the preparation file the initialise window wrote when it
// names this recorder by its serial number; otherwise (no file, a file that fails its checks, or a
// file of another recorder of the same type prepared in the same minute) the recorder's own data.
// True when the file was taken.
bool LoadPrepareData(TPrepare& prepare, const TdvxDeviceInfo& device, const TdvxDesktopInfo& setup);

// What the window does once the recorder was read: a message (empty: none) of `Kind`, then OK
// enabled or not; `CloseWindow` closes the window as "Отмена" does; `AskToEnable` enables OK only
// on a Yes to the question.
struct TLoadEcgVerdict
{
    QString Text;
    QString Caption;
    int Kind = 0;
    bool CloseWindow = false;
    bool AskToEnable = false;
    bool EnableOk = false;
};
TLoadEcgVerdict LoadEcgOkDecision(const TdvxDeviceInfo& device, const TdvxDesktopInfo& setup);

// The warning about a start time before the initialisation time; by the link kind.
QString BadStartTimeText(std::uint8_t linkKind);

// ---- Download ----------------------------------------------------------------------------------

// The folder the study is downloaded into, with a trailing delimiter: `imagePath`, unless it is
// empty or names the data folder, else `tempFolder` (the program's private temporary folder). The
// download's clean-up deletes the study's name there, so it must never be the data folder, where
// the study is saved under the same name.
std::string LoadEcgDownloadFolder(
    const std::string& imagePath, const std::string& dataPath, const std::string& tempFolder);

// The clean-up after a receive in the download folder: when `name`.pak is there, `name`.ecg is
// deleted; without `imageSave` every `name`.<extension> but the backups; without `backupCopy`
// the backups `name`.~<extension>. Names are compared literally (never as a pattern), and only
// regular files directly in `folder` are touched.
void CleanDownloadFolder(const std::string& folder, const std::string& name, bool imageSave, bool backupCopy);

// A download step of the progress window: its caption and share of the whole; false for a kind
// that begins no step.
bool LoadProgressStep(int kind, bool hasEcg, bool hasBp, bool voiceNote, QString& caption, int& share);
// The question asked when the driver's last error is not 0 during a download step; empty when the
// download goes on without asking.
QString LoadProgressQuestion(int kind, int lastError);

// The message after a failed import or save (empty: none). `loadError` is the driver's last
// error right after the download.
QString ReceiveResultMessage(std::int32_t resultCode, int loadError);

// Adds the recorder's event marks to the journal as labels: kinds from 100 with their diary text,
// kind 1 with an empty text; other kinds are skipped.
void AddEventMarks(TJournal& journal, const TdvxEvent (&events)[64]);

// What the imported study takes from the window and the recorder: patient, journal, start (not
// before the initialisation time), kind, pacing, sleep, event thresholds, cable placements and
// pacemaker-channel rate. `setup`'s extra-channel flags are replaced by what the study holds.
void ApplyReceivedStudy(
    TResearch& study, const TPrepare& prepare, const TdvxDeviceInfo& device, TdvxDesktopInfo& setup);

// ---- Pulse oximeter ----------------------------------------------------------------------------

// Puts the recording start into the header of an oximeter data file (bytes 1056-1079: year,
// month, day, hour, minute, second as little-endian 32-bit numbers), creating the file when it
// is missing. False when the file cannot be opened or written, or is a symbolic link (never
// written through).
bool PatchOximeterStart(const std::string& file, const SYSTEMTIME& start);
// The progress step of loading oximeter segment `index`.
QString OxiLoadStepCaption(int index);
// The message after a load by the library's last error; empty for none.
QString OxiLoadErrorText(int lastError);
