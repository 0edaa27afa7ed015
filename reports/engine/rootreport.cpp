#include "reports/engine/rootreport.h"

#include <algorithm>
#include <cmath>

#include <QPainter>
#include <QPainterPath>

#include "foundation/appsettings.h"
#include "foundation/profile.h"
#include "foundation/progress.h"
#include "core/format.h"
#include "gui/report/printerseam.h"
#include "gui/report/reporttext.h"
#include "study/recordingjournal/journal.h"
#include "study/patient/patient.h"
#include "study/research/research.h"

using gui::BandKind;
using gui::FromDesign;
using gui::ReportLabel;

namespace {

constexpr TColor HeaderGrey = 0xE3E3E3; // red, green and blue 227
constexpr double kFooterGap = 20; // between the footer's text and the page number: 2 mm

QString fromUtf8(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

ReportLabel& addLabel(gui::ReportBand& band, double left, double top, bool bold, double points = 12)
{
    ReportLabel& label = band.Add<ReportLabel>();
    label.SetBounds(FromDesign(left), FromDesign(top), 0, 0);
    label.Font.Bold = bold;
    label.Font.Points = points;
    return label;
}

// The logo of the header: a heart over an ECG trace, drawn for the 109 x 67 design pixels.
QPicture makeLogo()
{
    QPicture picture;
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(170, 20, 30), 4));
    p.setBrush(QColor(220, 60, 70));
    QPainterPath heart;
    heart.moveTo(54, 58);
    heart.cubicTo(10, 30, 22, 4, 54, 20);
    heart.cubicTo(86, 4, 98, 30, 54, 58);
    p.drawPath(heart);
    p.setPen(QPen(Qt::white, 3));
    const QPointF trace[] = { { 14, 34 }, { 38, 34 }, { 44, 24 }, { 52, 46 }, { 60, 14 }, { 66, 34 }, { 94, 34 } };
    p.drawPolyline(trace, 7);
    return picture;
}

} // namespace

int ReportPenWidth(const TReportRunState& run, double dpi)
{
    if (run.ExportPass)
        return 2;
    if (run.CountingPass)
        return std::max(1, static_cast<int>(2 * dpi / 96));
    const int width = static_cast<int>(dpi * 0.4 / 25.4);
    return width == 0 ? 2 : width;
}

bool ReportColorPrint(const TReportOptions& options, const gui::PrinterSeam* printers)
{
    if (!options.ColorReport)
        return false;
    return ReportColorPrint(options, printers != nullptr ? printers->CurrentPrinter() : std::nullopt);
}

bool ReportColorPrint(const TReportOptions& options, const std::optional<gui::PrinterInfo>& printer)
{
    if (!options.ColorReport)
        return false;
    if (!printer)
        return true;
    return printer->ColorMode && printer->SupportsColor();
}

QString ReportTitle(std::uint32_t kind)
{
    if ((kind & StudyKindEcg) != 0)
        return QStringLiteral("Результаты холтеровского мониторирования ЭКГ");
    if ((kind & StudyKindBp) != 0)
        return QStringLiteral("Результаты суточного мониторирования АД");
    return {};
}

TRootReport::TRootReport(const TReportEnvironment& environment)
    : m_environment(environment)
{
    // Ten millimetres on every machine: the layout is in tenths of a millimetre and never
    // depends on the desktop's screen.
    LeftMargin = RightMargin = TopMargin = BottomMargin = 100;
    PageWidth = gui::kA4Width;
    PageLength = gui::kA4Height;
    FirstPageHeader = true;
    LastPageFooter = true;
    PrintIfEmpty = true;

    PageHeader = &AddBand(BandKind::PageHeader, QStringLiteral("PageHeader"));
    PageHeader->Height = FromDesign(80);
    PageHeader->Frame = { gui::SidesAll, 2, 0 };
    auto& logo = PageHeader->Add<gui::ReportImage>();
    logo.SetBounds(FromDesign(10), FromDesign(6), FromDesign(109), FromDesign(67));
    logo.Picture = makeLogo();
    logo.PictureSize = QSize(109, 67);
    HospitalLabel = &addLabel(*PageHeader, 129, 6, true);
    TitleLabel = &addLabel(*PageHeader, 129, 29, true);
    addLabel(*PageHeader, 129, 52, false).Text = QStringLiteral("Пациент:");
    PatientLabel = &addLabel(*PageHeader, 195, 52, true);
    DateLabel = &addLabel(*PageHeader, 644, 52, false);
    DateLabel->Alignment = Qt::AlignRight;
    PageHeader->BeforePrint = [this](gui::ReportBand&, bool&) { PageHeaderBeforePrint(); };

    PageFooter = &AddBand(BandKind::PageFooter, QStringLiteral("PageFooter"));
    PageFooter->Height = FromDesign(21);
    PageFooter->Frame = { gui::SideTop, 2, 0 };
    FooterLabel = &addLabel(*PageFooter, 0, 2, false, 10);
    FooterLabel->Font.Italic = true;
    FooterLabel->AlignToBand = true;
    FooterLabel->WordWrap = true;
    FooterLabel->AutoSize = false;
    FooterLabel->Width = BandWidth() * 0.8; // the room left of the page number once it is printed
    PagesLabel = &addLabel(*PageFooter, 0, 2, false, 10);
    PagesLabel->Font.Italic = true;
    PagesLabel->Alignment = Qt::AlignRight;
    PagesLabel->AlignToBand = true;
    PagesLabel->Transparent = true;
    PageFooter->BeforePrint = [this](gui::ReportBand&, bool&) { PageFooterBeforePrint(); };

    BeforePrint = [this](gui::ReportForm&, bool& print) { QuickRepBeforePrint(print); };
    StartPage = [this](gui::ReportForm&) { QuickRepStartPage(); };
}

