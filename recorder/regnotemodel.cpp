/*
 * Turns a device description and the set-up written to it into the texts of an eight-row summary
 * and into the data block for the diary library. RegNoteTexts starts from the dashes of
 * EmptyRegNoteTexts and replaces rows from the two records, wording the study by the flags from
 * StudyModeFlags. RegNoteDiaryData packs the same sources into a zeroed block, and
 * DiaryLibraryCalls wraps the library functions so that a window can call them without knowing the
 * file.
 */
#include "recorder/regnotemodel.h"

#include <cstring>
#include <span>
#include <string>

#include <QStringList>

#include "core/datetime.h"
#include "core/format.h"
#include "foundation/loaders/diarylibrary.h"
#include "foundation/recordtext.h"
#include "recorder/deviceconnector.h"
#include "recorder/loadecgmodel.h"
#include "study/research/research.h"

namespace {

// A text field of the set-up: at most its 21 bytes, up to the first zero.
QString regNoteField(const char (&field)[21])
{
    // The reference to an array keeps its length, so sizeof yields 21 here rather than the size of
    // a pointer.
    return QString::fromStdString(RecordFieldText(std::span<const char>(field, sizeof field)));
}

} // namespace

TRegNoteTexts EmptyRegNoteTexts()
{
    TRegNoteTexts texts;
    texts.Info = QStringLiteral("Монитор успешно инициализирован");
    // The order of the titles fixes the value indexes used in RegNoteTexts: 0 is the surname, 4
    // the initialisation date, 7 the serial number.
    texts.Titles = { QStringLiteral("Фамилия пациента"), QStringLiteral("Исследование"),
        QStringLiteral("Канал стимулятора"), QStringLiteral("Дополнительно"), QStringLiteral("Дата инициализации"),
        QStringLiteral("Идентификатор"), QStringLiteral("Тип монитора"), QStringLiteral("Серийный номер") };
    texts.Values.fill(QStringLiteral("—"));
    return texts;
}

QString RegNoteStudyText(std::uint32_t flags, const TdvxDesktopInfo& setup)
{
    QString text;
    if ((flags & StudyKindEcg) != 0) {
        if ((flags & StudyKindBp) == 0)
            text += QStringLiteral("Регистрация ");
        text += QStringLiteral("ЭКГ");
        // The first matching flag wins, so chest outranks EASI, orthogonal and twelve leads; a
        // channel count of 0 gives "(Авто)" only when none of the four is set.
        if (flags & StudyKindChest)
            text += QStringLiteral(" (Груд)");
        else if (flags & StudyKindEasi)
            text += QStringLiteral(" (EASI)");
        else if (flags & StudyKindOrthogonal)
            text += QStringLiteral(" (Орт)");
        else if (flags & StudyKindTwelveLeads)
            text += QStringLiteral(" (12 отв)");
        else if (setup.ChannelCount == 0)
            text += QStringLiteral(" (Авто)");
    }
    if ((flags & StudyKindBp) != 0) {
        // Blood pressure alone with the oscillometric flag gives "Мониторирование АД (Осц)"; after
        // an ECG part it adds ",  АД (Осц)", and the ECG branch has then left out its own lead-in.
        text += text.isEmpty() ? QStringLiteral("Мониторирование ") : QStringLiteral(",  ");
        text += QStringLiteral("АД");
        const bool osc = (flags & StudyKindOscillometric) != 0;
        const bool aus = (flags & StudyKindAuscultatory) != 0;
        if (osc && aus)
            text += QStringLiteral(" (Осц+Аус)");
        else if (osc)
            text += QStringLiteral(" (Осц)");
        else if (aus)
            text += QStringLiteral(" (Аус)");
    }
    return text.isEmpty() ? QStringLiteral("Неизвестно") : text;
}

QString RegNoteAdditionalText(const TdvxDesktopInfo& setup)
{
    // Blood pressure belongs to the note's study text (RegNoteStudyText); the note never shortens
    // the rheogram past "Реограмма".
    return ExtraRecordingNames(setup, false, 7).join(QStringLiteral(", "));
}

TRegNoteTexts RegNoteTexts(const TdvxDeviceInfo& device, const TdvxDesktopInfo& setup)
{
    TRegNoteTexts texts = EmptyRegNoteTexts();
    if (device.LinkKind == 16)
        texts.Info = QStringLiteral("Карта памяти успешно инициализирована");
    texts.Values[0] = regNoteField(setup.Surname);
    const std::uint32_t flags = StudyModeFlags(&device, setup);
    // Without the ECG flag the row keeps its dash instead of reporting the channel as off.
    if ((flags & StudyKindEcg) != 0)
        texts.Values[2] = setup.PacemakerChannel != 0 ? QStringLiteral("Включен") : QStringLiteral("Выключен");
    texts.Values[1] = RegNoteStudyText(flags, setup);
    const QString additional = RegNoteAdditionalText(setup);
    if (!additional.isEmpty())
        texts.Values[3] = additional;
    TDateTime stamp = 0;
    // A stamp that does not convert leaves the dash in the row.
    if (core::TrySystemTimeToDateTime(SYSTEMTIME(setup.NameStamp), stamp))
        texts.Values[4] = QString::fromStdString(core::FormatDateTime("ddddd tt", stamp));
    const QString identifier = regNoteField(setup.StudyNumber);
    if (!identifier.isEmpty())
        texts.Values[5] = identifier;
    texts.Values[6]
        = QString::fromStdString(RecordFieldText(std::span<const char>(device.ModelName, sizeof device.ModelName)));
    texts.Values[7] = QString::fromStdString(
        RecordFieldText(std::span<const char>(device.SerialNumber, sizeof device.SerialNumber)));
    return texts;
}

TPluginData RegNoteDiaryData(const TdvxDeviceInfo& device, const TdvxDesktopInfo& setup)
{
    TPluginData data;
    // Clears every field not filled below, since the whole block goes to the library.
    std::memset(static_cast<void*>(&data), 0, sizeof data);
    const QString name = (regNoteField(setup.Surname) + QLatin1Char(' ') + regNoteField(setup.FirstName)
        + QLatin1Char(' ') + regNoteField(setup.Patronymic))
                             .trimmed();
    // One byte less than the field leaves room for the closing zero.
    SetRecordFieldText(
        std::span<char>(data.PatientName, sizeof data.PatientName), name.toStdString(), sizeof data.PatientName - 1);
    const SYSTEMTIME stamp = setup.NameStamp;
    // Filled by position, with the day of the week before the day of the month as in SYSTEMTIME.
    data.Start = { stamp.wYear, stamp.wMonth, stamp.wDayOfWeek, stamp.wDay, stamp.wHour, stamp.wMinute, stamp.wSecond,
        stamp.wMilliseconds };
    data.StudyKind = static_cast<std::int32_t>(StudyModeFlags(&device, setup));
    data.DiaryValue = 1;
    return data;
}

TDiaryCalls DiaryLibraryCalls(const std::string& fileName)
{
    TDiaryCalls calls;
    // Each call holds its own copy of the file name, so the returned object may outlive the
    // argument.
    calls.ItemEnabled = [fileName](TPluginData& data) { return DiaryItemEnabled(fileName, data); };
    calls.EntryPoint
        = [fileName](const THostInterface* host, TPluginData& data) { DiaryEntryPoint(fileName, host, data); };
    return calls;
}

TDiaryCalls DiaryLibraryCalls()
{
    return DiaryLibraryCalls(DiaryLibraryPath());
}
