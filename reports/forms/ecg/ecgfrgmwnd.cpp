#include "reports/forms/ecg/ecgfrgmwnd.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>

#include "widgets/controls/bevelbox.h"
#include "core/format.h"
#include "core/progress.h"
#include "foundation/appsettings.h"
#include "gui/report/printerseam.h"
#include "reports/forms/compare/comparereport.h"
#include "reports/forms/ecg/frgmreport.h"
#include "reports/forms/ecg/multiecgreport.h"
#include "study/patient/patient.h"
#include "study/recognize/beats/selector.h"
#include "study/research/research.h"
#include "study/signal/timebase.h"

namespace {

constexpr int kFrgmWndWidth = 438;
constexpr int kFrgmWndHeight = 288;
constexpr int kFrgmPageLimit = 100;

const char* const kFrgmLeadRows[]
    = { "Отведение № 1 (канал X)", "Отведение № 2 (канал Y)", "Отведение № 3 (канал Z)", "Канал кардиостимулятора" };
const char* const kFrgmFormats[]
    = { "Развернутый и стандартный вид", "Только развернутый вид", "Только стандартный вид" };

QLabel* frgmLabel(const char* text, QWidget* parent, int left, int top, int width)
{
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    label->setGeometry(left, top, width, 16);
    return label;
}

} // namespace

TEcgFrgmWnd::TEcgFrgmWnd(TAppSettings& settings, const TReportEnvironment& environment, gui::PrinterSeam& printers,
    TReportMessages messages, QWidget* parent)
    : TFixedDialog(settings, QStringLiteral("EcgFrgmWnd"), QStringLiteral("Печать фрагмента ЭКГ"),
        QSize(kFrgmWndWidth, kFrgmWndHeight), parent)
    , m_environment(environment)
    , m_printers(printers)
    , m_messages(std::move(messages))
{
    makeOkCancel();
    BevelBox = new TBevelBox(this);
    BevelBox->setObjectName(QStringLiteral("BevelBox"));
    BevelBox->setGeometry(8, 8, 422, 232);

    LeadsCheck = new QListWidget(BevelBox);
    LeadsCheck->setGeometry(8, 12, 201, 72);
    for (const char* row : kFrgmLeadRows) {
        auto* item = new QListWidgetItem(QString::fromUtf8(row), LeadsCheck);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
    }
    frgmLabel("Формат печати ЭКГ", BevelBox, 217, 12, 190);
    FormatBox = new QComboBox(BevelBox);
    FormatBox->setGeometry(217, 30, 197, 21);
    for (const char* format : kFrgmFormats)
        FormatBox->addItem(QString::fromUtf8(format));
    CheckSelected = new QCheckBox(QStringLiteral("Многостраничная печать выделенного участка ЭКГ"), BevelBox);
    CheckSelected->setGeometry(8, 90, 406, 17);

    auto makeScales = [this](TBevelBox*& bevel, const char* caption, int left, QComboBox*& ampl, QComboBox*& speed) {
        bevel = new TBevelBox(QString::fromUtf8(caption), BevelBox);
        bevel->setGeometry(left, 112, 201, 72);
        frgmLabel("Амплитуда", bevel, 8, 20, 70);
        frgmLabel("Скорость", bevel, 8, 45, 70);
        ampl = new QComboBox(bevel);
        ampl->setGeometry(84, 17, 109, 21);
        speed = new QComboBox(bevel);
        speed->setGeometry(84, 42, 109, 21);
    };
    makeScales(UpBevel, "Развернутый вид", 8, UpAmplCombo, UpSpeedCombo);
    makeScales(DnBevel, "Стандартный вид", 213, DnAmplCombo, DnSpeedCombo);

    LabelComment = frgmLabel("Комментарий", BevelBox, 8, 187, 190);
    MemoComment = new QPlainTextEdit(BevelBox);
    MemoComment->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    MemoComment->setGeometry(8, 202, 406, 48);

    ButtonPrint = new QPushButton(QStringLiteral("Печать..."), this);
    ButtonPrint->setObjectName(QStringLiteral("ButtonPrint"));
    ButtonPreview = new QPushButton(QStringLiteral("Просмотр"), this);
    ButtonPreview->setObjectName(QStringLiteral("ButtonPreview"));

    connect(LeadsCheck, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        if (!m_mirroring)
            LeadsCheckClickCheck(LeadsCheck->row(item));
    });
    connect(LeadsCheck, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!m_mirroring)
            LeadsCheckClick(row);
    });
    connect(FormatBox, &QComboBox::activated, this, [this] { FormatBoxClick(); });
    connect(CheckSelected, &QCheckBox::clicked, this, [this] { CheckSelectedClick(); });
    const std::pair<QComboBox*, std::pair<bool, bool>> combos[] = { { UpAmplCombo, { true, true } },
        { UpSpeedCombo, { true, false } }, { DnAmplCombo, { false, true } }, { DnSpeedCombo, { false, false } } };
    for (const auto& [combo, kind] : combos)
        connect(combo, &QComboBox::activated, this,
            [this, kind = kind](int index) { Model.ChooseScale(kind.first, kind.second, index); });
    connect(ButtonPrint, &QPushButton::clicked, this, [this] { ButtonPrintClick(); });
    connect(ButtonPreview, &QPushButton::clicked, this, [this] { ButtonPreviewClick(); });
    restorePlacement();
}

