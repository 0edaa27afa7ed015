/*
 * Supplies the logic behind receiving an ECG study, apart from any window. Some functions turn the
 * device and set-up records into the texts of the information grid and decide whether loading may
 * start; others choose and clean the download folder and word the progress, questions and errors.
 * LoadPrepareData recovers the patient's data from the saved preparation file or, failing that,
 * from the recorder's own fields, and ApplyReceivedStudy later merges that preparation into the
 * loaded study. The functions keep no state between calls: results go back as return values or
 * through reference parameters.
 */
#include "recorder/loadecgmodel.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <span>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "core/datetime.h"
#include "core/fileio.h"
#include "core/recordfields.h"
#include "core/format.h"
#include "foundation/diaryevents.h"
#include "foundation/recordtext.h"
#include "foundation/textutils.h"
#include "recorder/deviceconnector.h"
#include "study/patient/patient.h"
#include "study/recordingjournal/journal.h"
#include "study/recordingjournal/prepare.h"
#include "study/research/research.h"

namespace {

// Covers bits 0 to 3 and 12 to 15 of the study mode flags; one of them being set is enough for the
// study to count as having ECG.
constexpr std::uint32_t loadEcgLeadMask = 0xF00F;
constexpr int loadEcgMinutesPerDay = 1440;
constexpr std::size_t loadEcgOxiHeaderSize = 1084;
// Six 32-bit values are written from here, ending at 1056 + 24 = 1080, which still lies inside the
// header.
constexpr std::size_t loadEcgOxiStartOffset = 1056;

// The field's length is deduced from the array itself, so it stays right if the record's layout
// changes.
template <std::size_t N> std::string loadEcgField(const char (&field)[N])
{
    return RecordFieldText(std::span<const char>(field, N));
}

int loadEcgLeadCount(const TdvxDesktopInfo& setup)
{
    // Pacemaker channels are part of the channel total: 3 channels with 1 for the pacemaker give 2
    // leads. An inconsistent record, such as 1 and 2, gives 0 and not a negative count.
    return std::max(0, int(setup.ChannelCount) - int(setup.PacemakerChannels));
}

bool loadEcgHasEcg(std::uint32_t flags)
{
    return (flags & loadEcgLeadMask) != 0;
}

TDateTime loadEcgTimeOfDay(int minutes)
{
    // A TDateTime counts days, so a time of day is a fraction: 360 minutes become 0.25, which is
    // 06:00.
    return double(minutes) / loadEcgMinutesPerDay;
}

bool loadEcgStart(const TdvxDesktopInfo& setup, TDateTime& start)
{
    const SYSTEMTIME t = setup.StudyStart;
    return core::TrySystemTimeToDateTime(t, start);
}

bool loadEcgPrefixed(const std::string& file, const std::string& name)
{
    // The name must be followed by a dot and at least one more character, so study A1 matches
    // A1.ecg but neither A12.ecg nor a bare "A1.".
    return file.size() > name.size() + 1 && file.compare(0, name.size(), name) == 0 && file[name.size()] == '.';
}

} // namespace

// The order of the titles is the row order of the grid; LoadEcgGridValues fills its array by the
// same indexes, so the two must change together.
const std::array<QString, LoadEcgGridRows>& LoadEcgGridTitles()
{
    static const std::array<QString, LoadEcgGridRows> titles { QStringLiteral("Регистрация ЭКГ"),
        QStringLiteral("Канал стимулятора"), QStringLiteral("Другие исследования"), QStringLiteral("Инициализация"),
        QStringLiteral("Начало исследования"), QStringLiteral("Продолжительность"),
        QStringLiteral("Статус завершения") };
    return titles;
}

