/*
 * Holds the fixed tables and rules that turn a trend kind's number into its texts, group, lead,
 * event type and drawing style, and works out which kinds a study has data for. The rules are
 * ranges of the kind's index, so the order of the kinds is part of the code: moving a kind means
 * changing the text tables and every range test together. KindLead also decides which kinds hold
 * signal units, and through that their style and availability. FindAvailableKinds reads the
 * study's results once and returns flags; KindShown then combines them with the user's selection.
 */
#include "render/trend/trendkinds.h"

#include <algorithm>

#include "render/trend/trendpicture.h"
#include "study/recognize/events/eventkinds.h"
#include "study/reportitems/reportitems.h"
#include "study/research/research.h"

namespace {

// N is given explicitly by the callers, so a list with too many texts does not compile, while one
// that is too short leaves null pointers at the end, which fromUtf8 turns into empty strings.
template <std::size_t N> std::array<QString, N> Texts(const std::array<const char*, N>& utf8)
{
    std::array<QString, N> out;
    for (std::size_t i = 0; i < N; ++i)
        out[i] = QString::fromUtf8(utf8[i]);
    return out;
}

} // namespace

// Indexed by the value KindGroup returns, so the order here must match its return values. The
// table is built on the first call and the reference stays valid until the program ends.
const std::array<QString, TrendGroupCount>& TrendGroupTexts()
{
    static const std::array<QString, TrendGroupCount> texts
        = Texts<TrendGroupCount>({ "|", "|", "Нарушения ритма|", "Вариабельность|", "Сегмент ST|Смещение ST",
            "Сегмент ST|Наклон ST", "Характеристики QT|", "Характеристики QT|Амплитуда T", "Графики АД|" });
    return texts;
}

// Indexed by kind: the position in the list is the only link between a text and its kind, so an
// entry put in the middle would rename all those after it.
const std::array<QString, TrendKindCount>& TrendKindNames()
{
    static const std::array<QString, TrendKindCount> texts = Texts<TrendKindCount>({
        "Частота сердечных сокращений|Частота серд. сокр.",
        "Интервал RR|Интервал RR",
        "Желудочковые экстрасистолы|Жел. экстрасистолы",
        "Желудочковые куплеты|Жел. куплеты",
        "Пробежки желудочковой тахикардии|Проб. жел. тахикардии",
        "Желудочковая бигеминия|Жел. бигеминия",
        "Желудочковая тригеминия|Жел. тригеминия",
        "Желудочковая квадригеминия|Жел. квадригеминия",
        "Наджелудочковые экстрасистолы|Надж. экстрасистолы",
        "Наджелудочковые куплеты|Надж. куплеты",
        "Пробежки наджелудочковой тахикардии|Проб. надж. тахикардии",
        "Наджелудочковая бигеминия|Надж. бигеминия",
        "Наджелудочковая тригеминия|Надж. тригеминия",
        "Наджелудочковая квадригеминия|Надж. квадригеминия",
        "Паузы|Паузы",
        "Выскальзывающие комплексы|Выскальз. комплексы",
        "Ускоренные эктопические ритмы|Эктопические ритмы",
        "Парасистолия|Парасистолия",
        "Эпизоды тахикардии|Тахикардия",
        "Эпизоды брадикардии|Брадикардия",
        "Интервал NN|Интервал NN",
        "Разность интервалов NN|Разность интервалов NN",
        "SDNN|SDNN",
        "NN50|NN50",
        "pNN50|pNN50",
        "RMSSD|RMSSD",
        "Средневзвешенная вариация ритмограммы|СВВР",
        "Смещение сегмента ST, отведение № 1|Отведение № 1",
        "Смещение сегмента ST, отведение № 2|Отведение № 2",
        "Смещение сегмента ST, отведение № 3|Отведение № 3",
        "Наклон сегмента ST, отведение № 1|Отведение № 1",
        "Наклон сегмента ST, отведение № 2|Отведение № 2",
        "Наклон сегмента ST, отведение № 3|Отведение № 3",
        "Длительность QRS|Длительность QRS",
        "Интервал QT|Интервал QT",
        "Интервал RT|Интервал RT",
        "Интервал JT|Интервал JT",
        "Интервал QTm|Интервал QTm",
        "Интервал RTm|Интервал RTm",
        "Корригированный интервал QTc|Корригир. QTc",
        "Корригированный интервал RTc|Корригир. RTc",
        "Корригированный интервал JTc|Корригир. JTc",
        "Корригированный интервал QTmc|Корригир. QTmc",
        "Корригированный интервал RTmc|Корригир. RTmc",
        "Дисперсия D(QT)",
        "Дисперсия D(QTc)",
        "Амплитуда зубца T, отведение № 1|Отведение № 1",
        "Амплитуда зубца T, отведение № 2|Отведение № 2",
        "Амплитуда зубца T, отведение № 3|Отведение № 3",
        "Систолическое АД|Систолическое АД",
        "Среднее динамическое АД|Среднее АД",
        "Диастолическое АД|Диастолическое АД",
        "Пульсовое АД|Пульсовое АД",
        "Частота пульса|Частота пульса",
        "Двойное произведение|Двойное произведение",
    });
    return texts;
}

