/*
 * Builds the text of the "Common" item from the patient, the recording and the night's sleep.
 * CommonItems appends the lines in a fixed order, and each value passes through a small text
 * function and then LabelledLine. An empty string means "nothing to show" all along that path:
 * LabelledLine turns it into no line, so CommonItems tests only for null objects. The durations
 * all end in DurationText, which expects hours and minutes already split. The text functions share
 * no state.
 */
#include "emias/commonpart.h"

#include <cmath>
#include <cstdlib>

#include "core/format.h"
#include "emias/jsoncreator.h"
#include "study/research/research.h"

namespace emias {

std::string LabelledLine(std::string_view label, std::string_view value)
{
    if (value.empty())
        return {};
    std::string line;
    if (!label.empty()) {
        line += label;
        line += ": ";
    }
    line += value;
    line += "\\n";
    return line;
}

std::string ChoiceName(std::int32_t code, std::int32_t first, std::initializer_list<std::string_view> names)
{
    // The subtraction is done in 64 bits so that an extreme code cannot overflow. With first = 1,
    // code 2 gives index 1, the second name; code 0 gives -1 and so an empty text, which drops the
    // line.
    const std::int64_t index = std::int64_t { code } - first;
    if (index < 0 || index >= static_cast<std::int64_t>(names.size()))
        return {};
    return std::string(names.begin()[index]);
}

std::string DurationText(std::int64_t hours, std::int64_t minutes)
{
    return core::Format("%lld:%2.2lld", static_cast<long long>(hours), static_cast<long long>(minutes));
}

std::int64_t WholeSecondsBetween(TDateTime a, TDateTime b)
{
    // A date-time counts days, hence the 86400000 ms. Rounding to the millisecond before the
    // integer division keeps a binary fraction just below a whole second, such as 59.9999999, from
    // losing that second.
    const double ms = std::abs(static_cast<double>(a) - static_cast<double>(b)) * 86400000.0;
    // Infinity or NaN has no meaningful integer value for llround, so such a pair counts as no
    // time.
    if (!std::isfinite(ms))
        return 0;
    return std::llround(ms) / 1000;
}

std::string SexText(std::int32_t code)
{
    return ChoiceName(code, 1, { "Мужской", "Женский" });
}

std::string BirthDateText(TDateTime birthDate)
{
    // Day number 0 stands for no birth date, even when a time of day is stored with it.
    if (std::trunc(static_cast<double>(birthDate)) == 0.0)
        return {};
    return core::FormatDateTime("ddddd", birthDate);
}

std::string HeightText(std::int32_t height)
{
    return height == 0 ? std::string() : core::IntToText(height);
}

std::string WeightText(std::int32_t weight)
{
    return weight == 0 ? std::string() : core::IntToText(weight);
}

std::string StudyStartText(const TResearch& research)
{
    return core::FormatDateTime("ddddd t", research.StartTime);
}

std::string StudyEndText(const TResearch& research)
{
    return core::FormatDateTime("ddddd t", research.GetEndTime());
}

std::string RecordedDurationText(std::int64_t n)
{
    // At 250 samples a second, 1372500 samples are 5490 s: 1 hour, then 1890 s, which give 31
    // minutes, so "1:31".
    return DurationText(n / (3600 * 250), ((n / 250) % 3600) / 60);
}

std::string AnalysableTimeText(const TResearch& research, const TRecognize* results, const TBpAnalysis* pressure)
{
    std::int64_t s = 0;
    // Beats take precedence over pressure measurements. With neither, s stays 0 and the text is
    // "0:00", not empty, so the line still appears.
    if (results != nullptr && results->Complexes.Count() > 0) {
        const TTimeBase study = research.TimeBase();
        const TComplexList& beats = results->Complexes;
        s = WholeSecondsBetween(SampleToDateTime(study, beats[0]->Position),
            SampleToDateTime(study, beats[beats.Count() - 1]->Position));
    } else if (pressure != nullptr && pressure->Count() > 0) {
        s = WholeSecondsBetween(research.GetEndTime(), research.StartTime);
        if (pressure->Count() == 1)
            s += 60;
        // DurationText receives whole minutes, so an interval one second short of a minute is
        // completed first: 3599 s becomes 3600 and reads "1:00" instead of "0:59".
        if (s % 60 == 59)
            s += 1;
    }
    return DurationText(s / 3600, (s % 3600) / 60);
}

std::string SleepStartText(TDateTime sleepStart)
{
    return core::FormatDateTime("t", sleepStart);
}

std::string SleepEndText(TDateTime sleepEnd)
{
    return core::FormatDateTime("t", sleepEnd);
}

std::string SleepDurationText(TDateTime sleepStart, TDateTime sleepEnd)
{
    if (sleepStart == sleepEnd)
        return {};
    std::int64_t m = WholeSecondsBetween(sleepStart, sleepEnd) / 60;
    // 23:00 to 07:00 on the same date differ by 960 minutes, and 1440 - 960 = 480 gives "8:00".
    // This relies on the two times lying less than a day apart.
    if (sleepEnd < sleepStart)
        m = 1440 - m;
    return DurationText(m / 60, m % 60);
}

std::string SleepQualityText(std::int32_t code)
{
    return ChoiceName(code, 1, { "Полноценный сон", "Беспокойный сон", "Частые пробуждения", "Бессоница" });
}

} // namespace emias

std::string TJsonCreator::CommonItems() const
{
    using namespace emias;
    std::string description;
    if (Patient != nullptr) {
        // Name, policy and note are free text and must be escaped here, because LabelledLine adds
        // its value unchanged.
        description += LabelledLine("Пациент", JsonEscape(Patient->Name));
        description += LabelledLine("Пол пациента", SexText(Patient->Sex));
        description += LabelledLine("Дата рождения", BirthDateText(Patient->BirthDate));
        description += LabelledLine("Рост пациента", HeightText(Patient->Height));
        description += LabelledLine("Вес пациента", WeightText(Patient->Weight));
        description += LabelledLine("Страховой полис", JsonEscape(Patient->Policy));
        description += LabelledLine("Дополнительные сведения о пациенте", JsonEscape(Patient->Note));
    }
    // The separators stand outside the null tests, so the three sections keep their places even
    // when one is empty.
    description += "\\n";
    if (Research != nullptr) {
        description += LabelledLine("Дата и время начала мониторирования", StudyStartText(*Research));
        description += LabelledLine("Дата и время окончания мониторирования", StudyEndText(*Research));
        const TTimeBase study = Research->TimeBase();
        description += LabelledLine("Длительность мониторирования", RecordedDurationText(GetRecordedLength(&study)));
        description
            += LabelledLine("Время записи, пригодной для анализа", AnalysableTimeText(*Research, Recognize, BpAnalysis));
    }
    description += "\\n";
    if (Research != nullptr) {
        description += LabelledLine("Время начала сна", SleepStartText(Research->SleepStart));
        description += LabelledLine("Время окончания сна", SleepEndText(Research->SleepEnd));
        description += LabelledLine("Продолжительность сна", SleepDurationText(Research->SleepStart, Research->SleepEnd));
        if (Research->Journal != nullptr)
            description += LabelledLine("Качество сна", SleepQualityText(Research->Journal->SleepQuality));
    }
    description += "\\n";
    return TextItem("Common", "", description);
}