// Tests the lead bits in a fixed order and the first match decides: flags 0x0005 read as chest
// leads although bit 2 is set as well. The orthogonal and EASI texts leave the count out.
QString LeadsText(std::uint32_t flags, int leadCount)
{
    const QString number = QString::number(leadCount) + QLatin1Char(' ');
    if ((flags & 0x0001) != 0)
        return number + (leadCount >= 2 ? QStringLiteral("грудных отведения") : QStringLiteral("грудное отведение"));
    if ((flags & 0x0002) != 0)
        return QStringLiteral("Ортогональные отведения");
    if ((flags & 0x1000) != 0)
        return QStringLiteral("Отведения в системе EASI");
    if ((flags & 0x0004) != 0)
        return number + QStringLiteral("стандартных отведений");
    if ((flags & loadEcgLeadMask) != 0) {
        if (leadCount <= 1)
            return number + QStringLiteral("отведение");
        // Russian plural forms: 2 to 4 take one ending and larger counts another, so 3 and 8 leads
        // are worded differently; a count of 1 was handled above.
        return number + (leadCount <= 4 ? QStringLiteral("отведения") : QStringLiteral("отведений"));
    }
    return number;
}

QString LeadsRowText(const TdvxDeviceInfo& device, const TdvxDesktopInfo& setup)
{
    const std::uint32_t flags = StudyModeFlags(&device, setup);
    if (!loadEcgHasEcg(flags))
        return QStringLiteral("Нет");
    const int leads = loadEcgLeadCount(setup);
    if (leads != 0)
        return LeadsText(flags, leads);
    // ECG is on but no lead channels are counted, so the wording depends on the device type; types
    // without a case of their own are said to depend on the cable.
    switch (device.DeviceType) {
    case 4:
    case 6:
    case 17:
        return QStringLiteral("2/3 грудных отведения");
    case 8:
        return LeadsText(flags, leads);
    default:
        return QStringLiteral("Определяется типом кабеля");
    }
}

// Goes from the broadest reason to the narrowest: no ECG at all, no detector in the recorder,
// detector switched off, and only then the number of channels.
QString PaceChannelRowText(const TdvxDeviceInfo& device, const TdvxDesktopInfo& setup)
{
    if (!loadEcgHasEcg(StudyModeFlags(&device, setup)))
        return QStringLiteral("—");
    if (device.PacemakerDetector == 0)
        return QStringLiteral("Нет");
    if (setup.PacemakerChannel == 0)
        return QStringLiteral("Выключен");
    QString text = QStringLiteral("Включен");
    if (setup.PacemakerChannels < 2)
        return text + QStringLiteral(", 1 канал");
    text += QStringLiteral(", ");
    // A zero duration means nothing has been recorded yet, so the channel count is shown as still
    // open; with a recording the actual number is given.
    if (setup.DurationMinutes == 0)
        return text + QStringLiteral("2/3 канала");
    return text + QString::number(setup.PacemakerChannels) + QStringLiteral(" канала");
}

// Names the recordings in a fixed order and shortens them as more share the line. All are counted
// before any is named, because the wording of the first already depends on the total.
QStringList ExtraRecordingNames(const TdvxDesktopInfo& setup, bool withBp, int shortRheoFrom)
{
    // When the caller leaves blood pressure out, it must not count towards the total either, or
    // the other names would be shortened without need.
    const bool bp = withBp && (setup.OscillometricBp != 0 || setup.AuscultatoryBp != 0);
    const bool screening = (setup.FeatureBits & 0x0002) != 0;
    const bool rheo = setup.RheogramChannel != 0;
    const bool resp = setup.RespirationChannel != 0;
    const bool motion = setup.MotionChannel != 0;
    const bool spo2 = setup.Spo2Channel != 0;
    const int k = int(bp) + int(screening) + int(rheo) + int(resp) + int(motion) + int(spo2);
    QStringList parts;
    if (bp)
        parts << (k < 2 ? QStringLiteral("Мониторирование АД") : QStringLiteral("АД"));
    if (screening)
        parts << (k < 2 ? QStringLiteral("Скрининг-диагностика") : QStringLiteral("Скрининг"));
    // With shortRheoFrom at 4, two recordings still give the full word, three give the medium form
    // and four or more the shortest.
    if (rheo)
        parts << (k < 3             ? QStringLiteral("Реопневмограмма")
                : k < shortRheoFrom ? QStringLiteral("Реограмма")
                                    : QStringLiteral("Рео"));
    if (resp)
        parts << QStringLiteral("Дыхание");
    if (motion)
        parts << (k < 2 ? QStringLiteral("Движение пациента") : QStringLiteral("Движение"));
    if (spo2)
        parts << QStringLiteral("SpO2");
    return parts;
}

