/*
 * Finds values printed for quanta whose pictures hold no valid sample, and words each as a
 * finding. The overload taking a study walks its ST and QT pairs, builds the print and pictures of
 * each, and hands them to the overload for that kind. Those test the pictures with Empty and pass
 * the printed texts to NoteValues, which adds to one list, so findings keep the order of the pairs
 * and of their rows.
 */
#include "tools/gallery/quantcheck.h"

#include <array>

#include "core/format.h"
#include "gui/qtext.h"
#include "render/complex/avgcomplexpaint.h"
#include "study/reportitems/reportitems.h"
#include "study/research/research.h"
#include "study/signal/timebase.h"

namespace gallery {

namespace {

const std::string kNoValue = "—";

// The texts of `values` that are not the dash, each described beside the picture's caption.
template <class Texts>
void NoteValues(const Texts& values, const QString& where, const QString& row, std::vector<QString>& found)
{
    // The match is exact: any other text, even an empty one or "0", becomes a finding of its own.
    for (const std::string& value : values)
        if (value != kNoValue)
            found.push_back(QStringLiteral("%1: «%2 %3» printed beside «Нет кванта»")
                                .arg(where, row, QString::fromStdString(value)));
}

bool Empty(const TQuantPicture& picture)
{
    return render::ValidQuantCount(picture) < 1;
}

} // namespace

std::vector<QString> EmptyQuantumValues(
    const TQuantPairPrint& pair, const TQuantPicture& etalon, const TQuantPicture& quant, const QString& where)
{
    std::vector<QString> found;
    // The zero etalon has no picture by design: its zeros are the reference, not a measurement.
    if (pair.Etalon.Present && Empty(etalon)) {
        // The heart rate is a single text, so it is wrapped in an array for NoteValues to loop
        // over.
        NoteValues(std::array { pair.Etalon.HeartRate }, where, QStringLiteral("эталон, Средняя ЧСС"), found);
        NoteValues(pair.Etalon.Shift, where, QStringLiteral("эталон, Смещение ST"), found);
        NoteValues(pair.Etalon.Slope, where, QStringLiteral("эталон, Наклон ST"), found);
    }
    // The quantum is tested apart from the etalon, so one pair can give findings for both. The
    // dynamics row hangs on the quantum's picture alone.
    if (Empty(quant)) {
        NoteValues(std::array { pair.Quant.HeartRate }, where, QStringLiteral("Средняя ЧСС"), found);
        NoteValues(pair.Quant.Shift, where, QStringLiteral("Смещение ST"), found);
        NoteValues(pair.Quant.Slope, where, QStringLiteral("Наклон ST"), found);
        NoteValues(pair.Dynamics, where, QStringLiteral("Динамика ST"), found);
    }
    return found;
}

std::vector<QString> EmptyQuantumValues(
    const TQtQuantPrint& quant, const TQtQuantPicture& picture, const QString& where)
{
    std::vector<QString> found;
    if (Empty(picture.Picture))
        NoteValues(quant.Values, where, QStringLiteral("QT"), found);
    return found;
}

std::vector<QString> EmptyQuantumValues(const TResearch& study, bool showStDynamics)
{
    std::vector<QString> found;
    // Without a report or results there is nothing to print, so the answer is an empty list.
    if (study.Report == nullptr || study.Results == nullptr)
        return found;
    // Names an item by its form's title and the clock time of its quantum, converted from a sample
    // position through the study's time base.
    const auto where = [&](const char* form, const TQuantPair& pair) {
        return QStringLiteral("«%1», %2")
            .arg(QString::fromUtf8(form),
                gui::Qs(
                    core::FormatDateTime(core::kLongTimeFormat, SampleToDateTime(study.TimeBase(), pair.QuantPos))));
    };
    for (const TQuantPair& pair : study.Report->Quant.Items()) {
        // Declared inside the loop so that no pair sees the pictures of the one before.
        TQuantPicture etalon, quant;
        const TQuantPairPrint print = MakeQuantPairPrint(study, pair, showStDynamics, etalon, quant);
        // The returned vector lives until the loop ends, so its strings can be moved out.
        for (QString& value : EmptyQuantumValues(print, etalon, quant, where("Примеры динамики формы QRS-T", pair)))
            found.push_back(std::move(value));
    }
    for (const TQuantPair& pair : study.Report->QtQuant.Items()) {
        TQtQuantPicture picture;
        const TQtQuantPrint print = MakeQtQuantPrint(study, pair, picture);
        for (QString& value : EmptyQuantumValues(print, picture, where("Примеры интервалов QT", pair)))
            found.push_back(std::move(value));
    }
    return found;
}

} // namespace gallery
