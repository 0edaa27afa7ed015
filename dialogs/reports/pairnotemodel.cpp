/*
 * Turns the description of a report item into the caption and two-row grid texts of a note dialog,
 * with no widgets involved. PairNoteLayout starts from the layout's defaults and a kind overwrites
 * only what differs, so whatever a case leaves alone keeps its default. Sample positions pass
 * through dateTimeOf.
 */
#include "dialogs/reports/pairnotemodel.h"

#include "core/format.h"
#include "study/signal/timebase.h"

namespace {

std::string dateTimeOf(const TTimeBase& study, std::int32_t sample)
{
    return core::DateTimeToStr(SampleToDateTime(study, sample));
}

} // namespace

TPairNoteLayout PairNoteLayout(const TPairNoteFields& fields, const TTimeBase& study)
{
    TPairNoteLayout layout;
    const std::string intervals = fields.OnlyNN ? "NN" : "RR";
    // Shared by kinds 3 to 6: one tall row, title left and text right, with the second row left
    // empty.
    const auto titled = [&](std::string caption) {
        layout.Caption = std::move(caption);
        layout.RowHeight = 27;
        layout.Column0[0] = fields.InfoTitle;
        layout.Column1[0] = fields.InfoText;
    };
    switch (fields.Kind) {
    case 0:
        layout.Column0 = { "Эталонный квант", "Текущий квант" };
        // Mode 0 shows no position; mode 1 puts "Авто, " before the date-time, and other values
        // show it bare.
        if (fields.EtalonMode == 0)
            layout.Column1[0] = "Нулевой эталон";
        else
            layout.Column1[0] = (fields.EtalonMode == 1 ? "Авто, " : "") + dateTimeOf(study, fields.EtalonPosition);
        layout.Column1[1] = dateTimeOf(study, fields.QuantPosition);
        break;
    case 1:
        layout.Caption = "Текущий квант";
        layout.RowHeight = 27;
        layout.Column0[0] = "Позиция кванта";
        layout.Column1[0] = dateTimeOf(study, fields.QuantPosition);
        break;
    case 2:
        layout.Caption = "Корреляционная диаграмма";
        layout.Column0 = { "Ось X", "Ось Y" };
        // Unlike the titled kinds, both info strings go into the right column, one per axis.
        layout.Column1 = { fields.InfoTitle, fields.InfoText };
        break;
    case 3:
        titled("Распределение " + intervals);
        break;
    case 4:
        titled("Спектральная диаграмма");
        break;
    case 5:
        titled("Участок ритмограммы");
        break;
    case 6:
        titled("Дифференциальное распределение " + intervals);
        break;
    default:
        break;
    }
    return layout;
}