QString OtherStudiesRowText(const TdvxDeviceInfo&, const TdvxDesktopInfo& setup)
{
    const QStringList parts = ExtraRecordingNames(setup, true, 4);
    return parts.isEmpty() ? QStringLiteral("Нет") : parts.join(QStringLiteral(", "));
}

QString LoadEcgDateTimeText(TDateTime value)
{
    return QString::fromStdString(core::FormatDateTime("ddddd tt", value));
}

// Fills the grid in the order of LoadEcgGridTitles. badStartTime is written only when the
// recorder's start time is a valid date, so the caller has to give it an initial value.
std::array<QString, LoadEcgGridRows> LoadEcgGridValues(const TdvxDeviceInfo& device, const TdvxDesktopInfo& setup,
    TDateTime initTime, std::uint16_t completion, bool& badStartTime)
{
    std::array<QString, LoadEcgGridRows> values;
    const std::uint32_t flags = StudyModeFlags(&device, setup);
    // A nonzero duration is taken as the sign that the recorder holds a recording; it selects
    // between a text asking for clarification and one saying the value is unknown.
    const bool held = setup.DurationMinutes != 0;
    values[0] = LeadsRowText(device, setup);
    values[1] = PaceChannelRowText(device, setup);
    values[2] = OtherStudiesRowText(device, setup);
    values[3] = initTime != 0 ? LoadEcgDateTimeText(initTime) : QStringLiteral("Не выполнялась");

    TDateTime start = 0;
    const bool validStart = loadEcgStart(setup, start);
    // A start may lie up to a minute before the initialisation. With an initialisation at
    // 10:01:00, a start at 10:00:30 is accepted and shown below as 10:01:00, while one at 09:58:00
    // is reported as bad.
    if (validStart)
        badStartTime = start + 1.0 / loadEcgMinutesPerDay < initTime;
    if (!validStart || badStartTime)
        values[4] = held ? QStringLiteral("Требуется уточнение") : QStringLiteral("Неизвестно");
    else
        values[4] = LoadEcgDateTimeText(start < initTime ? initTime : start);

    // The uncertainty mark wins over the stored number. Otherwise minutes are split into hours and
    // minutes without a day limit: 1505 is shown as 25:05:00.
    if (setup.DurationUncertain != 0)
        values[5] = QStringLiteral("Требуется уточнение");
    else
        values[5] = QString::fromStdString(
            core::Format("%d:%2.2d:00", setup.DurationMinutes / 60, setup.DurationMinutes % 60));

    // The completion code is only interpreted when there is a recording for it to describe.
    values[6] = held ? QString::fromStdString(RecordingEndText(completion, loadEcgHasEcg(flags)))
                     : QStringLiteral("Неизвестно");
    return values;
}

// Builds a search key from the set-up and returns the header that the lookup supplies, not the key
// itself. The result starts zeroed, so it is all zeros if the lookup writes nothing.
ProfileHeader ProfileHeaderOfDesktop(const TdvxDesktopInfo& setup, const std::string& pfmPath)
{
    ProfileHeader reference {};
    reference.SetupA = setup.ExtBpSetting1;
    reference.SetupB = setup.ExtBpSetting2;
    reference.SetupC = setup.ProfileValues[0];
    // The indexes cross here: SetupD takes value 2 and SetupE value 1. Putting them in numerical
    // order would change the key.
    reference.SetupD = setup.ProfileValues[2];
    reference.SetupE = setup.ProfileValues[1];
    reference.SetupF = setup.BpProgramSwitches[2]; // byte 368
    // Bit 0 of the switch is moved to the top bit of the byte, so an odd value gives 0x80 and an
    // even one 0.
    reference.Byte46 = (setup.BpSwitch417 & 0x01) != 0 ? 0x80 : 0x00;
    ProfileHeader stored {};
    LookupProfileHeader(reference, stored, pfmPath);
    return stored;
}

