/*
 * Runs the dialog that collects the settings of an ECG fragment and prints or previews it. Model
 * holds the state while the dialog is open: a click on a channel row, the format list or the
 * multipage box changes Model first, and MirrorModel then copies the result back to the controls.
 * The inherited settings fields are the way in and out: FormShow hands them to Model and
 * ReadControls writes them back. BuildReport works from those fields, so both print handlers call
 * ReadControls before it and EndPrintout after it, on success and on failure alike.
 */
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

// The position in this array is the channel's row number, which Model.Checked() and
// Model.SetChecked() take. The loops over the rows and the check in LeadsCheckClickCheck have the
// count of four written in, so a new row means changing them too.
const char* const kFrgmLeadRows[]
    = { "Отведение № 1 (канал X)", "Отведение № 2 (канал Y)", "Отведение № 3 (канал Z)", "Канал кардиостимулятора" };
const char* const kFrgmFormats[]
    = { "Развернутый и стандартный вид", "Только развернутый вид", "Только стандартный вид" };

// The scale boxes: the expanded view's, then the standard view's.
struct TScaleBoxLook
{
    const char* Caption;
    int Left;
    const char* Names; // the prefix of the lists' names
};
// Index 0 has to stay the expanded view, because the constructor and MirrorModel take i == 0 to
// mean expanded. The constructor walks this array by the size of m_scales, so the two must have
// the same length.
constexpr TScaleBoxLook kScaleBoxes[] = {
    { "Развернутый вид", 8, "Up" },
    { "Стандартный вид", 213, "Dn" },
};

QLabel* frgmLabel(const char* text, QWidget* parent, int left, int top, int width)
{
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    label->setGeometry(left, top, width, 16);
    return label;
}

} // namespace

// Creates the controls and connects them. The positions given here are partly provisional:
// FormShow moves the scale boxes and the comment, places the buttons and sets the final window
// size once PrintMode is known.
TEcgFrgmWnd::TEcgFrgmWnd(TAppSettings& settings, const TReportEnvironment& environment, gui::PrinterSeam& printers,
    TReportMessages messages, QWidget* parent)
    : TFixedDialog(settings, QStringLiteral("EcgFrgmWnd"), QStringLiteral("Печать фрагмента ЭКГ"),
        QSize(kFrgmWndWidth, kFrgmWndHeight), parent)
    , m_environment(environment)
    , m_printers(printers)
    , m_messages(std::move(messages))
{
    makeOkCancel();
    m_bevel = new TBevelBox(this);
    m_bevel->setObjectName(QStringLiteral("BevelBox"));
    m_bevel->setGeometry(8, 8, 422, 232);

    LeadsCheck = new QListWidget(m_bevel);
    LeadsCheck->setGeometry(8, 12, 201, 72);
    for (const char* row : kFrgmLeadRows) {
        auto* item = new QListWidgetItem(QString::fromUtf8(row), LeadsCheck);
        // ItemIsEnabled doubles as the sign that the channel is available: the caller may change
        // it before the dialog is shown, and FormShow reads it back from the rows.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
    }
    frgmLabel("Формат печати ЭКГ", m_bevel, 217, 12, 190);
    FormatBox = new QComboBox(m_bevel);
    FormatBox->setGeometry(217, 30, 197, 21);
    for (const char* format : kFrgmFormats)
        FormatBox->addItem(QString::fromUtf8(format));
    CheckSelected = new QCheckBox(QStringLiteral("Многостраничная печать выделенного участка ЭКГ"), m_bevel);
    CheckSelected->setGeometry(8, 90, 406, 17);

    for (std::size_t i = 0; i < m_scales.size(); ++i) {
        const TScaleBoxLook& look = kScaleBoxes[i];
        TScaleBox& box = m_scales[i];
        box.Bevel = new TBevelBox(QString::fromUtf8(look.Caption), m_bevel);
        box.Bevel->setGeometry(look.Left, 112, 201, 72);
        frgmLabel("Амплитуда", box.Bevel, 8, 20, 70);
        frgmLabel("Скорость", box.Bevel, 8, 45, 70);
        box.Ampl = new QComboBox(box.Bevel);
        box.Ampl->setObjectName(QString::fromLatin1(look.Names) + QStringLiteral("AmplCombo"));
        box.Ampl->setGeometry(84, 17, 109, 21);
        box.Speed = new QComboBox(box.Bevel);
        box.Speed->setObjectName(QString::fromLatin1(look.Names) + QStringLiteral("SpeedCombo"));
        box.Speed->setGeometry(84, 42, 109, 21);
    }

    m_commentLabel = frgmLabel("Комментарий", m_bevel, 8, 187, 190);
    m_comment = new QPlainTextEdit(m_bevel);
    m_comment->setObjectName(QStringLiteral("MemoComment"));
    m_comment->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_comment->setGeometry(8, 202, 406, 48);

    ButtonPrint = new QPushButton(QStringLiteral("Печать..."), this);
    ButtonPrint->setObjectName(QStringLiteral("ButtonPrint"));
    ButtonPreview = new QPushButton(QStringLiteral("Просмотр"), this);
    ButtonPreview->setObjectName(QStringLiteral("ButtonPreview"));

    // Both list signals also fire when code changes the list, so the handlers run only while
    // m_mirroring is off. The first rows and check marks were set before this connection and reach
    // no handler.
    connect(LeadsCheck, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        if (!m_mirroring)
            LeadsCheckClickCheck(LeadsCheck->row(item));
    });
    connect(LeadsCheck, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!m_mirroring)
            LeadsCheckClick(row);
    });
    // activated and clicked are sent for user actions only, unlike currentIndexChanged and
    // toggled. MirrorModel can therefore set these controls without calling the handlers again.
    connect(FormatBox, &QComboBox::activated, this, [this] { FormatBoxClick(); });
    connect(CheckSelected, &QCheckBox::clicked, this, [this] { CheckSelectedClick(); });
    // One lambda serves the four scale lists and keeps by value which list it belongs to. Only the
    // index goes to Model; no MirrorModel follows, so the list keeps the row the user picked.
    for (std::size_t i = 0; i < m_scales.size(); ++i) {
        const bool expanded = i == 0;
        for (const bool amplitude : { true, false })
            connect(amplitude ? m_scales[i].Ampl : m_scales[i].Speed, &QComboBox::activated, this,
                [this, expanded, amplitude](int index) { Model.ChooseScale(expanded, amplitude, index); });
    }
    connect(ButtonPrint, &QPushButton::clicked, this, [this] { ButtonPrintClick(); });
    connect(ButtonPreview, &QPushButton::clicked, this, [this] { ButtonPreviewClick(); });
    restorePlacement();
}