TEcgFrgmWnd::~TEcgFrgmWnd() = default;

bool TEcgFrgmWnd::OneIntervalSelected() const
{
    const TResearch* study = m_environment.Study;
    if (study == nullptr)
        return false;
    const TSelector& selection = *study->Selection;
    return selection.GetIntervalCount() == 1 && selection.GetStart() >= 0 && selection.GetEnd() >= selection.GetStart();
}

void TEcgFrgmWnd::FormShow()
{
    std::array<bool, 4> rows {};
    for (int i = 0; i < 4; ++i)
        rows[static_cast<std::size_t>(i)] = (LeadsCheck->item(i)->flags() & Qt::ItemIsEnabled) != 0;
    Model.Show(*this, rows, OneIntervalSelected(), m_settings.Amplitudes, m_settings.Speeds);

    QString when;
    if (const TResearch* study = m_environment.Study)
        when = QString::fromStdString(core::DateTimeToStr(SampleToDateTime(study->TimeBase(), Position)));
    setWindowTitle((PrintMode ? QStringLiteral("Печать фрагмента ЭКГ (") : QStringLiteral("Фрагмент ЭКГ (")) + when
        + QStringLiteral(")"));
    CheckSelected->setVisible(PrintMode);
    ButtonPrint->setVisible(PrintMode);
    ButtonPreview->setVisible(PrintMode);
    ButtonOk->setVisible(!PrintMode);
    // The scale boxes stand under the multipage box while it shows, else in its place.
    const int scalesTop = PrintMode ? CheckSelected->y() + 22 : CheckSelected->y();
    UpBevel->move(UpBevel->x(), scalesTop);
    DnBevel->move(DnBevel->x(), scalesTop);
    LabelComment->move(LabelComment->x(), UpBevel->geometry().bottom() + 1 + 3);
    MemoComment->move(MemoComment->x(), LabelComment->y() + 15);
    BevelBox->resize(BevelBox->width(), MemoComment->geometry().bottom() + 1 + 9);
    const int buttonsTop = BevelBox->geometry().bottom() + 1 + 9;
    if (PrintMode) {
        ButtonPrint->setGeometry(98, buttonsTop, 75, 25);
        ButtonPreview->setGeometry(181, buttonsTop, 75, 25);
        ButtonCancel->setGeometry(265, buttonsTop, 75, 25);
    } else {
        ButtonOk->setGeometry(140, buttonsTop, 75, 25);
        ButtonCancel->setGeometry(224, buttonsTop, 75, 25);
    }
    setFixedSize(kFrgmWndWidth, buttonsTop + 25 + 9);

    {
        const QSignalBlocker block(MemoComment);
        MemoComment->setPlainText(QString::fromStdString(Comment));
    }
    MirrorModel();
    if (MemoComment->isEnabled())
        MemoComment->setFocus();
}

void TEcgFrgmWnd::FillCombo(QComboBox* combo, bool expanded, bool amplitude)
{
    const TScaleChoice& choice = Model.Scale(expanded, amplitude);
    combo->clear();
    for (std::size_t i = 0; i < choice.Texts.size(); ++i)
        combo->addItem(QString::fromStdString(choice.Texts[i]), choice.Values[i]);
    combo->setCurrentIndex(choice.Selected);
}

void TEcgFrgmWnd::MirrorModel()
{
    m_mirroring = true;
    const QSignalBlocker blockList(LeadsCheck);
    for (int i = 0; i < 4; ++i)
        LeadsCheck->item(i)->setCheckState(Model.Checked(i) ? Qt::Checked : Qt::Unchecked);
    LeadsCheck->setCurrentRow(Model.SelectedRow());
    FormatBox->setCurrentIndex(Model.Format());
    CheckSelected->setEnabled(Model.MultipageEnabled());
    CheckSelected->setChecked(Model.Multipage());
    LabelComment->setEnabled(Model.CommentEnabled());
    MemoComment->setEnabled(Model.CommentEnabled());
    UpAmplCombo->setEnabled(Model.ExpandedScalesEnabled());
    UpSpeedCombo->setEnabled(Model.ExpandedScalesEnabled());
    DnAmplCombo->setEnabled(Model.StandardScalesEnabled());
    DnSpeedCombo->setEnabled(Model.StandardScalesEnabled());
    if (UpAmplCombo->count() == 0) {
        FillCombo(UpAmplCombo, true, true);
        FillCombo(UpSpeedCombo, true, false);
        FillCombo(DnAmplCombo, false, true);
        FillCombo(DnSpeedCombo, false, false);
    }
    m_mirroring = false;
}