// Rebuilds a preparation from the recorder's own fields. Reset comes first, so whatever the
// recorder leaves unset keeps its default and nothing survives from an earlier load.
void PrepareDataFromRecorder(TPrepare& prepare, const TdvxDeviceInfo& device, const TdvxDesktopInfo& setup)
{
    prepare.Reset();
    TJournal& journal = prepare.Journal;
    journal.RecorderWord = (journal.RecorderWord & 0xFFFF0000u) | device.DeviceType;
    journal.SerialNumber = loadEcgField(device.SerialNumber);
    // Zero means that no interval is stored, so the default stays.
    if (setup.DayInterval != 0)
        journal.DayFreq = setup.DayInterval;
    if (setup.NightInterval != 0)
        journal.NightFreq = setup.NightInterval;
    const int sleepBegin = setup.NightStart;
    const int sleepEnd = setup.DayStart;
    // Both times must lie within one day and differ. Sleep across midnight is accepted: 1380 and
    // 420 give 23:00 and 07:00.
    if (sleepBegin < loadEcgMinutesPerDay && sleepEnd < loadEcgMinutesPerDay && sleepBegin != sleepEnd) {
        prepare.SleepStart = loadEcgTimeOfDay(sleepBegin);
        prepare.SleepEnd = loadEcgTimeOfDay(sleepEnd);
    } // else the defaults Reset put there
    journal.SetSiteCode(setup.HfMark != 0 ? 5 : 1);
    journal.OptionValue = setup.BpProgram;
    // Without the validity mark the patient, study number, intervals and drugs are left at their
    // defaults, while the device data and sleep times taken above are kept.
    if (setup.Valid == 0)
        return;

    TPatient& patient = prepare.Patient;
    patient.SetName(TrimText(loadEcgField(setup.Surname)) + " " + TrimText(loadEcgField(setup.FirstName)) + " "
        + TrimText(loadEcgField(setup.Patronymic)));
    patient.SetSex(setup.Sex == 198 ? 2 : setup.Sex == 204 ? 1 : 0); // CP1251 'Ж', 'М'
    const SYSTEMTIME birth = setup.BirthDate;
    // A zero month or day means no birth date was entered; converting it would not give a real
    // date.
    if (birth.wMonth != 0 && birth.wDay != 0)
        patient.BirthDate = core::SystemTimeToDateTime(birth);
    journal.Identifier = loadEcgField(setup.StudyNumber);
    const SYSTEMTIME stamp = setup.NameStamp;
    journal.InitTime = core::SystemTimeToDateTime(stamp);

    // Four {start, end, value} entries from byte 152, across the two arrays the record names there.
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&setup);
    // Each entry holds three 16-bit values in 6 bytes. For i = 2 the entry starts at 152 + 12 =
    // 164, with the end at 166 and the value at 168; the last entry finishes before byte 176.
    for (int i = 0; i < 4; ++i) {
        const std::size_t at = 152 + std::size_t(i) * 6;
        const int begin = core::GetU16(std::span<const std::uint8_t>(bytes, sizeof setup), at);
        const int end = core::GetU16(std::span<const std::uint8_t>(bytes, sizeof setup), at + 2);
        const int value = core::GetU16(std::span<const std::uint8_t>(bytes, sizeof setup), at + 4);
        // An entry with equal ends is empty, and one with a time outside the day is unusable;
        // either is skipped without stopping the scan.
        if (begin == end || begin >= loadEcgMinutesPerDay || end >= loadEcgMinutesPerDay)
            continue;
        journal.AddInterval({ loadEcgTimeOfDay(begin), loadEcgTimeOfDay(end), value });
    }
    for (const TdvxDrugEntry& entry : setup.Drugs) {
        const std::string name = TrimText(loadEcgField(entry.Name));
        if (name.empty())
            continue;
        const int minutes = entry.Time;
        // A time outside the day falls back to 0, midnight, so the drug itself is still recorded.
        const TDateTime time = minutes >= 0 && minutes < loadEcgMinutesPerDay ? loadEcgTimeOfDay(minutes) : 0;
        journal.AddDrug({ name, 0, time });
    }
}

