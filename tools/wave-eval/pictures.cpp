#include "tools/wave-eval/pictures.h"

#include <algorithm>

#include <QImage>
#include <QPainter>

#include "foundation/colortable.h"
#include "foundation/datapaths.h"
#include "render/complex/avgcomplexview.h"
#include "reports/pictures/quantprint.h"
#include "study/recognize/measures/quantpictures.h"
#include "study/research/research.h"
#include "study/signal/ecgsource.h"

namespace waveeval {

namespace {

// The marks as the QT page and the QT quantum report add them: text and side.
struct MarkStyle
{
    const char* Text;
    std::int32_t Align;
};
constexpr MarkStyle Marks[TQtQuantPicture::MarkCount]
    = { { "Q", -1 }, { "R", 0 }, { "J", -1 }, { "Tm", 1 }, { "T", -1 } };

} // namespace

bool WriteQtPictures(const TResearch& study, std::int32_t position, const std::string& folder, const std::string& name,
    std::string& error)
{
    const TRecognize& r = *study.Results;
    const std::int32_t index = r.QtQuantIndexAt(position);
    if (r.QtLibrary == nullptr || index < 0 || r.QtQuants[index]->Status() == 0) {
        error = "no measured QT quantum to draw";
        return false;
    }
    const QTQuant& quant = *r.QtQuants[index];
    const TSignalView view = SignalViewOf(study.Signal.get());
    TQtQuantPicture picture;
    if (!MakeQtQuantPicture(r.QtLibrary->FillImage, r.Complexes, view, index, quant, picture)
        || picture.Picture.Count == 0) {
        error = "the QT library drew no picture";
        return false;
    }
    const TTimeBase timeBase = study.TimeBase();
    const int leads = std::clamp(view.Leads, 1, 3);

    const TColorTable colors;
    TQuantView page(render::TScreenInfo {}, &colors);
    page.SetSize(600, 560);
    page.AdcBits = view.AdcBits;
    page.LeadCount = leads;
    page.Study = timeBase;
    page.Quantum = &picture.Picture;
    page.QuantumColor = QuantumColor(quant.Status(), colors);
    page.QuantumPosition = quant.Position;
    for (int m = 0; m < TQtQuantPicture::MarkCount; ++m)
        page.AddMark(picture.Marks[m], Marks[m].Text, Marks[m].Align);
    page.Redraw();

    TQuantPrint report;
    report.Resolution = 150;
    report.Study = TPictureStudy { &timeBase, view.AdcBits, leads };
    report.Colors = &colors;
    report.Image = &picture.Picture;
    report.Position = quant.Position;
    report.ImageColor = QuantumColor(quant.Status(), colors);
    for (int m = 0; m < TQtQuantPicture::MarkCount; ++m)
        report.AddMark(picture.Marks[m], Marks[m].Text, Marks[m].Align);
    report.WidthMm = 90;
    report.HeightMm = 60;
    report.Render();
    QImage paper(report.WidthPx, report.HeightPx, QImage::Format_RGB32);
    paper.fill(Qt::white);
    {
        QPainter painter(&paper);
        painter.drawPicture(0, 0, report.Metafile);
    }

    const std::string base = folder + "/" + name;
    if (!page.Picture.save(QString::fromStdString(base + "-qt-page.png"))
        || !paper.save(QString::fromStdString(base + "-qt-report.png"))) {
        error = "cannot write " + base + "-qt-*.png";
        return false;
    }
    return true;
}

} // namespace waveeval
