/*
 * Decides from the device information which lead choices to offer and whether initialisation can
 * go on, and turns the form's contents into the set-up structure. The functions keep no state
 * between calls: InitVerdict picks an outcome, InitVerdictText words it, and BuildInitSetup fills
 * a zeroed structure, writing texts and times by byte offset. A lead choice travels as its Russian
 * text, which InitLeadChoices produces and InitLeadCount and BuildInitSetup compare exactly, so a
 * change of wording has to be made in all three.
 */
#include "recorder/initecgmodel.h"

#include <cmath>
#include <cstring>
#include <span>

#include "core/codepage.h"
#include "core/format.h"
#include "core/recordfields.h"
#include "recorder/customexmodel.h"

namespace {

constexpr std::size_t initNameWidth = 21;

// The span is a view into the caller's structure, not a copy: writing through it changes the
// set-up, and it must not outlive it.
std::span<std::uint8_t> initSetupBytes(TdvxDesktopInfo& setup)
{
    return { reinterpret_cast<std::uint8_t*>(&setup), sizeof setup };
}

// A text field of the set-up: the longest start of the text whose CP1251 form fits the field.
void putInitText(TdvxDesktopInfo& setup, std::size_t offset, const QString& text)
{
    const std::string utf8 = core::CutToCp1251Bytes(text.toStdString(), initNameWidth);
    core::PutText(initSetupBytes(setup), offset, initNameWidth, core::Utf8ToCp1251(utf8));
}

// Converts to the packed form and copies it bytewise, so the field needs no alignment. The offset
// must name a field of the size of TdvxSystemTime, since nothing here checks the bounds.
void putInitTime(TdvxDesktopInfo& setup, std::size_t offset, TDateTime value)
{
    SYSTEMTIME time {};
    core::DateTimeToSystemTime(value, time);
    const TdvxSystemTime packed(time);
    std::memcpy(reinterpret_cast<std::uint8_t*>(&setup) + offset, &packed, sizeof packed);
}

// Drops the date and the seconds: 22:30:45 gives 22 * 60 + 30 = 1350. The largest result, 1439,
// fits the 16 bits.
std::uint16_t initMinutesOfDay(TDateTime value)
{
    SYSTEMTIME time {};
    core::DateTimeToSystemTime(value, time);
    return static_cast<std::uint16_t>(time.wHour * 60 + time.wMinute);
}

int initFirstDelimiter(const QString& text)
{
    for (int i = 0; i < text.size(); ++i) {
        if (QStringLiteral(" .,:;").contains(text[i]))
            return i;
    }
    return -1;
}

} // namespace

bool InitEcgCapable(const TdvxDeviceInfo& device)
{
    // Only the low six bits count as ECG: flags of 0x41 pass, 0x40 alone does not. The card is
    // accepted even with no ECG flag set.
    return (device.EcgFlags & 0x3F) != 0 || (device.LinkKind == 16 && device.UnboundCard != 0);
}

TInitLeadChoices InitLeadChoices(const TdvxDeviceInfo& device)
{
    const QString automatic = QStringLiteral("Автоматический выбор отведений");
    const QString twelve = QStringLiteral("12 стандартных отведений");
    switch (device.DeviceType) {
    case 2:
        return { { QStringLiteral("2 грудных отведения") }, 0 };
    case 4:
    case 6:
    case 17:
        return { { QStringLiteral("2/3 грудных отведения") }, 0 };
    case 5:
    case 7:
        return { { QStringLiteral("Ортогональные отведения") }, 0 };
    case 8:
        // All three counts are offered, with index 2, the three-lead choice, selected first.
        return { { QStringLiteral("1 грудное отведение"), QStringLiteral("2 грудных отведения"),
                     QStringLiteral("3 грудных отведения") },
            2 };
    case 19:
        return { { device.AutoLeadSelection != 0 ? automatic : twelve }, 0 };
    case 20:
    case 21:
    case 22:
    case 23: {
        // The automatic choice goes in first because Selected is 0. With No12Leads 0, EasiLeads 0
        // and OrthogonalLeads 1 the list has five entries: automatic, twelve, three, two and
        // orthogonal.
        TInitLeadChoices choices { { automatic }, 0 };
        if (device.No12Leads == 0)
            choices.Items.push_back(twelve);
        choices.Items.push_back(QStringLiteral("3 грудных отведения"));
        choices.Items.push_back(
            device.EasiLeads != 0 ? QStringLiteral("Отведения в системе EASI") : QStringLiteral("2 грудных отведения"));
        if (device.OrthogonalLeads != 0)
            choices.Items.push_back(QStringLiteral("Ортогональные отведения"));
        return choices;
    }
    default:
        return { { automatic }, 0 };
    }
}