// Returns true when the saved preparation was used and false when the data had to be rebuilt from
// the recorder, in which case it may be less complete.
bool LoadPrepareData(TPrepare& prepare, const TdvxDeviceInfo& device, const TdvxDesktopInfo& setup)
{
    const std::string name = MakeRecorderStudyName(device, setup);
    // The file is named by type and minute only: two recorders of one type prepared in the same
    // minute share the name, so the serial number decides whose file it is.
    if (!name.empty() && prepare.LoadFromFile(name)
        && prepare.Journal.SerialNumber == loadEcgField(device.SerialNumber))
        return true;
    // The file may have been loaded and then turned down for its serial number, leaving another
    // patient's data in prepare; the Reset inside this call removes it.
    PrepareDataFromRecorder(prepare, device, setup);
    return false;
}

// The first condition that applies decides, so the order is part of the rule: an absent card is
// reported before missing results, and those before any advice on the connection. OK is enabled
// outright only in the last branch.
TLoadEcgVerdict LoadEcgOkDecision(const TdvxDeviceInfo& device, const TdvxDesktopInfo& setup)
{
    const QString warning = QStringLiteral("Предупреждение");
    TLoadEcgVerdict verdict;
    verdict.Caption = warning;
    if (setup.CardAbsent != 0) {
        verdict.Text = QStringLiteral("В подключенном мониторе отсутствует карта памяти");
        verdict.Caption = QStringLiteral("Ошибка");
        verdict.Kind = 1;
        // An absent card is the one case that also closes the window; the other refusals only
        // explain themselves.
        verdict.CloseWindow = true;
    } else if (setup.DurationMinutes == 0) {
        verdict.Text = QStringLiteral("В памяти монитора нет результатов исследования");
    } else if (setup.EcgRecorded == 0) {
        verdict.Text = QStringLiteral("В памяти монитора нет результатов регистрации ЭКГ");
    } else if (device.CardRecorder != 0 && device.LinkKind != 16
        && !(device.LinkKind == 1 && (device.OptionsB & (std::uint64_t(1) << 28)) != 0)) {
        // Link kind 16 is exempt from this, and so is link kind 1 when bit 28 of OptionsB is set;
        // those go on to the checks below.
        verdict.Text = QStringLiteral(
            "Подключенный монитор хранит результаты исследования на карте памяти.\nДля загрузки результатов "
            "исследования извлеките карту памяти из монитора\nи установите ее в считывающее устройство (картридер)");
    } else if (device.LinkKind == 11) {
        verdict.Text = QStringLiteral(
            "Монитор подключен через беспроводное соединение Bluetooth.\nЗагрузка результатов регистрации ЭКГ при "
            "таком подключении невозможна.\nПодключите монитор через интерфейсное устройство USB");
    } else if (setup.CardResultsPending != 0) {
        verdict.Text = QStringLiteral(
            "Дополнительные результаты исследования еще не переписаны на карту памяти.\nВы можете продолжить, "
            "чтобы загрузить основные результаты исследования,\nили отказаться сейчас от приема данных и дописать "
            "дополнительные результаты\nна карту, установив для этого карту памяти в монитор. Продолжить?");
        verdict.Kind = 3;
        // The text is a question, so the user's answer decides about OK; that is why EnableOk is
        // not set here.
        verdict.AskToEnable = true;
    } else {
        verdict.EnableOk = true;
    }
    return verdict;
}

QString BadStartTimeText(std::uint8_t linkKind)
{
    // A card in a reader has no clock to correct, so this text first tells the user to connect the
    // recorder itself.
    if (linkKind == 16)
        return QStringLiteral(
            "С карты памяти получено некорректное время начала исследования. Это может\nбыть вызвано неверной "
            "установкой часов в мониторе. Подключите Ваш монитор\nк компьютеру с помощью интерфейсного устройства "
            "или через беспроводное\nсоединение Bluetooth и установите на нем правильные дату и время, "
            "используя\nпункт меню «Монитор» — «Установка времени»\n\nПеред началом загрузки данных Вам будет "
            "предложено уточнить дату и время\nначала исследования");
    return QStringLiteral(
        "С монитора получено некорректное время начала исследования. Это может быть\nвызвано неверной установкой "
        "часов в мониторе. Установите правильные дату и\nвремя на устройстве с помощью пункта меню «Монитор» — "
        "«Установка времени»\n\nПеред началом загрузки данных Вам будет предложено уточнить дату и время\nначала "
        "исследования");
}