// Runs parallel to TrendKindNames, entry for entry; a change to one list needs the same change at
// the same position in the other.
const std::array<QString, TrendKindCount>& TrendColumnTitles()
{
    static const std::array<QString, TrendKindCount> texts = Texts<TrendKindCount>({
        "ЧСС|",
        "RR|",
        "Ж экстр|",
        "Ж купл|",
        "Ж тах|",
        "Ж бигем|",
        "Ж тригем|",
        "Ж квадри|",
        "НЖ экстр|",
        "НЖ купл|",
        "НЖ тах|",
        "НЖ бигем|",
        "НЖ тригем|",
        "НЖ квадри|",
        "Паузы|",
        "Выскальз|",
        "Эктоп|",
        "Парасист|",
        "Тахикард|",
        "Брадикар|",
        "NN|",
        "dNN|",
        "SDNN|",
        "NN50|",
        "pNN50|",
        "RMSSD|",
        "СВВР|",
        "Смещ ST|отв 1",
        "Смещ ST|отв 2",
        "Смещ ST|отв 3",
        "Накл ST|отв 1",
        "Накл ST|отв 2",
        "Накл ST|отв 3",
        "QRS|",
        "QT|",
        "RT|",
        "JT|",
        "QTm|",
        "RTm|",
        "QTc|",
        "RTc|",
        "JTc|",
        "QTmc|",
        "RTmc|",
        "D(QT)|",
        "D(QTc)|",
        "Ампл T|отв 1",
        "Ампл T|отв 2",
        "Ампл T|отв 3",
        "Систол|АД",
        "Среднее|АД",
        "Диастол|АД",
        "Пульсов|АД",
        "Частота|пульса",
        "Двойн|произв",
    });
    return texts;
}

// The tests go up through the last kind of each group, so each one relies on those before it
// having failed. Kind 31 fails the test for 29, passes the one for 32 and gets group 5. Kinds 20
// and 21 fall into group 3 with the variability kinds.
int KindGroup(int kind)
{
    if (kind < 0 || kind >= TrendKindCount)
        return 0;
    if (kind <= 1)
        return kind;
    if (kind <= 19)
        return 2;
    if (kind <= 26)
        return 3;
    if (kind <= 29)
        return 4;
    if (kind <= 32)
        return 5;
    if (kind <= 45)
        return 6;
    if (kind <= 48)
        return 7;
    return 8;
}

// Each range of three starts at lead 0, so kind 47 gives 47 - 46 = 1.
int KindLead(int kind)
{
    if (kind >= 27 && kind <= 29)
        return kind - 27;
    if (kind >= 30 && kind <= 32)
        return kind - 30;
    if (kind >= 46 && kind <= 48)
        return kind - 46;
    return -1;
}

// The event kinds are the trend kinds from 2 on, in their order.
int KindToEventType(int kind)
{
    // The bound comes from the size of the event table, and the test precedes the cast, so the
    // index can neither be negative nor run past the table. Kind 2 reads entry 0.
    return kind >= 2 && kind < 2 + static_cast<int>(EventKindCount)
        ? EventKinds[static_cast<std::size_t>(kind - 2)].Type
        : -1;
}

int EventTypeToKind(int type)
{
    const int kind = EventKindOf(type);
    // The unknown type has to be caught before the shift: -1 + 2 would give 1, which is the valid
    // RR kind.
    return kind < 0 ? -1 : kind + 2;
}

