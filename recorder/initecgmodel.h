#pragma once

#include <cstdint>

#include <QString>
#include <QStringList>

#include "core/datetime.h"
#include "formats/tdvxdesktopinfo.h"
#include "formats/tdvxdeviceinfo.h"

class TCustomExModel;

// The rules of the initialise window that need no window: what a recorder offers, whether it may
// be prepared, and the study set-up built from what the form holds.

// The recorder records ECG, or is a memory card not yet bound to a recorder (which then follows
// its type code like an ECG recorder).
bool InitEcgCapable(const TdvxDeviceInfo& device);

// The lead choices of a recorder by its type code, and the one shown first.
struct TInitLeadChoices
{
    QStringList Items;
    int Selected = 0;
};
TInitLeadChoices InitLeadChoices(const TdvxDeviceInfo& device);
// Set-up byte 105 of a lead choice: 0 for the automatic choice, "2/3 грудных отведения" and any
// unknown text.
std::uint8_t InitLeadCount(const QString& choice);

// What the form does once the recorder was read, by the first rule that applies.
enum class TInitVerdict
{
    NoInitialisation, // information, then cancelled
    UnboundCard, // information, "Ok" enabled
    NoCard, // error, cancelled
    Ecg, // "Ok" enabled (a full memory is cleared first)
    NotEcg, // error, cancelled
};
TInitVerdict InitVerdict(const TdvxDeviceInfo& device, const TdvxDesktopInfo& setup);
// The message of a verdict; empty for Ecg.
QString InitVerdictText(TInitVerdict verdict, const TdvxDeviceInfo& device);

// The status bar's voltage part of a power reading in hundredths of a volt; empty when the
// reading is not above 0.
QString InitPowerText(int hundredths);

// Writes the three name fields of the set-up (22, 43, 64) from the full name as typed: surname,
// first name, and all the rest as the patronymic, split at the first of " .,:;" each time; each
// field cut to 21 CP1251 bytes, without a terminator when it is full.
void SplitPatientName(TdvxDesktopInfo& setup, const QString& text);

// What the form holds when "Ok" builds the set-up.
struct TInitFormState
{
    QString StudyId; // EditID
    QString PatientText; // EditPatient as typed
    TDateTime BirthDate = 0;
    std::int32_t Sex = 0; // 1 male, 2 female
    QString LeadChoice; // the text of ComboEcg's selection
    std::int32_t PacingType = 0; // -1 present without a type
    TDateTime InitTime = 0;
    TDateTime BegSleep = 0;
    TDateTime EndSleep = 0;
    bool BonusChecked = false; // CheckBonus enabled and checked
    bool Rheogram = false; // chosen in the extra-signal list
    bool Respiration = false;
    bool Motion = false;
    bool Spo2 = false;
};

// The set-up written into the recorder: every byte zero but those the form, the options window's
// current values (shown or not) and the recorder's capabilities give, in offset order.
TdvxDesktopInfo BuildInitSetup(const TInitFormState& form, const TCustomExModel& options, const TdvxDeviceInfo& device);