std::uint8_t InitLeadCount(const QString& choice)
{
    if (choice == QStringLiteral("1 грудное отведение"))
        return 1;
    if (choice == QStringLiteral("2 грудных отведения"))
        return 2;
    if (choice == QStringLiteral("3 грудных отведения") || choice == QStringLiteral("Ортогональные отведения")
        || choice == QStringLiteral("Отведения в системе EASI"))
        return 3;
    if (choice == QStringLiteral("12 стандартных отведений"))
        return 12;
    return 0;
}

// The order of the tests decides when several conditions hold. An unbound card with no ECG flags
// gives UnboundCard, not NotEcg, and an ECG recorder without a card gives NoCard, not Ecg.
TInitVerdict InitVerdict(const TdvxDeviceInfo& device, const TdvxDesktopInfo& setup)
{
    if (device.NoInitialisation != 0)
        return TInitVerdict::NoInitialisation;
    if (device.LinkKind == 16 && device.UnboundCard != 0)
        return TInitVerdict::UnboundCard;
    if (setup.CardAbsent != 0)
        return TInitVerdict::NoCard;
    if ((device.EcgFlags & 0x3F) != 0)
        return TInitVerdict::Ecg;
    return TInitVerdict::NotEcg;
}

QString InitVerdictText(TInitVerdict verdict, const TdvxDeviceInfo& device)
{
    switch (verdict) {
    case TInitVerdict::NoInitialisation:
        return QStringLiteral("Подключенному монитору не требуется инициализация от ПК. Подготовьте\n"
                              "монитор к исследованию в соответствии с Руководством по эксплуатации");
    case TInitVerdict::UnboundCard:
        return QStringLiteral("Карта памяти не привязана к монитору. Сейчас вы сможете установить\n"
                              "только основные параметры исследования. Настройка дополнительных\n"
                              "параметров исследования доступна через встроенное меню монитора.\n\n"
                              "Привязка карты памяти к конкретному монитору будет произведена при\n"
                              "первой записи исследования на эту карту");
    case TInitVerdict::NoCard:
        return QStringLiteral("В подключенном мониторе отсутствует карта памяти");
    case TInitVerdict::NotEcg:
        return device.LinkKind == 16
            ? QStringLiteral("Карта памяти привязана к монитору, который не является регистратором ЭКГ")
            : QStringLiteral("Подключенный монитор не является регистратором ЭКГ");
    case TInitVerdict::Ecg:
        break;
    }
    return {};
}

// Scales to volts with two decimals, so 374 is shown as 3.74.
QString InitPowerText(int hundredths)
{
    if (hundredths <= 0)
        return {};
    return QString::fromStdString(core::Format("       Напряжение питания: %1.2f В", hundredths * 0.01));
}

void SplitPatientName(TdvxDesktopInfo& setup, const QString& text)
{
    // All three fields are cleared first, because the early returns below leave the later ones
    // unwritten and an older name would otherwise remain in them.
    std::memset(setup.Surname, 0, sizeof setup.Surname);
    std::memset(setup.FirstName, 0, sizeof setup.FirstName);
    std::memset(setup.Patronymic, 0, sizeof setup.Patronymic);
    // Trimming before each search keeps leading blanks from being taken as a delimiter at position
    // 0, which would give an empty name part. "A B.C." is split into "A", "B" and "C.": the last
    // part is not searched again, so its dot stays.
    QString rest = text.trimmed();
    int at = initFirstDelimiter(rest);
    if (at < 0) {
        putInitText(setup, offsetof(TdvxDesktopInfo, Surname), rest);
        return;
    }
    putInitText(setup, offsetof(TdvxDesktopInfo, Surname), rest.left(at).trimmed());
    rest = rest.mid(at + 1).trimmed();
    at = initFirstDelimiter(rest);
    if (at < 0) {
        putInitText(setup, offsetof(TdvxDesktopInfo, FirstName), rest);
        return;
    }
    putInitText(setup, offsetof(TdvxDesktopInfo, FirstName), rest.left(at).trimmed());
    const QString patronymic = rest.mid(at + 1).trimmed();
    if (!patronymic.isEmpty())
        putInitText(setup, offsetof(TdvxDesktopInfo, Patronymic), patronymic);
}