// Picks the image folder unless it is unset or is the data folder itself; then the temporary
// folder is used. The path comes back as it was given, with a closing slash added if needed.
std::string LoadEcgDownloadFolder(
    const std::string& imagePath, const std::string& dataPath, const std::string& tempFolder)
{
    namespace fs = std::filesystem;
    auto withDelimiter = [](std::string path) {
        if (!path.empty() && path.back() != '/')
            path += '/';
        return path;
    };
    if (!imagePath.empty()) {
        std::error_code error;
        // Resolves links and dot segments so that two spellings of one folder compare equal; the
        // folder need not exist yet.
        const fs::path image = fs::weakly_canonical(fs::path(imagePath), error);
        std::error_code dataError;
        const fs::path data = dataPath.empty() ? fs::path() : fs::weakly_canonical(fs::path(dataPath), dataError);
        auto bare = [](fs::path p) {
            std::string text = p.string();
            // Trailing slashes are removed for the comparison, so "/data/img/" equals "/data/img";
            // the size test keeps the root "/" from becoming empty.
            while (text.size() > 1 && text.back() == '/')
                text.pop_back();
            return text;
        };
        // If either path cannot be resolved, the folders count as different and the image folder
        // is used.
        if (error || dataError || data.empty() || bare(image) != bare(data))
            return withDelimiter(imagePath);
    }
    return withDelimiter(tempFolder);
}

void CleanDownloadFolder(const std::string& folder, const std::string& name, bool imageSave, bool backupCopy)
{
    namespace fs = std::filesystem;
    // With an empty name loadEcgPrefixed would match files that merely begin with a dot, such as
    // ".cfg", and they could be deleted.
    if (name.empty())
        return;
    std::error_code error;
    const fs::path base(folder);
    // When a packed file is present the plain .ecg beside it is dropped, even if images are to be
    // kept. A symbolic link does not count as a packed file.
    if (fs::is_regular_file(fs::symlink_status(base / (name + ".pak"), error)))
        fs::remove(base / (name + ".ecg"), error);
    // Paths are collected first and removed after the scan, because deleting entries while a
    // directory iterator runs leaves it unspecified what the iterator still returns.
    std::vector<fs::path> doomed;
    for (fs::directory_iterator it(base, error), end; !error && it != end; it.increment(error)) {
        const std::string file = it->path().filename().string();
        if (!loadEcgPrefixed(file, name) || !fs::is_regular_file(it->symlink_status(error)))
            continue;
        // A ".~" after the study name marks a backup: for study S1, "S1.~ecg" is kept only with
        // backupCopy and "S1.ecg" only with imageSave. The search starts behind the name, so the
        // same characters within it do not count.
        const bool backup = file.find(".~", name.size()) != std::string::npos;
        if (backup ? !backupCopy : !imageSave)
            doomed.push_back(it->path());
    }
    // Errors are not acted on, so one file that cannot be removed does not keep the rest from
    // being tried.
    for (const fs::path& path : doomed)
        fs::remove(path, error);
}