TEcgFrgmWnd::~TEcgFrgmWnd() = default;

// The end sample is inclusive: start 100 and end 100 pass as one sample, while a start of -1 or an
// end below the start fails. Two intervals fail whatever their bounds, and so does having no
// study.
bool TEcgFrgmWnd::OneIntervalSelected() const
{
    const TResearch* study = m_environment.Study;
    if (study == nullptr)
        return false;
    const TSelector& selection = *study->Selection;
    return selection.GetIntervalCount() == 1 && selection.GetStart() >= 0 && selection.GetEnd() >= selection.GetStart();
}

// Starts Model from the fields the caller has set, lays the window out for PrintMode, then fills
// the controls. Model.Show has to come before MirrorModel, which reads everything from Model.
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
    // Print mode offers Print, Preview and the multipage box; the other mode offers OK instead.
    // Cancel stays in both and only changes its place.
    CheckSelected->setVisible(PrintMode);
    ButtonPrint->setVisible(PrintMode);
    ButtonPreview->setVisible(PrintMode);
    ButtonOk->setVisible(!PrintMode);
    // The scale boxes stand under the multipage box while it shows, else in its place.
    const int scalesTop = PrintMode ? CheckSelected->y() + 22 : CheckSelected->y();
    // Each position below follows from the one above it, and the + 1 is there because
    // QRect::bottom() is top + height - 1. In print mode the boxes go to 90 + 22 = 112, the label
    // to 187, the comment to 202, the buttons to 276, and the window becomes 310 high. Without the
    // multipage box everything sits 22 higher and the height is 288. CheckSelected itself never
    // moves, so showing the window again gives the same result.
    for (const TScaleBox& box : m_scales)
        box.Bevel->move(box.Bevel->x(), scalesTop);
    m_commentLabel->move(m_commentLabel->x(), m_scales[0].Bevel->geometry().bottom() + 1 + 3);
    m_comment->move(m_comment->x(), m_commentLabel->y() + 15);
    m_bevel->resize(m_bevel->width(), m_comment->geometry().bottom() + 1 + 9);
    const int buttonsTop = m_bevel->geometry().bottom() + 1 + 9;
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
        const QSignalBlocker block(m_comment);
        m_comment->setPlainText(QString::fromStdString(Comment));
    }
    // Has to precede the focus check, since it is MirrorModel that enables or disables the comment
    // field.
    MirrorModel();
    if (m_comment->isEnabled())
        m_comment->setFocus();
}