// Kinds no branch names keep the defaults of the struct, that is plain columns in colour entry 19;
// this covers the event kinds and 22-26 as well as the QT kinds 33-45.
TTrendKindStyle TrendKindStyle(int kind)
{
    TTrendKindStyle style;
    if (kind == 0 || kind == 1 || kind == 20 || kind == 21 || (kind >= 49 && kind <= 54))
        style.Kind = 0;
    else if (KindInSignalUnits(kind))
        style.Kind = 2;
    style.HasRange = kind == 1 || kind == 20;
    style.Divisor = kind == 21 ? 10 : 1;
    style.Gaps = kind >= 20 && kind <= 26;
    if (kind >= 2 && kind <= 7)
        style.ColorEntry = 20;
    else if (kind >= 8 && kind <= 13)
        style.ColorEntry = 21;
    else if (kind == 14)
        style.ColorEntry = 25;
    else if (kind >= 49 && kind <= 54)
        style.ColorEntry = 47 + (kind - 49);
    return style;
}

void ApplyTrendKindStyle(TTrendDesc& series, int kind, const TColorTable& colors)
{
    const TTrendKindStyle style = TrendKindStyle(kind);
    series.Kind = style.Kind;
    series.Divisor = style.Divisor;
    series.Gaps = style.Gaps;
    series.Color = colors.Color(style.ColorEntry);
}

// Every kind with a lead counts as signal units, so a new per-lead kind in KindLead would also get
// signed columns from TrendKindStyle.
bool KindInSignalUnits(int kind)
{
    return KindLead(kind) >= 0;
}

int SignalAdcShift(int adcBits)
{
    return adcBits - 10;
}

double TrendValueScale(int adcBits)
{
    // A shift count may not be negative, so depths below 10 bits divide instead: 12 bits give 100
    // x 4 = 400, 9 bits give 100 / 2 = 50. The cap of 40 keeps the 64-bit shift defined for absurd
    // depths.
    const int shift = SignalAdcShift(adcBits);
    return shift >= 0 ? 100.0 * static_cast<double>(1LL << std::min(shift, 40))
                      : 100.0 / static_cast<double>(1LL << std::min(-shift, 40));
}

// The study's Results and Pressure are dereferenced without a test, so both must exist before the
// call. All flags start false and are only ever switched on, apart from the per-lead kinds, which
// are assigned the result of the lead test.
TTrendAvailability FindAvailableKinds(const TResearch& study)
{
    TTrendAvailability a;
    const TRecognize& results = *study.Results;
    if (!results.Complexes.Empty()) {
        for (int kind : { 0, 1, 20, 21, 22, 23, 24, 25, 26 })
            a.Kinds[static_cast<std::size_t>(kind)] = true;
        a.Groups[0] = a.Groups[1] = a.Groups[3] = true;
    }
    for (const std::vector<TViolate>* list :
        { &results.Violates.Single, &results.Violates.Group, &results.Violates.TachyBrady }) {
        for (const TViolate& event : *list) {
            // An event whose type has no kind is passed over and does not switch on group 2
            // either, so the group never opens without a kind in it.
            const int kind = EventTypeToKind(event.Type);
            if (kind >= 0) {
                a.Kinds[static_cast<std::size_t>(kind)] = true;
                a.Groups[2] = true;
            }
        }
    }
    const int leads = study.EcgLeadCount();
    if (!results.StQuants.Empty()) {
        // With two ECG leads, kinds 27, 28, 30 and 31 become available, while 29 and 32, which
        // need lead 2, stay off.
        for (int kind = 27; kind <= 32; ++kind)
            a.Kinds[static_cast<std::size_t>(kind)] = KindLead(kind) < leads;
        a.Groups[4] = a.Groups[5] = true;
    }
    if (!results.QtQuants.Empty()) {
        // Kinds up to 45 do not depend on the lead count; with a single lead, 46 is on and 47 and
        // 48 are off.
        for (int kind = 33; kind <= 48; ++kind)
            a.Kinds[static_cast<std::size_t>(kind)] = kind <= 45 || KindLead(kind) < leads;
        a.Groups[6] = a.Groups[7] = true;
    }
    if (study.Pressure->Count() > 0) {
        for (int kind = 49; kind <= 54; ++kind)
            a.Kinds[static_cast<std::size_t>(kind)] = true;
        a.Groups[8] = true;
    }
    return a;
}

bool KindShown(const TTrendAvailability& available, const TSumReportItems& selection, int kind)
{
    // The range test must stay first: it guards the array index, and the selection is asked only
    // about valid kinds.
    return kind >= 0 && kind < TrendKindCount && available.Kinds[static_cast<std::size_t>(kind)]
        && selection.IsTrendSelected(kind);
}