// Gives the caption and progress share of a loading stage. An unknown kind returns false and
// leaves both outputs untouched.
bool LoadProgressStep(int kind, bool hasEcg, bool hasBp, bool voiceNote, QString& caption, int& share)
{
    switch (kind) {
    case 1:
    case 3:
        caption = QStringLiteral("Загрузка АД");
        share = hasEcg ? 10 : 95;
        return true;
    case 2:
        caption = QStringLiteral("Загрузка ЭКГ");
        // The shares are balanced to a total of 100: blood pressure 10, ECG 80, unpacking 5 and
        // processing 5, or 90 + 5 + 5 when there is no blood pressure.
        share = hasBp ? 80 : 90;
        return true;
    case 4:
    case 7:
        caption = voiceNote ? QStringLiteral("Загрузка звуковой заметки")
                            : QStringLiteral("Загрузка дополнительных данных");
        // Other additional data gets a share of 0, so it changes the caption without adding to the
        // progress.
        share = voiceNote ? 100 : 0;
        return true;
    case 5:
        caption = QStringLiteral("Распаковка ЭКГ");
        share = 5;
        return true;
    case 6:
        caption = QStringLiteral("Обработка ЭКГ");
        share = 5;
        return true;
    case 8:
        caption = QStringLiteral("Копирование карты памяти");
        share = 5;
        return true;
    default:
        return false;
    }
}

// An empty result means there is nothing to ask. An unpacking error is worded the same for each
// stage, so it is tested before the kind.
QString LoadProgressQuestion(int kind, int lastError)
{
    if (lastError == -5)
        return QStringLiteral("Ошибка распаковки файла результатов ЭКГ. Продолжить?");
    // Code -3 is a write error, while -1, -2 and -4 are link errors; any other code, including 0,
    // gives no question.
    const bool write = lastError == -3;
    if (!write && lastError != -1 && lastError != -2 && lastError != -4)
        return {};
    if (kind == 1 || kind == 3)
        return write ? QStringLiteral("Ошибка записи файла результатов АД. Продолжить?")
                     : QStringLiteral("Ошибка связи при загрузке результатов АД. Продолжить?");
    if (kind == 7)
        return write ? QStringLiteral("Ошибка записи файла дополнительных данных. Продолжить?")
                     : QStringLiteral("Ошибка связи при загрузке дополнительных данных. Продолжить?");
    return write ? QStringLiteral("Ошибка записи файла результатов ЭКГ. Продолжить?")
                 : QStringLiteral("Ошибка связи при загрузке результатов ЭКГ. Продолжить?");
}

QString ReceiveResultMessage(std::int32_t resultCode, int loadError)
{
    if (resultCode == -7)
        return QStringLiteral("Исследование не содержит ни одного измерения АД");
    // Codes -5 to -2 share two messages, and the separate load error tells them apart: nonzero
    // blames the link, zero the writing of files.
    if (resultCode >= -5 && resultCode <= -2)
        return loadError != 0 ? QStringLiteral("Сбой связи при обмене с монитором")
                              : QStringLiteral("Ошибка записи файлов исследования");
    if (resultCode == -1)
        return QStringLiteral("Недостаточно памяти для загрузки исследования");
    return {};
}

// Goes through all 64 slots without stopping at an unused one. Kinds from 100 up become labels
// with their diary text, kind 1 becomes a label without text, and the rest are skipped.
void AddEventMarks(TJournal& journal, const TdvxEvent (&events)[64])
{
    for (const TdvxEvent& event : events) {
        const std::uint8_t kind = event.Kind;
        const std::uint32_t value = event.Value;
        if (kind >= 100)
            journal.AddLabel({ DiaryEventText(kind), std::int32_t(value) });
        else if (kind == 1)
            journal.AddLabel({ std::string(), std::int32_t(value) });
    }
}