// Items are added in the order of choice.Texts, so an item's index is the index that
// Model.ChooseScale later receives. Texts and Values are parallel: Values needs an entry for each
// text.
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
    // Keeps the changes below from being taken for clicks. Otherwise setting the mark of row 0
    // would run LeadsCheckClickCheck, select row 0 in Model and come back here in the middle of
    // the loop.
    m_mirroring = true;
    const QSignalBlocker blockList(LeadsCheck);
    for (int i = 0; i < 4; ++i)
        LeadsCheck->item(i)->setCheckState(Model.Checked(i) ? Qt::Checked : Qt::Unchecked);
    LeadsCheck->setCurrentRow(Model.SelectedRow());
    FormatBox->setCurrentIndex(Model.Format());
    CheckSelected->setEnabled(Model.MultipageEnabled());
    CheckSelected->setChecked(Model.Multipage());
    m_commentLabel->setEnabled(Model.CommentEnabled());
    m_comment->setEnabled(Model.CommentEnabled());
    // An empty first list stands for all four being unfilled. Once they are filled, later calls
    // only switch the lists on or off and leave the chosen scales alone.
    const bool fill = m_scales[0].Ampl->count() == 0;
    for (std::size_t i = 0; i < m_scales.size(); ++i) {
        const bool expanded = i == 0;
        const TScaleBox& box = m_scales[i];
        const bool enabled = expanded ? Model.ExpandedScalesEnabled() : Model.StandardScalesEnabled();
        box.Ampl->setEnabled(enabled);
        box.Speed->setEnabled(enabled);
        if (fill) {
            FillCombo(box.Ampl, expanded, true);
            FillCombo(box.Speed, expanded, false);
        }
    }
    m_mirroring = false;
}

void TEcgFrgmWnd::LeadsCheckClickCheck(int row)
{
    // QListWidget::row() gives -1 for an item that is not in the list, and item(row) below would
    // then be null.
    if (row < 0 || row > 3)
        return;
    // A box is clicked on its own row: the row becomes the selected one first.
    Model.SelectRow(row);
    // The new mark is read before MirrorModel overwrites it, so the box ends up showing what Model
    // settled on, not necessarily what was clicked.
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

// Qt has already toggled the box when clicked arrives, so isChecked() is the new state. The
// mirroring afterwards brings the enabled states of the other controls in line with it.
void TEcgFrgmWnd::CheckSelectedClick()
{
    Model.SetMultipage(CheckSelected->isChecked());
    MirrorModel();
}

// Replaces the whole settings part of this object with Model's answer. PrintMode is the caller's
// choice and is carried over the assignment by hand. The comment goes to Model first because the
// edit field has no handler that would have passed it on earlier.
void TEcgFrgmWnd::ReadControls()
{
    Model.SetComment(m_comment->toPlainText().toStdString());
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

// Expects ReadControls to have run: the kind of printout comes from Model, but its contents come
// from the settings fields. The result replaces whatever Report held.
void TEcgFrgmWnd::BuildReport()
{
    // A copy, so that dropping the progress window for a single page leaves m_environment intact;
    // EndPrintout still looks for the window there.
    TReportEnvironment environment = m_environment;
    if (!Multipage())
        environment.Progress = nullptr;
    if (Multipage()) {
        auto report = std::make_unique<TMultiEcgReport>(environment);
        const TResearch* study = m_environment.Study;
        // Without a study both bounds are -1, the same value OneIntervalSelected rejects as a
        // start.
        report->SelStart = study != nullptr ? study->Selection->GetStart() : -1;
        report->SelEnd = study != nullptr ? study->Selection->GetEnd() : -1;
        const TMultiPrintout p = MultiPrintoutOf(*this);
        report->Amplitude = p.Amplitude;
        report->Speed = p.Speed;
        report->Shown = p.Channels;
        report->DiscLead = p.DiscLead;
        Report = std::move(report);
        return;
    }
    auto report = std::make_unique<TFrgmReport>(environment);
    // Only the channels and the expanded view's lead are taken from p; the position, scales and
    // comment go over from the fields directly.
    const TFrgmPrintout p = FrgmPrintoutOf(*this);
    report->Position = Position;
    report->StdAmplitude = StdAmplitude;
    report->StdSpeed = StdSpeed;
    report->DiscAmplitude = DiscAmplitude;
    report->DiscSpeed = DiscSpeed;
    report->Shown = p.Channels;
    report->DiscLead = p.DiscLead;
    report->Comment = QString::fromStdString(Comment);
    Report = std::move(report);
}

// The answer is inverted: Ask returning true means go on, so this returns false. With no Ask
// handler set the result is true and the printout stops.
bool TEcgFrgmWnd::ConfirmPages(int pages)
{
    const QString text = QStringLiteral("Выделенный участок ЭКГ слишком большой. Его печать займет много времени и "
                                        "потребует не менее %1 страниц. Продолжить?")
                             .arg(pages);
    return !(m_messages.Ask && m_messages.Ask(text, QStringLiteral("Предупреждение")));
}

// Runs after the click's TFormPrintout is gone, as that was built on *Report and Composite may
// point into it. This is why both handlers call it outside their try block's scope.
void TEcgFrgmWnd::EndPrintout()
{
    Composite = nullptr;
    Report.reset();
    if (m_environment.Progress != nullptr && m_environment.Progress->Visible())
        m_environment.Progress->Finish();
}

// Prints and then closes with 1, unless the set-up was cancelled. After an exception the printout
// is released first, then the message is shown, and the dialog stays open with its settings.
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
        // Taken from the report rather than from m_environment, so a single page keeps the
        // environment without a progress window that BuildReport gave it.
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

// Unlike printing, a preview never closes the dialog, so the user can change settings and look
// again. Composite points into the local printout and is valid only until EndPrintout clears it.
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
