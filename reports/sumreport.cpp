#include "reports/sumreport.h"

#include "foundation/appsettings.h"
#include "foundation/profile.h"
#include "gui/report/reportcomponents.h"
#include "reports/pagebands.h"
#include "reports/trendprint.h"
#include "study/hrv/vrslibrary.h"
#include "study/reportitems/reportitems.h"
#include "study/research/research.h"

using gui::BandKind;
using gui::FromDesign;

namespace {

constexpr double kSumTrendInset = 29.1; // 2.91 mm

QString sumText(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

TSumReport::TSumReport(const TReportEnvironment& environment)
    : TSumReport(environment, LinkedVrsLibrary())
{
}

TSumReport::TSumReport(const TReportEnvironment& environment, IVrsLibrary& vrs)
    : TRootReport(environment)
    , m_vrs(vrs)
{
    TitleBand = &AddBand(BandKind::Title, QStringLiteral("TitleBand"));
    TitleBand->Height = FromDesign(33);
    gui::ReportLabel& title = AddBandLabel(*TitleBand, 11, 6, 0);
    title.Text = QStringLiteral("Сравнительный анализ трендов");
    title.Font.Bold = true;
    title.Font.Underline = true;
    MeanLabel = &AddBandLabel(*TitleBand, 0, 6, 0, Qt::AlignRight);
    TitleBand->BeforePrint = [this](gui::ReportBand&, bool&) { TitleBandBeforePrint(); };

    DataBand = &AddBand(BandKind::Strings, QStringLiteral("DataBand"));
    TrendImage = &DataBand->Add<gui::ReportImage>();
    TrendImage->SetBounds(kSumTrendInset, 0, 0, 0);
    DataBand->BeforePrint = [this](gui::ReportBand&, bool&) { DataBandBeforePrint(); };

    ScaleBand = &AddBand(BandKind::Child, QStringLiteral("ScaleBand"));
    ScaleImage = &ScaleBand->Add<gui::ReportImage>();
    ScaleImage->SetBounds(kSumTrendInset, 0, 0, FromDesign(20));
    DataBand->SetChild(ScaleBand);
    ScaleBand->BeforePrint = [this](gui::ReportBand&, bool&) { ScaleBandBeforePrint(); };

    BeforePrint = [this](gui::ReportForm&, bool& print) { QuickRepBeforePrint(print); };
    StartPage = [this](gui::ReportForm&) { QuickRepStartPage(); };
}

void TSumReport::QuickRepBeforePrint(bool& printReport)
{
    TRootReport::QuickRepBeforePrint(printReport);
    if (!printReport)
        return;
    HeadEveryPage(*TitleBand, Environment().Run->CurrentPage, 1);
    DataBand->Lines.clear();
    ScaleBand->Enabled = false;
    const TResearch* study = Environment().Study;
    if (study == nullptr)
        return;
    // Every pass fills every line anew: the study may have changed between passes.
    m_model.Build(*study, Profiles().CurrentProfile, study->Report->Sum, Settings().RepHrtTrend, m_vrs);
    m_time = study->TimeBase();
    MeanLabel->Text = sumText(m_model.Averaging().MeanText());

    const TTrendBandGeometry geometry = TTrendBandGeometry::Of(PageLength, TitleBand->Height, PageFooter->Height,
        PageHeader->Height, TopMargin, BottomMargin, BandWidth());
    FreeHeight = geometry.FreeHeight;
    DataBand->Height = geometry.DataBand;
    TrendImage->Height = geometry.TrendImageHeight;
    TrendImage->Width = ScaleImage->Width = geometry.ImageWidth;
    for (const int kind : m_model.Lines().Lines())
        DataBand->Lines.push_back(gui::StringsLine { QString::number(kind), kind });
}

void TSumReport::QuickRepStartPage()
{
    TRootReport::QuickRepStartPage();
    HeadEveryPage(*TitleBand, Environment().Run->CurrentPage, 2);
}

void TSumReport::TitleBandBeforePrint()
{
    // The averaging's right edge 29.1 units left of the band's.
    MeanLabel->Left = BandWidth() - MeanLabel->PrintedWidth(Measure()) - kSumTrendInset;
}

void TSumReport::DataBandBeforePrint()
{
    const int line = DataBand->CurrentLine();
    const int kind = std::any_cast<int>(DataBand->CurrentItem()->Object);
    TTrendPrint picture;
    picture.Colored = ColorPrint;
    picture.ScreenMode = Environment().Run->CountingPass;
    picture.Resolution = Dpi();
    picture.Study.TimeBase = &m_time;
    picture.Series = &m_model.Series(kind);
    picture.LabelDivisor = m_model.LabelDivisor();
    picture.LabelStep = SumReportLabelStep(kind);
    picture.SetText(0, sumText(SumReportKindName(kind)));
    picture.SetText(1, sumText(m_model.Caption(kind)));
    picture.WidthMm = TrendImage->Width * 0.1;
    picture.HeightMm = TrendImage->Height * 0.1;
    TrendImage->Picture = picture.Render();
    TrendImage->PictureSize = QSize(picture.WidthPx, picture.HeightPx);
    ScaleBand->Enabled = m_model.Lines().Printed(line);
    if (!ScaleBand->Enabled)
        return;
    picture.ScaleOnly = true;
    picture.HeightMm = ScaleImage->Height * 0.1;
    ScaleImage->Picture = picture.Render();
    ScaleImage->PictureSize = QSize(picture.WidthPx, picture.HeightPx);
}

void TSumReport::ScaleBandBeforePrint()
{
    FillRestOfPage(*this, *ScaleBand);
}