// Merges the preparation and the recorder's records into the received study. It also changes the
// caller's setup, whose extra-signal fields are rewritten to match what was received.
void ApplyReceivedStudy(TResearch& study, const TPrepare& prepare, const TdvxDeviceInfo& device, TdvxDesktopInfo& setup)
{
    study.Patient->Assign(prepare.Patient);
    study.Journal->Assign(prepare.Journal);
    TDateTime start = 0;
    if (loadEcgStart(setup, start)) {
        // The start is never placed before the initialisation; LoadEcgGridValues shows the time by
        // the same rule.
        if (start < study.Journal->InitTime)
            start = study.Journal->InitTime;
        study.SetStartTime(start);
    }
    // These fields are set from the signals found in the study, not from those requested, and this
    // must happen before SetKind recomputes the kind from them. A kind of 0x0300 switches motion
    // and rheogram on and the other two off.
    setup.MotionChannel = (study.Kind & 0x0100) != 0;
    setup.RheogramChannel = (study.Kind & 0x0200) != 0;
    setup.RespirationChannel = (study.Kind & 0x0400) != 0;
    setup.Spo2Channel = (study.Kind & 0x0800) != 0;
    study.SetKind(StudyModeFlags(&device, setup));
    study.PacingType = prepare.PacingType;
    study.SetSleepStart(prepare.SleepStart);
    study.SetSleepEnd(prepare.SleepEnd);

    // Flag word (bytes 0-1), then the interval, tachycardia and bradycardia bytes.
    std::uint16_t flags = std::uint16_t(study.Thresholds[0] | (study.Thresholds[1] << 8));
    // Flags are only added to those the study already has. The three bytes are copied even when a
    // threshold is 0, but a zero threshold does not set its flag.
    if ((setup.FeatureBits & 0x0001) != 0) {
        if (setup.TachyThreshold > 0)
            flags |= 0x0001;
        if (setup.BradyThreshold > 0)
            flags |= 0x0002;
        study.Thresholds[2] = setup.EventInterval;
        study.Thresholds[3] = setup.TachyThreshold;
        study.Thresholds[4] = setup.BradyThreshold;
    }
    if ((setup.FeatureBits & 0x0002) != 0)
        flags |= 0x0004;
    // The word is split again with the low byte first, the order in which it was put together:
    // 0x0104 is stored as 0x04, 0x01.
    study.Thresholds[0] = std::uint8_t(flags & 0xFF);
    study.Thresholds[1] = std::uint8_t(flags >> 8);

    if (device.SmartCable != 0)
        study.CableAttachments = setup.CablePlacements;
    // The same bit makes the pacing rate selectable in the initialisation form; without it the
    // rate in the set-up is not taken over.
    if ((device.OptionsB & (std::uint64_t(1) << 17)) != 0)
        study.PacingChannelRate = setup.PaceRate;
}

// Writes the start time into an oximeter file's header and creates the file if it does not exist.
// The header is read, changed in memory and written back whole, so its other bytes are kept.
bool PatchOximeterStart(const std::string& file, const SYSTEMTIME& start)
{
    // A file shorter than the header (or none) gets the header's missing bytes as zeros.
    std::vector<std::uint8_t> header(loadEcgOxiHeaderSize, 0);
    // The result is not checked, because the buffer is already zeroed and a short or missing file
    // is an accepted case.
    core::ReadFileHead(file, header);
    const std::int32_t fields[6] = { start.wYear, start.wMonth, start.wDay, start.wHour, start.wMinute, start.wSecond };
    for (int i = 0; i < 6; ++i)
        core::PutI32(header, loadEcgOxiStartOffset + std::size_t(i) * 4, fields[i]);
    // Never through a symbolic link: the study's file may lead into another study's.
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    // Writes from offset 0 into a file opened without truncation, so data behind the 1084-byte
    // header stays as it is.
    const bool written = core::WriteAllAt(fd, header, 0);
    // Closing is done even after a failed write, to release the descriptor, and its result counts
    // because a write error may surface only here.
    const bool closed = ::close(fd) == 0;
    return written && closed;
}

QString OxiLoadStepCaption(int index)
{
    QString caption = QStringLiteral("Загрузка SpO2");
    // The first segment goes without a number, so a recording in one piece shows none; index 1 is
    // shown as segment 2.
    if (index != 0)
        caption += QStringLiteral(", сегмент ") + QString::number(index + 1);
    return caption;
}

// Codes 1, 2 and 4 are link failures and 3 is a write failure; any other code gives an empty text,
// meaning there is nothing to report.
QString OxiLoadErrorText(int lastError)
{
    if (lastError == 1 || lastError == 2 || lastError == 4)
        return QStringLiteral("Ошибка связи с пульсоксиметром");
    if (lastError == 3)
        return QStringLiteral("Ошибка записи файла пульсоксиметрии");
    return {};
}
