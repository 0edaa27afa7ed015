/*
 * Turns the records of a recorder or the description of a pulse oximeter into the texts of the
 * clear-memory window. Both device builders start from the initial contents, whose values are
 * dashes, and overwrite what the data supports, so a row left alone keeps its dash. For a recorder
 * the states are tried in order: card absent, study held, set up for a new study, empty. No state
 * is kept between calls. ClearMonReceivableSetup changes the record given to it, so the window
 * runs it before the contents are built from that record.
 */
#include "recorder/clearmonmodel.h"

#include <algorithm>
#include <span>

#include "core/datetime.h"
#include "core/format.h"
#include "foundation/recordtext.h"
#include "recorder/deviceconnector.h"
#include "study/research/studytexts.h"

namespace {

const QString clearMonDash = QStringLiteral("—");
const QString clearMonUnknown = QStringLiteral("Неизвестно");

// "ddddd tt" of a recorder's or oximeter's time; "Неизвестно" when it is no calendar moment.
QString clearMonTimeText(const SYSTEMTIME& time)
{
    TDateTime value = 0;
    if (!core::TrySystemTimeToDateTime(time, value))
        return clearMonUnknown;
    return QString::fromStdString(core::FormatDateTime("ddddd tt", value));
}

QString clearMonOrUnknown(const QString& text)
{
    return text.isEmpty() ? clearMonUnknown : text;
}

// Patient and study rows of a set-up: the surname only when the recorder was set up with patient
// data.
void clearMonSetupRows(TClearMonContents& contents, const TdvxDeviceInfo& device, const TdvxDesktopInfo& setup)
{
    // Without a valid set-up the surname row keeps its dash. "Неизвестно" means something else:
    // the set-up is valid but its surname is empty. The span covers the whole field, so no
    // terminator is assumed here.
    if (setup.Valid != 0)
        contents.Values[0] = clearMonOrUnknown(
            QString::fromStdString(RecordFieldText(std::span<const char>(setup.Surname, sizeof setup.Surname))));
    contents.Values[1]
        = clearMonOrUnknown(QString::fromStdString(ChannelSetText(StudyModeFlags(&device, setup), false, 0)));
}

} // namespace

TClearMonContents ClearMonInitialContents()
{
    TClearMonContents contents;
    contents.Info = QStringLiteral("Анализ содержимого памяти монитора...");
    contents.Question = QStringLiteral("Очистить память монитора?");
    contents.Titles = { QStringLiteral("Фамилия пациента"), QStringLiteral("Исследование"),
        QStringLiteral("Начало исследования"), QStringLiteral("Продолжительность") };
    contents.Values.fill(clearMonDash);
    return contents;
}

void ClearMonReceivableSetup(TdvxDesktopInfo& setup)
{
    if (setup.EcgNotReceivable != 0)
        setup.EcgRecorded = 0;
}

TClearMonContents ClearMonRecorderContents(const TdvxDeviceInfo& device, const TdvxDesktopInfo& setup, bool full)
{
    TClearMonContents contents = ClearMonInitialContents();
    // The question is chosen before the states are told apart, so it names the card in each of
    // them.
    const bool card = device.LinkKind == 16;
    if (card)
        contents.Question = QStringLiteral("Очистить карту памяти?");
    // An absent card outranks both `full` and `Valid`: the rows keep their dashes even when the
    // set-up carries data.
    if (setup.CardAbsent != 0) {
        contents.CardMissing = true;
        contents.Info = QStringLiteral("В подключенном мониторе отсутствует карта памяти");
    } else if (full) {
        contents.Info = card ? QStringLiteral("На карте памяти содержатся результаты исследования")
                             : QStringLiteral("В памяти монитора содержатся результаты исследования");
        clearMonSetupRows(contents, device, setup);
        contents.Values[2] = clearMonTimeText(setup.StudyStart);
        // Hours are not folded into days, and the seconds are a fixed "00" because the set-up
        // counts minutes: 1505 minutes give "25:05:00".
        contents.Values[3] = setup.DurationUncertain != 0
            ? QStringLiteral("Требуется уточнение")
            : QString::asprintf("%d:%2.2d:00", setup.DurationMinutes / 60, setup.DurationMinutes % 60);
    } else if (setup.Valid != 0) {
        // Here the third row changes its meaning, so its title is replaced along with its value;
        // the duration row keeps its dash.
        contents.Info = QStringLiteral("Монитор проинициализирован для нового исследования");
        clearMonSetupRows(contents, device, setup);
        contents.Titles[2] = QStringLiteral("Дата инициализации");
        contents.Values[2] = clearMonTimeText(setup.NameStamp);
    } else {
        contents.Info = QStringLiteral("В памяти монитора нет результатов исследования");
    }
    return contents;
}

TClearMonContents ClearMonOximeterContents(const OxiInfo& info)
{
    TClearMonContents contents = ClearMonInitialContents();
    contents.Question = QStringLiteral("Очистить память пульсоксиметра?");
    // The surname row is not filled for an oximeter. Without segments the other rows keep their
    // dashes too.
    if (info.SegmentCount > 0) {
        contents.Info = QStringLiteral("В памяти пульсоксиметра содержатся результаты исследования");
        contents.Values[1] = QStringLiteral("SpO2");
        contents.Values[2] = clearMonTimeText(info.RecordingStart);
        // A negative length from the library is shown as none rather than as a negative time.
        const int seconds = std::max(0, info.RecordedSeconds);
        // 3725 seconds give "1:02:05": 3725 / 3600 = 1, 62 % 60 = 2, 3725 % 60 = 5.
        contents.Values[3] = QString::asprintf("%d:%2.2d:%2.2d", seconds / 3600, seconds / 60 % 60, seconds % 60);
    } else {
        contents.Info = QStringLiteral("В памяти пульсоксиметра нет результатов исследования");
    }
    return contents;
}
