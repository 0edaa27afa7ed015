/*
 * Lays out the main results page as bands and fills them from one set of ready texts. The
 * constructor creates the components and keeps pointers to those that change; PreparePass takes
 * the texts from the study and switches the sections on or off; the before-print handlers then
 * copy texts and adjust positions. The conclusion is cut into lines when NoteBand prints. What
 * does not fit there goes to AddonBand, with the signatures following in its child SignBand.
 * Handlers change the components in place, so PreparePass has to restore the starting state for
 * each pass.
 */
#include "reports/forms/main/mainreport.h"

#include <cmath>

#include "gui/report/reportcomponents.h"
#include "reports/forms/main/conclusiontext.h"
#include "study/recordingjournal/journal.h"
#include "study/research/research.h"

using gui::BandKind;
using gui::FromDesign;
using gui::ReportLabel;
using gui::ReportMemo;

namespace {

QString fromUtf8(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Coordinates are design pixels, converted here, so callers must not convert them first. The zero
// size leaves the extent to the label's own sizing.
ReportLabel& caption(
    gui::ReportBand& band, double left, double top, const QString& text, bool bold = false, bool underline = false)
{
    ReportLabel& label = band.Add<ReportLabel>();
    label.SetBounds(FromDesign(left), FromDesign(top), 0, 0);
    label.Text = text;
    label.Font.Bold = bold;
    label.Font.Underline = underline;
    label.Transparent = true;
    return label;
}

// The page's sections are framed at the left and the right.
constexpr gui::BandFrame kSides { gui::SideLeft | gui::SideRight, 2, 0 };

// A section `height` design pixels high under its underlined heading at (11, `top`).
void headedSection(gui::ReportBand& band, double height, double top, const QString& heading, bool bold)
{
    band.Height = FromDesign(height);
    band.Frame = kSides;
    caption(band, 11, top, heading, bold, true);
}

// Strips a whole run of line ends, so "abc\r\n" becomes "abc" and a lone line feed becomes an
// empty line.
QString withoutLineEnd(QString line)
{
    while (line.endsWith(QLatin1Char('\n')) || line.endsWith(QLatin1Char('\r')))
        line.chop(1);
    return line;
}

} // namespace

TMainReport::TMainReport(const TReportEnvironment& environment)
    : TRootReport(environment)
{
    // Heads the continuation pages. It stays disabled until QuickRepStartPage sees a page after
    // the first.
    TitleBand = &AddBand(BandKind::ColumnHeader, QStringLiteral("TitleBand"));
    headedSection(*TitleBand, 30, 6, QStringLiteral("Заключение (продолжение)"), true);

    gui::ReportBand& patientBand = AddBand(BandKind::Strings, QStringLiteral("PatientBand"));
    // One empty line makes the band print once; its content comes from the labels.
    patientBand.Lines = { gui::StringsLine {} };
    patientBand.Height = FromDesign(78);
    patientBand.Frame = { gui::SideLeft | gui::SideRight | gui::SideBottom, 2, 0 };
    caption(patientBand, 11, 6, QStringLiteral("Исследование:"), true, true);
    // Each entry ties a label to the member of TMainReportTexts it shows, so one loop can fill
    // them all. The comma expression creates the caption, drops its reference, and yields the
    // value label that is kept. A new field needs an entry here and no change in the handler.
    m_patientLabels = {
        { &value(patientBand, 129, 6, 577), &TMainReportTexts::Type },
        { (caption(patientBand, 11, 31, QStringLiteral("Возраст:")), &value(patientBand, 75, 31)),
            &TMainReportTexts::Age },
        { (caption(patientBand, 130, 31, QStringLiteral("Пол:")), &value(patientBand, 165, 31)),
            &TMainReportTexts::Sex },
        { (caption(patientBand, 230, 31, QStringLiteral("Рост, см:")), &value(patientBand, 300, 31)),
            &TMainReportTexts::Height },
        { (caption(patientBand, 360, 31, QStringLiteral("Вес, кг:")), &value(patientBand, 425, 31)),
            &TMainReportTexts::Weight },
        { (caption(patientBand, 480, 31, QStringLiteral("Продолжительность:")), &value(patientBand, 625, 31)),
            &TMainReportTexts::Duration },
        { (caption(patientBand, 11, 49, QStringLiteral("Отделение:")), &value(patientBand, 95, 49, 235)),
            &TMainReportTexts::Department },
        { (caption(patientBand, 340, 49, QStringLiteral("Палата:")), &value(patientBand, 400, 49)),
            &TMainReportTexts::Palate },
        { (caption(patientBand, 460, 49, QStringLiteral("Медицинская карта:")), &value(patientBand, 610, 49)),
            &TMainReportTexts::MedCard },
    };
    patientBand.BeforePrint = [this](gui::ReportBand&, bool&) { PatientBandBeforePrint(); };

    EcgBand = &AddChildBand(*this, patientBand, QStringLiteral("EcgBand"));
    headedSection(*EcgBand, 323, 6, QStringLiteral("Основные результаты регистрации ЭКГ"), true);
    m_ecgLabels = {
        { (caption(*EcgBand, 11, 29, QStringLiteral("Всего комплексов:")), &value(*EcgBand, 221, 29)),
            &TMainReportTexts::Complexes },
        { (caption(*EcgBand, 392, 29, QStringLiteral("Артефактов:")), &value(*EcgBand, 572, 29)),
            &TMainReportTexts::Artefacts },
    };
    const char* const rows[] = { "Всего:", "Экстрасистолы:", "Куплеты:", "Пробежки тахикардии:",
        "Комплексов в пробежках:", "Наибольшая пробежка:" };
    // Column 0 is ventricular and column 1 supraventricular, the order EcgBandBeforePrint uses for
    // its own columns array.
    for (int column = 0; column < 2; ++column) {
        const double left = column == 0 ? 41 : 392;
        const double valueLeft = column == 0 ? 221 : 572;
        caption(*EcgBand, left, 53,
            column == 0 ? QStringLiteral("Желудочковые аритмии") : QStringLiteral("Наджелудочковые аритмии"), true);
        // Rows 0 to 5 stand 18 pixels apart, from 71 to 161. The row index is also the index into
        // the texts array of EcgBandBeforePrint, so the two orders must be changed together.
        for (int row = 0; row < 6; ++row) {
            caption(*EcgBand, left, 71 + 18 * row, QString::fromUtf8(rows[row]));
            m_columnLabels[column][row] = &value(*EcgBand, valueLeft, 71 + 18 * row);
        }
        // The detail stands at 179, only 6 pixels above the unshifted heading at 185. With the
        // shift of 12 the heading moves to 197, a full 18-pixel row below the detail.
        m_columnLabels[column][6] = &value(*EcgBand, left, 179); // the longest run's detail
        // What stands below the detail goes into m_shifted with its unshifted top in design
        // pixels. A component added lower down but left out of the list would stay put while its
        // neighbours move.
        m_shifted.emplace_back(
            &caption(*EcgBand, left, 185,
                column == 0 ? QStringLiteral("Желудочковые аллоритмии") : QStringLiteral("Наджелудочковые аллоритмии"),
                true),
            185);
        m_shifted.emplace_back(&caption(*EcgBand, left, 203, QStringLiteral("Эпизоды бигеминии:")), 203);
        // The assignment inside the call stores the label for filling and registers it for
        // shifting at once.
        m_shifted.emplace_back(m_columnLabels[column][7] = &value(*EcgBand, valueLeft, 203), 203);
        m_shifted.emplace_back(&caption(*EcgBand, left, 221, QStringLiteral("Эпизоды тригеминии:")), 221);
        m_shifted.emplace_back(m_columnLabels[column][8] = &value(*EcgBand, valueLeft, 221), 221);
    }
    m_shifted.emplace_back(&caption(*EcgBand, 11, 245, QStringLiteral("Всего пауз:")), 245);
    ReportLabel& pauses = value(*EcgBand, 221, 245);
    m_shifted.emplace_back(&pauses, 245);
    m_shifted.emplace_back(&caption(*EcgBand, 392, 245, QStringLiteral("Максимальная пауза:")), 245);
    ReportLabel& maxPause = value(*EcgBand, 572, 245);
    m_shifted.emplace_back(&maxPause, 245);
    m_ecgLabels.push_back({ &pauses, &TMainReportTexts::Pauses });
    m_ecgLabels.push_back({ &maxPause, &TMainReportTexts::MaxPause });
    auto& divider = EcgBand->Add<gui::ReportShape>();
    divider.Kind = gui::ShapeKind::HorizontalLine;
    divider.SetBounds(0, FromDesign(265), BandWidth(), FromDesign(4));
    m_shifted.emplace_back(&divider, 263);
    // The title is created empty because its wording comes with the texts of the study.
    m_hrateTitle = &caption(*EcgBand, 11, 277, QString());
    m_hrateLabel = &value(*EcgBand, 221, 277);
    m_shifted.emplace_back(m_hrateTitle, 277);
    m_shifted.emplace_back(m_hrateLabel, 277);
    m_shifted.emplace_back(&caption(*EcgBand, 392, 277, QStringLiteral("Максимальная ЧСС:")), 277);
    ReportLabel& maxHr = value(*EcgBand, 572, 277);
    m_shifted.emplace_back(&maxHr, 277);
    m_ecgLabels.push_back({ &maxHr, &TMainReportTexts::MaxHr });
    ReportLabel& circadeTitle = caption(*EcgBand, 11, 295, QStringLiteral("Циркадный индекс:"));
    ReportLabel& circade = value(*EcgBand, 221, 295);
    // Title and value are kept together so that both vanish when there is no sleep split.
    m_circadian = { &circadeTitle, &circade };
    m_ecgLabels.push_back({ &circade, &TMainReportTexts::Circadian });
    m_shifted.emplace_back(&circadeTitle, 295);
    m_shifted.emplace_back(&circade, 295);
    m_shifted.emplace_back(&caption(*EcgBand, 392, 295, QStringLiteral("Минимальная ЧСС:")), 295);
    ReportLabel& minHr = value(*EcgBand, 572, 295);
    m_shifted.emplace_back(&minHr, 295);
    m_ecgLabels.push_back({ &minHr, &TMainReportTexts::MinHr });
    BorderShape = &EcgBand->Add<gui::ReportShape>();
    BorderShape->Kind = gui::ShapeKind::HorizontalLine;
    BorderShape->SetBounds(0, FromDesign(313), BandWidth(), FromDesign(4));
    m_shifted.emplace_back(BorderShape, 313);
    EcgBand->BeforePrint = [this](gui::ReportBand&, bool&) { EcgBandBeforePrint(); };

    PaceBand = &AddChildBand(*this, *EcgBand, QStringLiteral("PaceBand"));
    headedSection(*PaceBand, 119, 3, QStringLiteral("Кардиостимуляция"), false);
    caption(*PaceBand, 11, 21, QStringLiteral("Тип:"));
    m_paceType = &value(*PaceBand, 60, 21);
    caption(*PaceBand, 11, 39, QStringLiteral("Всего стимулированных комплексов:"));
    m_paceCount = &value(*PaceBand, 362, 39);
    const char* const details[] = { "– порожденных стимуляцией предсердий:", "– порожденных стимуляцией желудочков:",
        "– порожденных двухкамерной стимуляцией:" };
    // The captions are collected along with their values, so the three detail rows are switched as
    // a whole.
    for (int k = 0; k < 3; ++k) {
        m_paceDetails.push_back(&caption(*PaceBand, 30, 57 + 18 * k, QString::fromUtf8(details[k])));
        m_paceDetailLabels[k] = &value(*PaceBand, 362, 57 + 18 * k);
        m_paceDetails.push_back(m_paceDetailLabels[k]);
    }
    PaceBand->BeforePrint = [this](gui::ReportBand&, bool&) { PaceBandBeforePrint(); };

    // The blood-pressure results: a band of its own, printed once, so that a study without ECG
    // shows them under the patient.
    BpBand = &AddBand(BandKind::Strings, QStringLiteral("BpBand"));
    BpBand->Lines = { gui::StringsLine {} };
    headedSection(*BpBand, 155, 6, QStringLiteral("Основные результаты мониторирования АД"), true);
    caption(*BpBand, 11, 29, QStringLiteral("Действительных измерений:"));
    m_bpPerformed = &value(*BpBand, 221, 29);
    caption(*BpBand, 392, 29, QStringLiteral("Успешных измерений:"));
    m_bpValid = &value(*BpBand, 572, 29);
    caption(*BpBand, 41, 53, QStringLiteral("Средние значения"), true);
    const char* const means[] = { "САД, мм рт. ст.:", "ДАД, мм рт. ст.:", "Среднее АД, мм рт. ст.:", "Пульс, уд/мин:" };
    for (int period = 0; period < 2; ++period) {
        const double left = period == 0 ? 260 : 480;
        // Made as a value label since the period's name is known only at printing, then set bold
        // like a heading.
        m_bpPeriodTitles[period] = &value(*BpBand, left, 53);
        m_bpPeriodTitles[period]->Font.Bold = true;
        for (int row = 0; row < 4; ++row)
            m_bpMeans[period][row] = &value(*BpBand, left, 71 + 18 * row);
    }
    for (int row = 0; row < 4; ++row)
        caption(*BpBand, 41, 71 + 18 * row, QString::fromUtf8(means[row]));
    BpBand->BeforePrint = [this](gui::ReportBand&, bool&) { BpBandBeforePrint(); };

    NoteBand = &AddBand(BandKind::Strings, QStringLiteral("NoteBand"));
    NoteBand->Lines = { gui::StringsLine {} };
    NoteBand->Frame = kSides;
    WhatLabel = &caption(*NoteBand, 11, 6, QStringLiteral("Заключение"), true, true);
    NoteMemo = &NoteBand->Add<ReportMemo>();
    NoteMemo->SetBounds(FromDesign(11), FromDesign(29), FromDesign(694), FromDesign(18));
    // The lines are already cut to the memo's width by NextTextLine. Wrapping them again could add
    // lines that the count in NoteBandBeforePrint knows nothing of.
    NoteMemo->WordWrap = false;
    DoctorMemo = &NoteBand->Add<ReportMemo>();
    DoctorMemo->Font.Bold = true;
    DoctorMemo->WordWrap = false;
    NoteBand->BeforePrint = [this](gui::ReportBand&, bool&) { NoteBandBeforePrint(); };

    // Has to come after NoteBand, whose handler decides whether this band prints and with which
    // lines.
    AddonBand = &AddBand(BandKind::Strings, QStringLiteral("AddonBand"));
    AddonBand->Lines = { gui::StringsLine {} };
    AddonBand->Frame = kSides;
    AddonMemo = &AddonBand->Add<ReportMemo>();
    AddonMemo->SetBounds(FromDesign(11), 0, FromDesign(694), 0);
    AddonMemo->WordWrap = false;
    // The handler of NoteBand sets the height to 0, so the memo depends on stretching to show its
    // lines.
    AddonMemo->Stretch = true;

    // As a child of AddonBand it follows the rest of the conclusion, so the signatures stand under
    // its last lines.
    SignBand = &AddChildBand(*this, *AddonBand, QStringLiteral("SignBand"));
    SignBand->Frame = kSides;
    SignMemo = &SignBand->Add<ReportMemo>();
    SignMemo->Font.Bold = true;
    SignMemo->WordWrap = false;
    SignBand->BeforePrint = [this](gui::ReportBand&, bool& print) { SignBandBeforePrint(print); };
}

// Without a width the label sizes itself to its text. A given width fixes the box: the department
// starts at 95 and is 235 wide, so it ends at 330, short of the next caption at 340.
ReportLabel& TMainReport::value(gui::ReportBand& band, double left, double top, double width)
{
    ReportLabel& label = caption(band, left, top, QString());
    if (width > 0) {
        label.AutoSize = false;
        label.Width = FromDesign(width);
    }
    return label;
}

// Built for the resolution of the current pass, so that lines are measured with the font size they
// are laid out in.
QFont TMainReport::memoFont(const ReportMemo& memo) const
{
    return gui::MakeReportFont(memo.Font, Dpi());
}

// Runs before the bands of a pass are printed and undoes what the handlers of an earlier pass
// changed. The texts are fetched once here, and the handlers read m_texts without going back to
// the study for them.
void TMainReport::PreparePass()
{
    const TResearch* study = Environment().Study;
    m_texts = study != nullptr ? MainReportTexts(*study, DisableFirstPageInReport) : TMainReportTexts {};
    // Without a study the labels get the default texts, but the ECG section still shows with its
    // captions unless the first page is disabled.
    if (study == nullptr) {
        m_texts.EcgBand = !DisableFirstPageInReport;
        m_texts.NoteTopLine = m_texts.EcgBand;
    }
    EcgBand->Enabled = m_texts.EcgBand;
    PaceBand->Enabled = m_texts.PaceBand;
    BpBand->Enabled = m_texts.BpBand;
    // Under the ECG results the blood-pressure results begin with a line.
    BpBand->Frame.Sides = gui::SideLeft | gui::SideRight | (m_texts.EcgBand ? gui::SideTop : 0u);
    NoteBand->Frame.Sides = gui::SideLeft | gui::SideRight | (m_texts.NoteTopLine ? gui::SideTop : 0u);
    BorderShape->Enabled = m_texts.BorderShape;
    // Both are switched on during printing, the title by a new page and the rest of the conclusion
    // by NoteBandBeforePrint, so each pass must begin with them off.
    TitleBand->Enabled = false;
    AddonBand->Enabled = false;
    // Puts the rows and the band height back to the unshifted layout before the pass starts.
    ShiftAllorhythmiaRows(false);
}

void TMainReport::QuickRepStartPage()
{
    TRootReport::QuickRepStartPage();
    // Off on page 1, on from page 2. The run must exist by now, as it is dereferenced unchecked.
    TitleBand->Enabled = Environment().Run->CurrentPage > 1;
}

void TMainReport::PatientBandBeforePrint()
{
    for (const Label& l : m_patientLabels)
        l.Label->Text = fromUtf8(m_texts.*l.Text);
}

void TMainReport::EcgBandBeforePrint()
{
    for (const Label& l : m_ecgLabels)
        l.Label->Text = fromUtf8(m_texts.*l.Text);
    // The texts are listed in the row order of m_columnLabels: six counted rows, the longest run's
    // detail, then bigeminy and trigeminy.
    const TMainReportTexts::Column* columns[2] = { &m_texts.Ventricular, &m_texts.Supraventricular };
    for (int c = 0; c < 2; ++c) {
        const TMainReportTexts::Column& column = *columns[c];
        const std::string* texts[9] = { &column.Total, &column.Singles, &column.Couplets, &column.Runs,
            &column.RunComplexes, &column.LongestRun, &column.LongestRunDetail, &column.Bigeminy, &column.Trigeminy };
        for (int row = 0; row < 9; ++row)
            m_columnLabels[c][row]->Text = fromUtf8(*texts[row]);
    }
    m_hrateTitle->Text = fromUtf8(m_texts.HrateTitle);
    m_hrateLabel->Text = fromUtf8(m_texts.Hrate);
    // Without the sleep split the value moves left from 221 to 112, nearer its title, and the
    // circadian pair is hidden.
    m_hrateLabel->Left = FromDesign(m_texts.SleepSplit ? 221 : 112);
    for (gui::ReportComponent* c : m_circadian)
        c->Enabled = m_texts.SleepSplit;
    ShiftAllorhythmiaRows(m_texts.ShiftRows);
}

// Each top is worked out from the stored base and not from the current position, so repeated calls
// do not add up. With the shift, a row at 203 goes to 215 and the band grows from 323 to 335;
// without it both return to their base values.
void TMainReport::ShiftAllorhythmiaRows(bool shift)
{
    const double d = shift ? 12 : 0;
    for (const auto& [component, top] : m_shifted)
        component->Top = FromDesign(top + d);
    EcgBand->Height = FromDesign(323 + d);
}

void TMainReport::PaceBandBeforePrint()
{
    m_paceType->Text = fromUtf8(m_texts.PaceType);
    m_paceCount->Text = fromUtf8(m_texts.PaceCount);
    // Dropping the three rows at 57, 75 and 93 shortens the band by 55 pixels, about three rows of
    // 18. The count also moves closer to its caption.
    PaceBand->Height = FromDesign(m_texts.PaceDetails ? 119 : 64);
    m_paceCount->Left = FromDesign(m_texts.PaceDetails ? 362 : 305);
    for (gui::ReportComponent* c : m_paceDetails)
        c->Enabled = m_texts.PaceDetails;
    const std::string* details[3] = { &m_texts.PaceAtrial, &m_texts.PaceVentricular, &m_texts.PaceDual };
    for (int k = 0; k < 3; ++k)
        m_paceDetailLabels[k]->Text = fromUtf8(*details[k]);
}

void TMainReport::BpBandBeforePrint()
{
    m_bpPerformed->Text = fromUtf8(m_texts.BpPerformed);
    m_bpValid->Text = fromUtf8(m_texts.BpValid);
    // Periods and rows are indexed as in the constructor, where the captions of the four means
    // were placed in the same row order.
    for (std::size_t period = 0; period < 2; ++period) {
        m_bpPeriodTitles[period]->Text = fromUtf8(m_texts.BpPeriodTitle[period]);
        for (std::size_t row = 0; row < 4; ++row)
            m_bpMeans[period][row]->Text = fromUtf8(m_texts.BpMeans[period][row]);
    }
}

// Fills one memo with the signature block and sets its height and horizontal place; the top is
// left to the caller. The width comes in device pixels, because text is measured in them, and the
// results are converted back to report units. With no signer selected the memo gets no lines and a
// height of 0. The options must be present, while a missing study just leaves the names empty.
void TMainReport::FillSignatures(ReportMemo& memo, double width)
{
    const TResearch* study = Environment().Study;
    const TReportOptions& options = *Environment().Options;
    const QString none;
    const TSignatureLayout layout = LayoutSignatures(options.DoctorSign, options.DiagnostSign, options.AssistantSign,
        study != nullptr ? fromUtf8(study->Journal->Doctor) : none,
        study != nullptr ? fromUtf8(study->Journal->Diagnost) : none,
        study != nullptr ? fromUtf8(study->Journal->Assistant) : none, memoFont(memo), width, Measure());
    const double line = memo.LineHeight(Measure());
    memo.Lines = layout.Lines;
    memo.Height = line * layout.Lines.size();
    if (layout.Centred) {
        // Alignment, left and width are set in both branches, since the memo is refilled on each
        // pass and the layout may differ.
        memo.Alignment = Qt::AlignHCenter;
        memo.Left = 0;
        memo.Width = BandWidth();
    } else {
        memo.Alignment = Qt::AlignLeft;
        memo.Left = gui::FromDevice(layout.Left, Dpi());
        memo.Width = gui::FromDevice(layout.Width, Dpi());
    }
}

// Divides the rest of the page between the heading, the conclusion and the signatures. It first
// tries to keep them all here. If that fails, the signatures give up their place, the conclusion
// grows into it, and at least one line is kept back to go over with them.
void TMainReport::NoteBandBeforePrint()
{
    const gui::TextMeasure& measure = Measure();
    const double dpi = Dpi();
    NoteBand->Height = RestOfPage();
    NoteMemo->Width = BandWidth() - 2 * kReportInset;
    const double memoPixels = gui::ToDevice(NoteMemo->Width, dpi);
    // Must come first, as the height of the signature block is needed to size the conclusion and
    // to place the block.
    FillSignatures(*DoctorMemo, memoPixels);
    const double line = NoteMemo->LineHeight(measure);
    const double what
        = WhatLabel->Top + gui::FromDevice(measure.LineHeight(gui::MakeReportFont(WhatLabel->Font, dpi)), dpi);
    // The height the conclusion may reach once the signatures have left this page.
    const double largest = NoteBand->Height - what - 2 * kReportInset;
    NoteMemo->Height = std::max(line, NoteBand->Height - what - DoctorMemo->Height - 2 * kReportInset);
    DoctorMemo->Top = NoteBand->Height - DoctorMemo->Height - kReportInset;
    // False when holding the conclusion to at least one line makes it run into the signatures.
    const bool room = DoctorMemo->Top >= NoteMemo->Top + NoteMemo->Height;

    // The conclusion cut into lines at this pass.
    m_lines.clear();
    const QString conclusion = Environment().Study != nullptr ? fromUtf8(Environment().Study->Conclusion) : QString();
    const QFont font = memoFont(*NoteMemo);
    // Ends for any text, as each call takes at least one character or jumps to the end. Empty
    // paragraphs come back as a line feed, so they pass the check below and are kept as empty
    // lines.
    for (int position = 0; position < conclusion.size();) {
        const QString next = NextTextLine(conclusion, position, font, memoPixels, measure);
        if (!next.isEmpty())
            m_lines.append(withoutLineEnd(next));
    }
    const int s = static_cast<int>(m_lines.size());
    // s is the number of lines, m how many fit and u how many are left over. The small addend
    // keeps a quotient such as 2.9999999999 from being floored to 2 when three lines fit exactly.
    int m = static_cast<int>(std::floor(NoteMemo->Height / line + 1e-9));
    int u = s - m;
    DoctorMemo->Enabled = room && u <= 0;
    bool seeNextPage = false;
    if (!DoctorMemo->Enabled) {
        // Takes in one more line at a time while the height allows, and stops at u = 1 so that the
        // signatures do not stand alone on the next page. With 20 lines and 15 fitting, u is 5: if
        // 18 fit without the signatures, m ends at 18 and u at 2; if 25 would fit, m stops at 19
        // and u at 1.
        while (NoteMemo->Height <= largest && u > 1) {
            NoteMemo->Height += line;
            if (NoteMemo->Height > largest) {
                NoteMemo->Height -= line;
                break;
            }
            ++m;
            --u;
        }
        // The text fits but the signatures do not, so the last line is held back for them. A
        // conclusion of one line then leaves nothing for this page, and the pointer to page 2 is
        // printed in its place.
        if (m >= s && s > 0) {
            m = s - 1;
            u = 1;
            seeNextPage = s == 1;
        }
    }
    // A short conclusion leaves m above s, which would be a wrong start for the remaining lines.
    m = std::clamp(m, 0, s);
    NoteMemo->Lines = seeNextPage ? QStringList { QStringLiteral("См. на странице 2") } : m_lines.mid(0, m);
    AddonBand->Enabled = u > 0;
    AddonMemo->Lines = m_lines.mid(m);
    AddonMemo->Height = 0;
}

void TMainReport::SignBandBeforePrint(bool& print)
{
    // The signatures are laid out again for the width of AddonMemo, in the same font style as on
    // the first page.
    FillSignatures(*SignMemo, gui::ToDevice(AddonMemo->Width, Dpi()));
    // Filling the page carries the side frames down to its bottom.
    SignBand->Height = RestOfPage();
    SignMemo->Top = 0;
    SignMemo->Enabled = SignMemo->Height <= SignBand->Height;
    // With no height left on the page the band is not printed.
    print = SignBand->Height > 0;
}
