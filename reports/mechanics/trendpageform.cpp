/*
 * Prints trend pictures one per data line, with a time scale closing each group of lines. The
 * constructor lays out the bands and hooks their print events; each pass then builds the model,
 * sizes the bands and pictures from the page, and lists the trends to print. As a data line
 * prints, it draws its trend and decides whether the scale band beneath it prints too. That scale
 * band takes the rest of the page, which sends the next trend to a new one.
 */
#include "reports/mechanics/trendpageform.h"

#include "gui/report/reportcomponents.h"
#include "reports/mechanics/pagebands.h"
#include "reports/pictures/trendprint.h"
#include "study/research/research.h"

using gui::BandKind;
using gui::FromDesign;

namespace {

QString trendPageText(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

TTrendPageForm::TTrendPageForm(const TReportEnvironment& environment, const QString& title)
    : THeadedForm(environment)
{
    TitleBand = AddTitleBand(*this, title).Band;
    MeanLabel = &AddBandLabel(*TitleBand, 0, 6, 0, Qt::AlignRight);
    TitleBand->BeforePrint = [this](gui::ReportBand&, bool&) { TitleBandBeforePrint(); };

    DataBand = &AddBand(BandKind::Strings, QStringLiteral("DataBand"));
    TrendImage = &DataBand->Add<gui::ReportImage>();
    TrendImage->SetBounds(kReportInset, 0, 0, 0);
    DataBand->BeforePrint = [this](gui::ReportBand&, bool&) { DataBandBeforePrint(); };

    ScaleBand = &AddChildBand(*this, *DataBand, QStringLiteral("ScaleBand"));
    ScaleImage = &ScaleBand->Add<gui::ReportImage>();
    ScaleImage->SetBounds(kReportInset, 0, 0, FromDesign(20));
    ScaleBand->BeforePrint = [this](gui::ReportBand&, bool&) { ScaleBandBeforePrint(); };
}

void TTrendPageForm::PreparePass()
{
    THeadedForm::PreparePass();
    // The scale stays off until a data line asks for it, and also when there is no study and the
    // pass stops here.
    ScaleBand->Enabled = false;
    const TResearch* study = Environment().Study;
    if (study == nullptr)
        return;
    // The model has to be built before Averaging and Lines are read below, as both answer from it.
    BuildModel(*study);
    m_time = study->TimeBase();
    MeanLabel->Text = trendPageText(Averaging().MeanText());

    const TTrendBandGeometry geometry = TTrendBandGeometry::Of(
        PageLength, TitleBand->Height, PageFooter->Height, PageHeader->Height, TopMargin, BottomMargin, BandWidth());
    DataBand->Height = geometry.DataBand;
    TrendImage->Height = geometry.TrendImageHeight;
    // Both pictures share one width so that the hours of the scale stand under the matching
    // columns of the trends.
    TrendImage->Width = ScaleImage->Width = geometry.ImageWidth;
    for (const int trend : Lines().Lines())
        DataBand->Lines.push_back(gui::StringsLine { QString::number(trend), trend });
}

void TTrendPageForm::TitleBandBeforePrint()
{
    AlignRightInset(*MeanLabel);
}

void TTrendPageForm::DataBandBeforePrint()
{
    const int line = DataBand->CurrentLine();
    // The item must hold exactly an int, as PreparePass stores it: any_cast throws on another
    // type.
    const int trend = std::any_cast<int>(DataBand->CurrentItem()->Object);
    TTrendPrint picture;
    picture.Colored = ColorPrint;
    picture.ScreenMode = Environment().Run->CountingPass;
    picture.Resolution = Dpi();
    picture.Study.TimeBase = &m_time;
    const TTrendPageLine content = Line(trend);
    picture.Series = content.Series;
    picture.LabelDivisor = content.LabelDivisor;
    picture.LabelStep = content.LabelStep;
    picture.SetText(0, trendPageText(content.Left));
    picture.SetText(1, trendPageText(content.Right));
    // Native units are tenths of a millimetre, so a width of 1800 gives 180 mm.
    picture.WidthMm = TrendImage->Width * 0.1;
    picture.HeightMm = TrendImage->Height * 0.1;
    TrendImage->Picture = picture.Render();
    TrendImage->PictureSize = QSize(picture.WidthPx, picture.HeightPx);
    // Printed advances a count and may reset it, so it is called once for each data line; a second
    // call would shift the scales that follow.
    ScaleBand->Enabled = Lines().Printed(line);
    if (!ScaleBand->Enabled)
        return;
    // The same picture is drawn again as a scale, keeping the trend's time base, series and width
    // and changing only the height.
    picture.ScaleOnly = true;
    picture.HeightMm = ScaleImage->Height * 0.1;
    ScaleImage->Picture = picture.Render();
    ScaleImage->PictureSize = QSize(picture.WidthPx, picture.HeightPx);
}

void TTrendPageForm::ScaleBandBeforePrint()
{
    FillRestOfPage(*this, *ScaleBand);
}