TRootReport::~TRootReport() = default;

void TRootReport::ApplyPenWidth()
{
    for (const auto& band : Bands())
        for (const auto& component : band->Components())
            if (auto* shape = dynamic_cast<gui::ReportShape*>(component.get()))
                shape->PenWidth = PenWidth;
}

void TRootReport::QuickRepBeforePrint(bool& printReport)
{
    TReportRunState& run = *m_environment.Run;
    // The printer described for the run: asking the print system at every form would cost a
    // round of calls to the scheduler each.
    ColorPrint = run.PrinterDescribed ? ReportColorPrint(*m_environment.Options, run.Printer)
                                      : ReportColorPrint(*m_environment.Options, m_environment.Printers);
    PenWidth = ReportPenWidth(run, Dpi());
    ApplyPenWidth();
    if (showProgress())
        ++run.PreparedCount;
    reportProgress();
    if (run.Cancelled)
        printReport = false;
    if (printReport)
        PreparePass();
}

void TRootReport::QuickRepStartPage()
{
    ++m_environment.Run->CurrentPage;
    // A form of many pages lets the window answer, and hears a cancel, at each of its pages, not
    // only where it starts (its first page follows that report at once); a cancel ends the pass at
    // this page.
    if (PageNumber() > 1) {
        reportProgress();
        StopPass = m_environment.Run->Cancelled;
    }
}

bool TRootReport::showProgress() const
{
    IProgress* progress = m_environment.Progress;
    return progress != nullptr && progress->Visible() && m_environment.Run->FormCount != 0;
}

void TRootReport::reportProgress()
{
    if (!showProgress())
        return;
    TReportRunState& run = *m_environment.Run;
    m_environment.Progress->SetStepProgress(run.PreparedCount * 100 / run.FormCount);
    run.Cancelled = m_environment.Progress->Cancelled();
}

void TRootReport::PageHeaderBeforePrint()
{
    PageHeader->Color = HeaderGrey;
    HospitalLabel->Text = fromUtf8(m_environment.Options->Hospital);
    const TResearch* study = m_environment.Study;
    if (study == nullptr)
        return;
    // Set at every page from the study itself, so that no form keeps the title of the study it
    // printed before.
    TitleLabel->Text = ReportTitle(study->Kind);
    PatientLabel->Text = fromUtf8(study->Patient->Name);
    DateLabel->Text = fromUtf8(core::DateTimeToStr(study->StartTime));
    AlignRightInset(*DateLabel);
}

void TRootReport::AlignRightInset(gui::ReportLabel& label) const
{
    label.Left = BandWidth() - label.PrintedWidth(Measure()) - kReportInset;
}

void TRootReport::PageFooterBeforePrint()
{
    QString device, number, identifier;
    if (const TResearch* study = m_environment.Study) {
        device = fromUtf8(study->Journal->GetDeviceName());
        number = fromUtf8(study->Journal->SerialNumber);
        identifier = fromUtf8(study->Journal->Identifier);
    }
    if (identifier.isEmpty())
        identifier = QStringLiteral("—");
    const QString printed = QStringLiteral("Дата печати: %1").arg(fromUtf8(core::DateTimeToStr(m_environment.Now())));
    const QString recording
        = QStringLiteral("Монитор: %1      Номер: %2      Идентификатор: %3").arg(device, number, identifier);
    PagesLabel->Text
        = QStringLiteral("Стр %1 из %2").arg(m_environment.Run->CurrentPage).arg(m_environment.Run->TotalPages);
    // The print date is read as one piece. The label takes the band up to the page number (a
    // fixed share of it cut the date off on ordinary studies) and never less than the date, and a
    // footer too long for one line breaks before the date, never inside it.
    const QFont font = gui::MakeReportFont(FooterLabel->Font, Dpi());
    const double printedWidth = gui::FromDevice(Measure().Width(font, printed), Dpi());
    FooterLabel->Width
        = std::max(BandWidth() - PagesLabel->PrintedWidth(Measure()) - kFooterGap, std::ceil(printedWidth) + 1);
    const QString oneLine = recording + QStringLiteral("      ") + printed;
    const bool fits = Measure().Wrap(font, oneLine, gui::ToDevice(FooterLabel->Width, Dpi())).size() == 1;
    FooterLabel->Text = fits ? oneLine : recording + QLatin1Char('\n') + printed;
}

double TRootReport::SpaceBelowBand(const gui::ReportBand& band) const
{
    return std::max(0.0, PageLength - BottomMargin - PageFooter->Height - (band.Height + CurrentY()) - 2);
}

const TAppSettings& TRootReport::Settings() const
{
    return *m_environment.Settings;
}