void TEcgFrgmWnd::LeadsCheckClickCheck(int row)
{
    if (row < 0 || row > 3)
        return;
    // A box is clicked on its own row: the row becomes the selected one first.
    Model.SelectRow(row);
    Model.SetChecked(row, LeadsCheck->item(row)->checkState() == Qt::Checked);
    MirrorModel();
}

void TEcgFrgmWnd::LeadsCheckClick(int row)
{
    Model.SelectRow(row);
    MirrorModel();
}

void TEcgFrgmWnd::FormatBoxClick()
{
    Model.ChooseFormat(FormatBox->currentIndex());
    MirrorModel();
}

void TEcgFrgmWnd::CheckSelectedClick()
{
    Model.SetMultipage(CheckSelected->isChecked());
    MirrorModel();
}

void TEcgFrgmWnd::ReadControls()
{
    Model.SetComment(MemoComment->toPlainText().toStdString());
    const bool printMode = PrintMode;
    static_cast<TEcgFrgmSettings&>(*this) = Model.ReadControls();
    PrintMode = printMode;
}

void TEcgFrgmWnd::ButtonOkClick()
{
    ReadControls();
    done(1);
}

bool TEcgFrgmWnd::Multipage() const
{
    return Model.Multipage();
}

void TEcgFrgmWnd::BuildReport()
{
    TReportEnvironment environment = m_environment;
    if (!Multipage())
        environment.Progress = nullptr;
    if (Multipage()) {
        auto report = std::make_unique<TMultiEcgReport>(environment);
        const TResearch* study = m_environment.Study;
        report->SelStart = study != nullptr ? study->Selection->GetStart() : -1;
        report->SelEnd = study != nullptr ? study->Selection->GetEnd() : -1;
        const TMultiPrintout p = MultiPrintoutOf(*this);
        report->Amplitude = p.Amplitude;
        report->Speed = p.Speed;
        report->ShowLead1 = p.Channels[0];
        report->ShowLead2 = p.Channels[1];
        report->ShowLead3 = p.Channels[2];
        report->ShowPacer = p.Channels[3];
        report->DiscLead = p.DiscLead;
        Report = std::move(report);
        return;
    }
    auto report = std::make_unique<TFrgmReport>(environment);
    const TFrgmPrintout p = FrgmPrintoutOf(*this);
    report->Position = Position;
    report->StdAmplitude = StdAmplitude;
    report->StdSpeed = StdSpeed;
    report->DiscAmplitude = DiscAmplitude;
    report->DiscSpeed = DiscSpeed;
    report->ShowLead1 = p.Channels[0];
    report->ShowLead2 = p.Channels[1];
    report->ShowLead3 = p.Channels[2];
    report->ShowPacer = p.Channels[3];
    report->DiscLead = p.DiscLead;
    report->Comment = QString::fromStdString(Comment);
    Report = std::move(report);
}

bool TEcgFrgmWnd::ConfirmPages(int pages)
{
    const QString text = QStringLiteral("Выделенный участок ЭКГ слишком большой. Его печать займет много времени и "
                                        "потребует не менее %1 страниц. Продолжить?")
                             .arg(pages);
    return !(m_messages.Ask && m_messages.Ask(text, QStringLiteral("Предупреждение")));
}

void TEcgFrgmWnd::EndPrintout()
{
    Composite = nullptr;
    Report.reset();
    if (m_environment.Progress != nullptr && m_environment.Progress->Visible())
        m_environment.Progress->Finish();
}

void TEcgFrgmWnd::ButtonPrintClick()
{
    ReadControls();
    bool keepOpen = false;
    try {
        BuildReport();
        TFormPrintout printout(*Report);
        QString title;
        if (const TResearch* study = m_environment.Study)
            title = QString::fromStdString(study->Patient->GetShortName());
        TReportEnvironment environment = Report->Environment();
        const TPageQuestion question { kFrgmPageLimit, [this](int total) { return ConfirmPages(total); } };
        PrintComposite(printout.Composite, environment, m_printers, m_messages, title, this, question);
        // Cancelling the printer's set-up returns to the dialog.
        keepOpen = printout.Composite.Cancelled();
    } catch (const std::exception&) {
        EndPrintout();
        ShowReportMessage(m_messages, ReportErrorText(0, true, !m_printers.InstalledPrinters().isEmpty()));
        return;
    }
    EndPrintout();
    if (!keepOpen)
        done(1);
}

void TEcgFrgmWnd::ButtonPreviewClick()
{
    ReadControls();
    try {
        BuildReport();
        TFormPrintout printout(*Report);
        Composite = &printout.Composite;
        TPrintoutPreview options;
        options.NoProgress = !Multipage();
        options.PageWarnLimit = kFrgmPageLimit;
        options.OnPageCount = [this](int total) { return ConfirmPages(total); };
        printout.Preview(m_printers, m_messages, this, PreviewContext, options);
    } catch (const std::exception&) {
        EndPrintout();
        ShowReportMessage(m_messages, ReportErrorText(0, false, !m_printers.InstalledPrinters().isEmpty()));
        return;
    }
    EndPrintout();
}