TdvxDesktopInfo BuildInitSetup(const TInitFormState& form, const TCustomExModel& options, const TdvxDeviceInfo& device)
{
    TdvxDesktopInfo setup {};
    setup.Valid = 1;
    putInitText(setup, offsetof(TdvxDesktopInfo, StudyNumber), form.StudyId);
    SplitPatientName(setup, form.PatientText);
    // A date whose whole-day part is 0 counts as not given, and the field stays zero.
    if (std::trunc(form.BirthDate) != 0)
        putInitTime(setup, offsetof(TdvxDesktopInfo, BirthDate), form.BirthDate);
    setup.Sex = form.Sex == 1 ? 0xCC : form.Sex == 2 ? 0xC6 : 0;
    setup.EcgRecorded = 1;
    setup.ChannelCount = InitLeadCount(form.LeadChoice);
    // Reads EcgRecorded, so it has to come after that is set. Any non-zero type counts, including
    // -1.
    setup.PacemakerChannel = setup.EcgRecorded != 0 && form.PacingType != 0 ? 1 : 0;
    putInitTime(setup, offsetof(TdvxDesktopInfo, NameStamp), form.InitTime);
    putInitTime(setup, offsetof(TdvxDesktopInfo, StudyStart), form.InitTime);
    // The day starts when sleep ends and the night when it begins, hence the crossed names.
    setup.DayStart = initMinutesOfDay(form.EndSleep);
    setup.NightStart = initMinutesOfDay(form.BegSleep);
    // The form's signal flags are ignored unless BonusChecked is set; the channels then keep their
    // zeros.
    if (form.BonusChecked) {
        setup.MotionChannel = form.Motion ? 1 : 0;
        setup.RheogramChannel = form.Rheogram ? 1 : 0;
    }
    setup.PieceRecording = options.PieceRecording ? 1 : 0;
    setup.EcgRate = static_cast<std::uint16_t>(options.AdcRate);
    // InitLeadCount gives 3 for the orthogonal, EASI and three-chest-lead choices alike; this flag
    // and EasiLeads tell them apart.
    setup.OrthogonalLeads = form.LeadChoice == QStringLiteral("Ортогональные отведения") ? 1 : 0;
    setup.FeatureBits = static_cast<std::int16_t>(options.Screening ? 2 : 0);
    // Depends on PacemakerChannel set above: 255 needs both a recorder that offers the choice and
    // a pacemaker channel in this study.
    const std::uint8_t selector = device.PaceChannelChoice != 0 && setup.PacemakerChannel == 1 ? 255 : 0;
    setup.PaceSelector1 = selector;
    setup.PaceSelector2 = selector;
    // The two bits are independent: a GainChoice of 3 writes both AccelRange and GainCode, 2 only
    // AccelRange, and 0 leaves both zero whatever the options hold.
    if ((device.GainChoice & 2) != 0)
        setup.AccelRange = static_cast<std::uint8_t>(options.AccRange);
    if ((device.GainChoice & 1) != 0)
        setup.GainCode = static_cast<std::uint8_t>(options.Gain);
    // ShowOnDisplay counts only while Screening is on and the recorder supports it; otherwise the
    // field stays 0.
    if (options.Screening && device.ExpressOnDisplay != 0)
        setup.ShowExpress = options.ShowOnDisplay ? 1 : 0;
    setup.EasiLeads = form.LeadChoice == QStringLiteral("Отведения в системе EASI") ? 1 : 0;
    if (device.DurationLimitChoice != 0)
        setup.DurationLimit = options.LimitIndex;
    setup.PaceRate = static_cast<std::uint16_t>(options.PaceRate);
    if (form.BonusChecked) {
        setup.RespirationChannel = form.Respiration ? 1 : 0;
        setup.Spo2Channel = form.Spo2 ? 1 : 0;
    }
    return setup;
}
