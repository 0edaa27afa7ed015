/*
 * Builds and runs the fixed-size form for a study's patient data, with Model.Values as the copy
 * being edited. The constructor loads the model, lays out the widgets, then fills them, and
 * connects the change handlers last. Choice lists are kept in the model and mirrored into their
 * combo boxes, while plain edits are read back on Ok. Ok checks the name, shows the re-analysis
 * warning, stores the model into the study and closes with result 1. The patient box folds through
 * a timer that moves the window height one step per tick, and the other boxes are placed from that
 * height.
 */
#include "dialogs/studybase/patdatawnd.h"

#include <algorithm>
#include <cmath>

#include <QComboBox>
#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QToolButton>

#include "widgets/controls/dropdowncombo.h"
#include "widgets/controls/bevelbox.h"
#include "widgets/kit/speedbutton.h"
#include "widgets/controls/datetimeedit.h"
#include "widgets/controls/glyphs.h"
#include "widgets/controls/numericedit.h"
#include "dialogs/analysis/addintrvwnd.h"
#include "dialogs/common/dateframe.h"
#include "dialogs/common/voicebutton.h"
#include "dialogs/studybase/labelswnd.h"
#include "widgets/kit/messagewnd.h"
#include "dialogs/recorder/screeningshow.h"
#include "dialogs/recorder/technownd.h"
#include "foundation/appsettings.h"
#include "foundation/settings.h"
#include "widgets/kit/controlutils.h"
#include "gui/paint/drawutils.h"
#include "gui/hinttext.h"
#include "widgets/kit/inputhistory.h"
#include "gui/qtext.h"
#include "study/research/research.h"
#include "study/research/studynames.h"

namespace {

// The width is also what the patient box is sized from: ArrangeBoxes gives it 640 - 16 = 624
// pixels, a margin of 8 on each side.
constexpr int kPatDataWndWidth = 640;
// This height and the next one are subtracted from the window height to find the patient box's
// height, so changing either also means changing the expanded and collapsed heights of the model
// header.
constexpr int kResearchHeight = 262;
constexpr int kDoctorsHeight = 60;
constexpr std::string_view kDesktop = "Desktop";
constexpr std::string_view kCollapsedValue = "CollapsedPatient";
const QString kPlayHint = QStringLiteral("Прослушать звуковую заметку|");

using gui::Qs;

// toStdString yields UTF-8, so Cyrillic text takes two bytes per letter in the model's strings.
std::string ss(const QString& text)
{
    return text.toStdString();
}

// Both grids' cells: the interval grid's current row highlighted while the grid is enabled and
// focused (empty cells never), grey text in a disabled grid; row titles of the summary left,
// everything else centred.
class TPatGridDelegate : public QStyledItemDelegate
{
public:
    // The flag does two jobs: it aligns column 0 to the left and it marks the summary grid, whose
    // rows are not highlighted. The grid is the delegate's parent and so deletes it.
    TPatGridDelegate(QTableWidget* grid, bool leftTitles)
        : QStyledItemDelegate(grid)
        , m_grid(grid)
        , m_leftTitles(leftTitles)
    {
    }

    // Paints the whole cell without calling the base class, so the style's own selection and focus
    // frame do not appear. Colours and font are taken from the grid on each call, which is why a
    // change of focus or current row needs a repaint of the cells and no update of the items.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QString text = index.data().toString();
        const QPalette& colors = m_grid->palette();
        // Rows are compared and not single cells, so the number and the time text of an interval
        // light up together. The test for empty text keeps the blank filler rows plain even when
        // one of them is current.
        const bool current = !m_leftTitles && index.row() == m_grid->currentRow() && m_grid->isEnabled()
            && m_grid->hasFocus() && !text.isEmpty();
        painter->save();
        painter->fillRect(option.rect, current ? colors.color(QPalette::Highlight) : colors.color(QPalette::Base));
        QColor pen = current ? colors.color(QPalette::HighlightedText) : colors.color(QPalette::Text);
        // Runs after the highlight choice so that the disabled colour wins for the text.
        if (!m_grid->isEnabled())
            pen = colors.color(QPalette::Disabled, QPalette::Text);
        painter->setPen(pen);
        painter->setFont(m_grid->font());
        const bool left = m_leftTitles && index.column() == 0;
        DrawTextInRect(*painter, option.rect, text, left ? kAlignLeft : kAlignCenter);
        painter->restore();
    }

private:
    QTableWidget* m_grid;
    bool m_leftTitles;
};

// Two-column read-only grid shared by the summary (15 pixel rows) and the intervals (13 pixel
// rows). Tab navigation is off so that Tab leaves the grid and goes on through the form.
QTableWidget* makeGrid(QWidget* parent, int rows, int rowHeight, bool leftTitles)
{
    auto* grid = new QTableWidget(rows, 2, parent);
    grid->horizontalHeader()->hide();
    grid->verticalHeader()->hide();
    // Lowered before the row height is set, so that rows of 13 or 15 pixels are not held to the
    // larger minimum of the style.
    grid->verticalHeader()->setMinimumSectionSize(1);
    grid->verticalHeader()->setDefaultSectionSize(rowHeight);
    grid->setShowGrid(true);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->setTabKeyNavigation(false);
    grid->setItemDelegate(new TPatGridDelegate(grid, leftTitles));
    return grid;
}

// Creates the item on first use and reuses it later, so refilling a grid allocates nothing new.
// Leaving out `data` is meaningful: the empty default overwrites what an earlier fill put under
// Qt::UserRole.
void setCell(QTableWidget* grid, int row, int column, const QString& text, const QVariant& data = {})
{
    auto* item = grid->item(row, column);
    if (item == nullptr) {
        item = new QTableWidgetItem;
        grid->setItem(row, column, item);
    }
    item->setText(text);
    item->setData(Qt::UserRole, data);
}

QToolButton* makeSpeedButton(QWidget* parent, const char* name, const QString& hint, QStyle::StandardPixmap icon)
{
    QToolButton* button = MakeSpeedButton(parent, icon, ShortHint(hint));
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

// Editable box whose text is the value, whether or not it is in the list. NoInsert stops Qt from
// adding the typed text to the items when Enter is pressed.
QComboBox* makeHistoryBox(QWidget* parent, const char* name)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    return box;
}

TDropDownCombo* makeDropList(QWidget* parent, const char* name)
{
    auto* box = new TDropDownCombo(parent);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

QLineEdit* makeEdit(QWidget* parent, const char* name)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    return edit;
}

// Whole numbers up to 300, one limit serving both height in centimetres and weight in kilograms.
TNumericEdit* makeNumber(QWidget* parent, const char* name)
{
    auto* edit = new TNumericEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->SetPrecision(0);
    edit->SetIncrement(1);
    edit->SetMaxValue(300);
    edit->SetShowZero(false);
    return edit;
}

// An empty format keeps the control's own one, as the two sleep times do; the start of the study
// passes a format with the date in it.
TDateTimeEdit* makeTimeEdit(QWidget* parent, const char* name, const QString& format)
{
    auto* edit = new TDateTimeEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->SetKind(TDateTimeEdit::dtkTime);
    edit->SetDateMode(TDateTimeEdit::dmUpDown);
    if (!format.isEmpty())
        edit->SetFormat(format);
    return edit;
}

} // namespace

// Uses the application's settings and store and passes no audio output; the other constructor lets
// the caller supply all three.
TPatDataWnd::TPatDataWnd(TResearch& study, int mode, QWidget* owner)
    : TPatDataWnd(study, mode, AppSettings(), ProcessSettingsStore(), nullptr, owner)
{
}

// The model is built in the initializer list, so the study's values are loaded before any widget
// exists. Mode 1 changes the title and adds the status bar, which makes the window taller. The
// store is kept by reference and is written again by the destructor, so it must outlive the
// dialog.
TPatDataWnd::TPatDataWnd(TResearch& study, int mode, TAppSettings& settings, TSettingsStore& store,
    std::unique_ptr<AudioOutput> audio, QWidget* owner)
    : TFixedDialog(
        settings, QStringLiteral("PatDataWnd"), QString(), QSize(kPatDataWndWidth, kPatExpandedHeight), owner)
    , Mode(static_cast<std::uint8_t>(mode))
    , Model(study)
    , VoicePlayer(std::move(audio))
    , m_store(store)
{
    VoicePlayer.DeleteOnce = false;
    VoicePlayer.DeleteAlways = false; // the study's own note
    VoicePlayer.OnEnd = [this] { VoiceNoteDone(); };
    TimerCollapse.setInterval(kPatCollapseTickMs);
    connect(&TimerCollapse, &QTimer::timeout, this, [this] { TimerCollapseTimer(); });
    // The order matters: FormCreate fills and arranges widgets that buildForm creates, and checks
    // none of them for null.
    buildForm();
    FormCreate();
}

TPatDataWnd::~TPatDataWnd()
{
    FormDestroy();
}

// Creates the widgets with fixed positions inside their boxes, but holds no study data. The boxes
// themselves get their vertical places later from ArrangeBoxes. Controls that depend on the study
// start disabled, and FormCreate enables those the study supports.
void TPatDataWnd::buildForm()
{
    makeOkCancel();

    PanelPatient = new QWidget(this);
    PanelPatient->setObjectName(QStringLiteral("PanelPatient"));
    BevelPatient = new TBevelBox(QStringLiteral("Данные пациента"), PanelPatient);
    // The patient controls are direct children of the bevel box, which the folding code relies on:
    // it looks up direct children only and shows or hides each by its bottom edge.
    QWidget* p = BevelPatient;
    ButtonCollapse = new QToolButton(p);
    ButtonCollapse->setObjectName(QStringLiteral("ButtonCollapse"));
    ButtonCollapse->setAutoRaise(true);
    ButtonCollapse->setFocusPolicy(Qt::NoFocus);
    ButtonCollapse->setGeometry(604, 1, 15, 15);
    connect(ButtonCollapse, &QToolButton::clicked, this, [this] { ButtonCollapseClick(true); });

    MakeLineLabel(QStringLiteral("Фамилия, имя, отчество"), p, 8, 16, 200);
    EditPatient = makeEdit(p, "EditPatient");
    EditPatient->setGeometry(8, 30, 330, 21);
    MakeLineLabel(QStringLiteral("Пол"), p, 346, 16, 60);
    EditSex = makeDropList(p, "EditSex");
    EditSex->addItems({ QStringLiteral("Муж"), QStringLiteral("Жен") });
    EditSex->setGeometry(346, 30, 64, 21);
    MakeLineLabel(QStringLiteral("Дата рождения"), p, 418, 16, 110);
    EditBirthday = new TDateFrame(p);
    EditBirthday->setObjectName(QStringLiteral("EditBirthday"));
    EditBirthday->setGeometry(418, 30, 110, 21);
    EditBirthday->EditDate->resize(110, 21);

    MakeLineLabel(QStringLiteral("Рост, см"), p, 8, 58, 60);
    EditHeight = makeNumber(p, "EditHeight");
    EditHeight->setGeometry(8, 72, 60, 21);
    MakeLineLabel(QStringLiteral("Вес, кг"), p, 76, 58, 60);
    EditWeight = makeNumber(p, "EditWeight");
    EditWeight->setGeometry(76, 72, 60, 21);
    MakeLineLabel(QStringLiteral("Медицинская карта"), p, 144, 58, 150);
    EditMedCard = makeEdit(p, "EditMedCard");
    EditMedCard->setGeometry(144, 72, 150, 21);
    MakeLineLabel(QStringLiteral("Домашний адрес"), p, 302, 58, 200);
    EditAddress = makeEdit(p, "EditAddress");
    EditAddress->setGeometry(302, 72, 314, 21);

    MakeLineLabel(QStringLiteral("Телефон"), p, 8, 98, 140);
    EditPhone = makeEdit(p, "EditPhone");
    EditPhone->setGeometry(8, 112, 140, 21);
    MakeLineLabel(QStringLiteral("Палата"), p, 156, 98, 100);
    EditPalate = makeHistoryBox(p, "EditPalate");
    EditPalate->setGeometry(156, 112, 100, 21);
    MakeLineLabel(QStringLiteral("Отделение"), p, 264, 98, 170);
    EditDepartment = makeHistoryBox(p, "EditDepartment");
    EditDepartment->setGeometry(264, 112, 170, 21);
    MakeLineLabel(QStringLiteral("Страховая компания"), p, 442, 98, 174);
    EditInsurance = makeHistoryBox(p, "EditInsurance");
    EditInsurance->setGeometry(442, 112, 174, 21);

    MakeLineLabel(QStringLiteral("Страховой полис"), p, 8, 138, 140);
    EditInsureNo = makeEdit(p, "EditInsureNo");
    EditInsureNo->setGeometry(8, 152, 140, 21);
    MakeLineLabel(QStringLiteral("Дополнительные сведения"), p, 156, 138, 200);
    EditNote = new QPlainTextEdit(p);
    EditNote->setObjectName(QStringLiteral("EditNote"));
    EditNote->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    EditNote->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The lowest control of the patient box: its bottom edge at 152 + 30 = 182 has to stay below
    // the expanded box height of 188, or ShowFittingControls would hide it.
    EditNote->setGeometry(156, 152, 460, 30);

    BevelResearch = new TBevelBox(QStringLiteral("Общие сведения"), this);
    BevelResearch->resize(312, kResearchHeight);
    GridCommon = makeGrid(BevelResearch, kPatSummaryRows, 15, true);
    GridCommon->setObjectName(QStringLiteral("GridCommon"));
    GridCommon->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    GridCommon->setFocusPolicy(Qt::NoFocus);
    GridCommon->setSelectionMode(QAbstractItemView::NoSelection);
    // Eight rows of 15 pixels plus 2 for the frame give 122, so the grid ends at 138, just above
    // the first label at 142.
    GridCommon->setGeometry(8, 16, 296, kPatSummaryRows * 15 + 2);
    GridCommon->setColumnWidth(0, 120);
    // The lead system, the record's quality and the pacemaker have a row each: the lead system's
    // and the pacemaker's prompts ("Уточните тип отведений...", "Есть, уточните тип стимуляции...")
    // and the quality's "Шумы или перепады изолинии" are too wide for two of them to share one.
    const int rowRight = BevelResearch->width() - 8;
    MakeLineLabel(QStringLiteral("Система отведений"), BevelResearch, 8, 142, rowRight - 8);
    auto* ecgType = makeDropList(BevelResearch, "EditEcgType");
    ecgType->OnDropDown = [this] { EditEcgTypeDropDown(); };
    ecgType->OnCloseUp = [this] { EditEcgTypeCloseUp(); };
    EditEcgType = ecgType;
    EditEcgType->setGeometry(8, 156, rowRight - 8, 21);
    MakeLineLabel(QStringLiteral("Качество записи ЭКГ"), BevelResearch, 8, 180, rowRight - 8);
    EditEcgQuality = makeDropList(BevelResearch, "EditEcgQuality");
    EditEcgQuality->setGeometry(8, 194, rowRight - 8, 21);
    MakeLineLabel(QStringLiteral("Кардиостимулятор"), BevelResearch, 8, 218, rowRight - 8);
    auto* pace = makeDropList(BevelResearch, "EditPace");
    pace->OnDropDown = [this] { EditPaceDropDown(); };
    pace->OnCloseUp = [this] { EditPaceCloseUp(); };
    EditPace = pace;
    EditPace->setGeometry(8, 232, rowRight - 8, 21);
    // They stay disabled for a study without ECG; FormCreate enables the three together when the
    // model reports one.
    for (QComboBox* box : { EditEcgType, EditPace, EditEcgQuality })
        box->setEnabled(false);

    BevelParams = new TBevelBox(QStringLiteral("Данные исследования"), this);
    BevelParams->resize(306, 66);
    MakeLineLabel(QStringLiteral("Начало исследования"), BevelParams, 8, 14, 150);
    EditStartTime = makeTimeEdit(BevelParams, "EditStartTime", QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    EditStartTime->setGeometry(8, 28, 150, 21);
    ButtonLabels = makeSpeedButton(
        BevelParams, "ButtonLabels", QStringLiteral("Метки пациента|"), QStyle::SP_FileDialogDetailedView);
    ButtonScreening = makeSpeedButton(BevelParams, "ButtonScreening", QStringLiteral("Сводка скрининг-диагностики|"),
        QStyle::SP_FileDialogContentsView);
    ButtonAudio = makeSpeedButton(BevelParams, "ButtonAudio", kPlayHint, QStyle::SP_MediaPlay);
    QToolButton* buttonTechno = makeSpeedButton(
        BevelParams, "ButtonTechno", QStringLiteral("Технические подробности|"), QStyle::SP_MessageBoxInformation);
    // Four buttons of 26 pixels at a pitch of 30 start at 170, 200, 230 and 260; the last ends at
    // 286, inside the box width of 306.
    int left = 170;
    for (QToolButton* button : { ButtonLabels, ButtonScreening, ButtonAudio, buttonTechno }) {
        button->setGeometry(left, 26, 26, 26);
        left += 30;
    }
    // The technical details button is left out because it needs nothing particular from the study
    // and stays enabled.
    for (QToolButton* button : { ButtonLabels, ButtonScreening, ButtonAudio })
        button->setEnabled(false);
    connect(ButtonLabels, &QToolButton::clicked, this, [this] { ButtonLabelsClick(); });
    connect(ButtonScreening, &QToolButton::clicked, this, [this] { ButtonScreeningClick(); });
    connect(ButtonAudio, &QToolButton::clicked, this, [this] { ButtonAudioClick(); });
    connect(buttonTechno, &QToolButton::clicked, this, [this] { ButtonTechnoClick(); });

    BevelPlan = new TBevelBox(QStringLiteral("План исследования"), this);
    // The box above is 66 high and the gap is 2, so 262 - 66 - 2 = 194 makes the bottom edge line
    // up with the research box on the left.
    BevelPlan->resize(306, kResearchHeight - 66 - 2);
    MakeLineLabel(QStringLiteral("Время сна пациента"), BevelPlan, 8, 14, 170);
    EditBegSleep = makeTimeEdit(BevelPlan, "EditBegSleep", {});
    EditBegSleep->setGeometry(8, 28, 80, 21);
    auto* dash = MakeLineLabel(QStringLiteral("—"), BevelPlan, 88, 28, 16);
    dash->setAlignment(Qt::AlignCenter);
    dash->resize(16, 21);
    EditEndSleep = makeTimeEdit(BevelPlan, "EditEndSleep", {});
    EditEndSleep->setGeometry(104, 28, 80, 21);
    MakeLineLabel(QStringLiteral("Качество сна"), BevelPlan, 192, 14, 106);
    auto* sleep = makeDropList(BevelPlan, "EditSleepQual");
    sleep->OnDropDown = [this] { EditSleepQualDropDown(); };
    sleep->OnCloseUp = [this] { EditSleepQualCloseUp(); };
    EditSleepQual = sleep;
    EditSleepQual->setGeometry(192, 28, 106, 21);
    MakeLineLabel(QStringLiteral("Дополнительные интервалы анализа"), BevelPlan, 8, 54, 260);
    GridInterval = makeGrid(BevelPlan, kIntervalGridMinRows, 13, false);
    GridInterval->setObjectName(QStringLiteral("GridInterval"));
    GridInterval->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    GridInterval->setSelectionBehavior(QAbstractItemView::SelectRows);
    GridInterval->setSelectionMode(QAbstractItemView::SingleSelection);
    GridInterval->setGeometry(8, 68, 262, 80);
    GridInterval->setColumnWidth(0, 35);
    // The filter tells the dialog when the grid gains or loses focus, on which the state of the
    // delete button depends.
    GridInterval->installEventFilter(this);
    // currentCellChanged arrives after the move, so a move onto a blank row is undone by going
    // back to the previous cell. Signals are blocked for that, since the return would otherwise
    // run this handler again.
    connect(GridInterval, &QTableWidget::currentCellChanged, this,
        [this](int row, int column, int previousRow, int previousColumn) {
            if (!GridIntervalSelectCell(row)) {
                const QSignalBlocker quiet(GridInterval);
                GridInterval->setCurrentCell(previousRow, previousColumn);
            }
        });
    QToolButton* addIntvButton = makeSpeedButton(
        BevelPlan, "AddIntvButton", QStringLiteral("Добавить интервал|"), QStyle::SP_FileDialogNewFolder);
    addIntvButton->setGeometry(274, 68, 24, 24);
    DelIntvButton = makeSpeedButton(
        BevelPlan, "DelIntvButton", QStringLiteral("Удалить интервал|"), QStyle::SP_DialogDiscardButton);
    DelIntvButton->setGeometry(274, 94, 24, 24);
    DelIntvButton->setEnabled(false);
    connect(addIntvButton, &QToolButton::clicked, this, [this] { AddIntvButtonClick(); });
    connect(DelIntvButton, &QToolButton::clicked, this, [this] { DelIntvButtonClick(); });

    BevelDoctors = new TBevelBox(this);
    BevelDoctors->resize(460, kDoctorsHeight);
    MakeLineLabel(QStringLiteral("Идентификатор"), BevelDoctors, 8, 12, 104);
    EditID = makeHistoryBox(BevelDoctors, "EditID");
    EditID->setGeometry(8, 26, 104, 21);
    MakeLineLabel(QStringLiteral("Лечащий врач"), BevelDoctors, 118, 12, 108);
    EditDoctor = makeHistoryBox(BevelDoctors, "EditDoctor");
    EditDoctor->setGeometry(118, 26, 108, 21);
    MakeLineLabel(QStringLiteral("Врач-диагност"), BevelDoctors, 232, 12, 108);
    EditDiagnost = makeHistoryBox(BevelDoctors, "EditDiagnost");
    EditDiagnost->setGeometry(232, 26, 108, 21);
    MakeLineLabel(QStringLiteral("Ассистент"), BevelDoctors, 346, 12, 106);
    EditAssistant = makeHistoryBox(BevelDoctors, "EditAssistant");
    EditAssistant->setGeometry(346, 26, 106, 21);

    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->setSizeGripEnabled(false);
    QFont tahoma(QStringLiteral("Tahoma"));
    tahoma.setPixelSize(11);
    StatusBar->setFont(tahoma);
    StatusBar->setFixedHeight(19);
    StatusBar->hide();

    // Only the x positions count here. ArrangeBoxes keeps each box's x and replaces the zero y on
    // its first call from FormCreate.
    BevelResearch->move(8, 0);
    BevelParams->move(326, 0);
    BevelPlan->move(326, 0);
    BevelDoctors->move(8, 0);
    setTabOrder(EditPatient, EditSex);
}

// Fills the form from the model and the study, then folds or unfolds the patient box at once. The
// change handlers are connected after the filling, so that loading the values does not mark the
// dialog as changed.
void TPatDataWnd::FormCreate()
{
    TResearch& study = Model.Study;
    const TPatDataValues& v = Model.Values;
    setWindowTitle(Mode == 1 ? QStringLiteral("Уточните информацию о пациенте и исследовании")
                             : QStringLiteral("Информация о пациенте и исследовании"));
    StatusBar->setVisible(Mode == 1);
    restorePlacement();
    // When the section cannot be opened, Collapsed keeps its initial value and the section is not
    // closed. The value has to be read before ButtonCollapseClick(false) below, which lays out the
    // form by it.
    if (m_store.openSection(kDesktop, false)) {
        m_store.readBool(kCollapsedValue, Collapsed);
        m_store.closeSection();
    }

    EditPatient->setText(Qs(v.Name));
    // The model counts 0 none, 1 and 2, the box counts from 0. A stored 0 becomes index -1,
    // nothing selected, and readBack adds the 1 again, so an untouched field returns unchanged.
    EditSex->setCurrentIndex(v.Sex - 1);
    EditBirthday->SetDate(v.BirthDate);
    EditBirthday->PlaceUpDown();
    EditHeight->SetValue(v.Height);
    EditWeight->SetValue(v.Weight);
    EditMedCard->setText(Qs(v.MedCard));
    EditAddress->setText(Qs(v.Address));
    EditPhone->setText(Qs(v.Phone));
    EditPalate->setEditText(Qs(v.Palate));
    EditDepartment->setEditText(Qs(v.Department));
    EditInsurance->setEditText(Qs(v.Insurance));
    EditInsureNo->setText(Qs(v.InsureNo));
    EditNote->setPlainText(Qs(v.Note));

    QStringList titles;
    for (const std::string& title : PatSummaryTitles())
        titles << Qs(title);
    FillGridColumn(GridCommon, 0, titles);
    StretchGridColumn(GridCommon, 1);
    StretchGridColumn(GridInterval, 1);
    const TPatSummary summary = PatSummaryTexts(study);
    for (int row = 0; row < kPatSummaryRows; ++row)
        setCell(GridCommon, row, 1, Qs(summary[static_cast<std::size_t>(row)]));

    if (Model.HasEcg) {
        showList(EditEcgType, v.EcgType);
        showList(EditPace, v.Pace);
        showList(EditEcgQuality, v.EcgQuality);
        for (QComboBox* box : { EditEcgType, EditPace, EditEcgQuality })
            box->setEnabled(true);
    } else {
        // Without ECG the quality box still gets its list of items, but remains disabled; the lead
        // system and pacing boxes stay empty.
        showList(EditEcgQuality, v.EcgQuality);
    }

    EditStartTime->SetTime(v.StartTime);
    ButtonLabels->setEnabled(!study.Journal->Labels.empty());
    ButtonScreening->setEnabled(study.Screening != 0);
    // Looks for the voice note beside the study file. ButtonAudioClick searches again, so a note
    // that has disappeared in the meantime is simply not played.
    ButtonAudio->setEnabled(!FindStudyCompanion(study.FileName, ".wav").empty());

    EditBegSleep->SetTime(v.SleepStart);
    EditEndSleep->SetTime(v.SleepEnd);
    showList(EditSleepQual, v.SleepQuality);

    FillIntervalGrid();
    DelIntvButton->setEnabled(false);

    EditID->setEditText(Qs(v.Identifier));
    EditDoctor->setEditText(Qs(v.Doctor));
    EditDiagnost->setEditText(Qs(v.Diagnost));
    EditAssistant->setEditText(Qs(v.Assistant));

    AttachFormFieldHistories(*this);

    // With false the click does not toggle: it applies the Collapsed value read above, places all
    // boxes and sets the window size without animation.
    ButtonCollapseClick(false);
    connectEdits();
    EditPatient->setFocus();
}

void TPatDataWnd::showEvent(QShowEvent* event)
{
    // The viewports take their widths only once the form is laid out.
    StretchGridColumn(GridCommon, 1);
    StretchGridColumn(GridInterval, 1);
    TFixedDialog::showEvent(event);
}

// Sets up change tracking. textEdited and activated report user actions only, while the note's
// textChanged also fires when the program sets the text, so this must run after FormCreate has
// filled the fields.
void TPatDataWnd::connectEdits()
{
    for (QLineEdit* edit : { EditPatient, EditMedCard, EditAddress, EditPhone, EditInsureNo })
        connect(edit, &QLineEdit::textEdited, this, [this] { EditsChange(); });
    // Both signals are needed: typing arrives through the line edit, picking a remembered entry
    // from the drop-down through activated.
    for (QComboBox* box :
        { EditPalate, EditDepartment, EditInsurance, EditID, EditDoctor, EditDiagnost, EditAssistant }) {
        connect(box->lineEdit(), &QLineEdit::textEdited, this, [this] { EditsChange(); });
        connect(box, qOverload<int>(&QComboBox::activated), this, [this] { EditsChange(); });
    }
    for (TNumericEdit* edit : { EditHeight, EditWeight })
        connect(edit, &TNumericEdit::OnChange, this, [this] { EditsChange(); });
    connect(EditNote, &QPlainTextEdit::textChanged, this, [this] { EditsChange(); });
    for (TDateTimeEdit* edit : { EditStartTime, EditBegSleep, EditEndSleep })
        connect(edit, &TDateTimeEdit::OnChange, this, [this] { EditsChange(); });
    connect(EditSex, qOverload<int>(&QComboBox::activated), this, [this] { EditsChange(); });
    // The lists mirror the model's: a choice lands in the model first.
    const auto follow = [this](QComboBox* box, TChoiceList* list) {
        connect(box, qOverload<int>(&QComboBox::activated), this, [this, box, list](int index) {
            list->Selected = index;
            // The lead system is also row 0 of the summary, so the grid has to follow the choice.
            if (box == EditEcgType)
                setCell(GridCommon, 0, 1, Qs(Model.LeadSystemSummary()));
            EditsChange();
        });
    };
    TPatDataValues& v = Model.Values;
    follow(EditEcgType, &v.EcgType);
    follow(EditPace, &v.Pace);
    follow(EditEcgQuality, &v.EcgQuality);
    follow(EditSleepQual, &v.SleepQuality);
}

// Stops the timer and the player while their callbacks can still reach a whole object, then saves
// the folded state. The flag makes a second call do nothing, so an earlier explicit call and the
// destructor can both run it.
void TPatDataWnd::FormDestroy()
{
    if (m_destroyed)
        return;
    m_destroyed = true;
    TimerCollapse.stop();
    if (VoicePlayer.Playing())
        VoicePlayer.Stop();
    ReleaseInputHistory();
    m_store.storeInSection(kDesktop, [this] { return m_store.writeBool(kCollapsedValue, Collapsed); });
}

void TPatDataWnd::SetImportFile(const QString& fileName)
{
    StatusBar->showMessage(QStringLiteral("  Импорт данных из файла ") + fileName);
}

// Decided by Mode and not by the bar's visibility, because a child widget does not count as
// visible until its window is shown, and the heights are needed before that.
int TPatDataWnd::statusBarHeight() const
{
    return Mode == 1 ? StatusBar->height() : 0;
}

// 531 normally; in mode 1 the 19 pixels of the status bar make it 550.
int TPatDataWnd::ExpandedHeight() const
{
    return kPatExpandedHeight + statusBarHeight();
}

int TPatDataWnd::CollapsedHeight() const
{
    return kPatCollapsedHeight + statusBarHeight();
}

// Runs a dialog through the ExecModal hook when one is set, else through exec. Both results are
// treated alike, and 1 means accepted, as in AddIntvButtonClick.
int TPatDataWnd::execModal(QDialog& dialog)
{
    return ExecModal ? ExecModal(dialog) : dialog.exec();
}

// Rebuilds the box from the model's list, with the item codes as user data. Signals are blocked
// because clear and setCurrentIndex would report index changes the user did not make. A Selected
// of -1 leaves the box without a selection.
void TPatDataWnd::showList(QComboBox* box, const TChoiceList& list)
{
    const QSignalBlocker quiet(box);
    box->clear();
    for (const TCodedText& item : list.Items)
        box->addItem(Qs(item.Text), item.Code);
    box->setCurrentIndex(list.Selected);
}

void TPatDataWnd::EditsChange()
{
    Changed = true;
}

// ---- Lists ----------------------------------------------------------------------------------------

void TPatDataWnd::placeholderDropDown(QComboBox* box, TChoiceList& list, std::int32_t placeholder)
{
    // The model's list changes first and the box is rebuilt from it, the same order as on
    // close-up. Removing the item from the box alone would shift its indexes against the model's.
    PlaceholderDropDown(list, placeholder);
    showList(box, list);
}

void TPatDataWnd::placeholderCloseUp(
    QComboBox* box, TChoiceList& list, std::int32_t placeholder, const std::string& text)
{
    PlaceholderCloseUp(list, placeholder, text);
    showList(box, list);
}

void TPatDataWnd::EditEcgTypeDropDown()
{
    placeholderDropDown(EditEcgType, Model.Values.EcgType, kLeadSystemPlaceholder);
}

void TPatDataWnd::EditEcgTypeCloseUp()
{
    placeholderCloseUp(EditEcgType, Model.Values.EcgType, kLeadSystemPlaceholder, kLeadSystemPlaceholderText);
    // The close-up may bring the placeholder back as the selection, and that happens without an
    // activated signal, so the summary row is refreshed here as well.
    setCell(GridCommon, 0, 1, Qs(Model.LeadSystemSummary()));
}

void TPatDataWnd::EditPaceDropDown()
{
    placeholderDropDown(EditPace, Model.Values.Pace, kPacingPlaceholder);
}

void TPatDataWnd::EditPaceCloseUp()
{
    placeholderCloseUp(EditPace, Model.Values.Pace, kPacingPlaceholder, kPacingPlaceholderText);
}

void TPatDataWnd::EditSleepQualDropDown()
{
    // The undefined entry exists only while the list is open, so that the user can pick it to
    // clear the sleep quality; closing turns that pick into no selection.
    UndefinedDropDown(Model.Values.SleepQuality);
    showList(EditSleepQual, Model.Values.SleepQuality);
}

void TPatDataWnd::EditSleepQualCloseUp()
{
    UndefinedCloseUp(Model.Values.SleepQuality);
    showList(EditSleepQual, Model.Values.SleepQuality);
}

// ---- Intervals --------------------------------------------------------------------------------------

void TPatDataWnd::FillIntervalGrid()
{
    // Blocked so that changing rows and texts cannot set off the current-cell handler halfway
    // through the fill.
    const QSignalBlocker quiet(GridInterval);
    const std::vector<TInterval>& intervals = Intervals();
    // The row count grows but does not shrink: 3 intervals show in 8 rows, 10 need 10, and after
    // deleting one of them the tenth row stays as a blank.
    GridInterval->setRowCount(IntervalGridRows(GridInterval->rowCount(), intervals.size()));
    for (int row = 0; row < GridInterval->rowCount(); ++row) {
        if (row < static_cast<int>(intervals.size())) {
            const TInterval& interval = intervals[static_cast<std::size_t>(row)];
            setCell(GridInterval, row, 0, QString::number(row + 1));
            setCell(GridInterval, row, 1, Qs(IntervalText(interval)), interval.Frequency);
        } else {
            // Rows left over from a longer list are cleared, user data included. The empty text in
            // column 1 is what GridIntervalSelectCell and the delegate take as the sign of a row
            // without an interval.
            setCell(GridInterval, row, 0, QString());
            setCell(GridInterval, row, 1, QString());
        }
    }
    StretchGridColumn(GridInterval, 1);
}

// Decides whether a row may become current: one without text in column 1 is refused. For an
// accepted row it also sets the delete button, which needs both the grid's focus and an interval
// that did not come from the recorder.
bool TPatDataWnd::GridIntervalSelectCell(int row)
{
    const QTableWidgetItem* item = GridInterval->item(row, 1);
    if (item == nullptr || item->text().isEmpty())
        return false;
    DelIntvButton->setEnabled(GridInterval->hasFocus() && IntervalDeletable(Intervals(), row));
    return true;
}

// Runs when the grid gets the focus. The current row need not change then, so no cell signal would
// refresh the delete button.
void TPatDataWnd::GridIntervalEnter()
{
    const int row = GridInterval->currentRow();
    const bool recorder = row >= 0 && row < static_cast<int>(Intervals().size())
        && Intervals()[static_cast<std::size_t>(row)].Frequency != 0;
    DelIntvButton->setEnabled(!recorder);
}

void TPatDataWnd::GridIntervalExit()
{
    DelIntvButton->setEnabled(false);
}

// The dialog works directly on the model's interval list through the pointer. Any result other
// than 1 leaves the grid and the changed flag as they were.
void TPatDataWnd::AddIntvButtonClick()
{
    TAddIntrvWnd dialog(m_settings, this);
    dialog.Intervals = &Intervals();
    if (execModal(dialog) != 1)
        return;
    FillIntervalGrid();
    {
        // With signals blocked the delete button is not updated by this move; the setFocus below
        // does it through the focus event, so the row has to be selected first.
        const QSignalBlocker quiet(GridInterval);
        GridInterval->setCurrentCell(static_cast<int>(Intervals().size()) - 1, 1);
    }
    if (GridInterval->isVisible())
        GridInterval->setFocus();
    Changed = true;
}

// DeleteIntervalAt decides whether the row may go and returns the row to select next. With three
// intervals, deleting row 2 gives 1; deleting the only one gives 0; a refusal gives -1 and changes
// nothing.
void TPatDataWnd::DelIntvButtonClick()
{
    const int row = DeleteIntervalAt(Intervals(), GridInterval->currentRow());
    if (row < 0)
        return;
    FillIntervalGrid();
    {
        const QSignalBlocker quiet(GridInterval);
        GridInterval->setCurrentCell(row, 1);
    }
    // Set by hand, since the blocked signal did not do it. After the last interval is gone row 0
    // is blank, IntervalDeletable refuses it and the button goes grey.
    DelIntvButton->setEnabled(GridInterval->hasFocus() && IntervalDeletable(Intervals(), row));
    GridInterval->viewport()->update();
    Changed = true;
}

// Only observes the focus changes and passes each event on, so the grid still handles them itself.
// Because losing the focus disables the delete button, that button must not take the focus when
// clicked.
bool TPatDataWnd::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == GridInterval) {
        if (event->type() == QEvent::FocusIn)
            GridIntervalEnter();
        else if (event->type() == QEvent::FocusOut)
            GridIntervalExit();
    }
    return TFixedDialog::eventFilter(watched, event);
}

// ---- Ok -------------------------------------------------------------------------------------------

void TPatDataWnd::readBack()
{
    TPatDataValues& v = Model.Values;
    v.Name = ss(EditPatient->text());
    v.Sex = EditSex->currentIndex() + 1;
    v.BirthDate = EditBirthday->Date();
    v.Height = EditHeight->GetValue();
    v.Weight = EditWeight->GetValue();
    v.MedCard = ss(EditMedCard->text());
    v.Address = ss(EditAddress->text());
    v.Phone = ss(EditPhone->text());
    v.Palate = ss(EditPalate->currentText());
    v.Department = ss(EditDepartment->currentText());
    v.Insurance = ss(EditInsurance->currentText());
    v.InsureNo = ss(EditInsureNo->text());
    v.Note = ss(EditNote->toPlainText());
    v.StartTime = EditStartTime->GetTime();
    v.SleepStart = GetTimeEditValue(EditBegSleep);
    v.SleepEnd = GetTimeEditValue(EditEndSleep);
    v.Identifier = ss(EditID->currentText());
    v.Doctor = ss(EditDoctor->currentText());
    v.Diagnost = ss(EditDiagnost->currentText());
    v.Assistant = ss(EditAssistant->currentText());
}

// Up to Store only the model's copy changes, so an invalid name followed by Cancel leaves these
// fields of the study as they were. On a name error the dialog stays open with the focus in the
// name field.
void TPatDataWnd::ButtonOkClick()
{
    readBack();
    if (const std::string error = PatNameError(Model.Values.Name); !error.empty()) {
        ShowMessageWnd(Qs(error), QStringLiteral("Ошибка"), 1);
        EditPatient->setFocus();
        return;
    }
    // Must come before Store: the warning compares the new pacing type and quality with those
    // still in the study, and after storing there would be no difference. It only informs and does
    // not stop the Ok.
    if (const std::string warning = ReanalysisWarning(Model.Study, Model.Values); !warning.empty())
        ShowMessageWnd(Qs(warning), QStringLiteral("Предупреждение"), 0);
    // True means the birth date differs from the stored one, which counts as a change even when no
    // edit handler reported it.
    if (Model.Store())
        Changed = true;
    done(1);
}

// ---- Voice note -----------------------------------------------------------------------------------

void TPatDataWnd::setAudioState(bool playing)
{
    ShowVoiceButton(ButtonAudio, playing, kPlayHint);
}

// The lambda starts playback and returns whether it succeeded; a missing note gives false without
// asking the player.
void TPatDataWnd::ButtonAudioClick()
{
    ToggleVoiceNote(VoicePlayer, ButtonAudio, kPlayHint, [this] {
        const std::string note = FindStudyCompanion(Model.Study.FileName, ".wav");
        return !note.empty() && VoicePlayer.Play(note);
    });
}

// The player's end callback: stops the player and puts the button back to its play state.
void TPatDataWnd::VoiceNoteDone()
{
    VoicePlayer.Stop();
    setAudioState(false);
}

// ---- Collapse ---------------------------------------------------------------------------------------

void TPatDataWnd::setCollapseGlyph()
{
    ButtonCollapse->setIcon(QIcon(QPixmap::fromImage(Collapsed ? CollapseOpenIcon() : CollapseCloseIcon())));
    ButtonCollapse->setToolTip(ShortHint(Collapsed ? QStringLiteral("Раскрыть|") : QStringLiteral("Свернуть|")));
}

// With true it flips the state and starts the animation; with false it applies the present state
// in one step. A click during the animation only reverses the direction, and the next tick goes on
// from the height reached so far.
void TPatDataWnd::ButtonCollapseClick(bool animated)
{
    if (animated)
        Collapsed = !Collapsed;
    setCollapseGlyph();
    if (!animated) {
        ArrangeBoxes(Collapsed ? CollapsedHeight() : ExpandedHeight());
        ShowFittingControls();
        return;
    }
    // Tells Qt not to erase the background before each repaint while the box changes size, which
    // reduces flicker; the last tick turns it off again.
    PanelPatient->setAttribute(Qt::WA_OpaquePaintEvent, true);
    // When unfolding, the controls that fit the final box height are shown at once and come into
    // view as it grows. The height is 531 - 262 - 60 - 21 = 188, the same in mode 1 because the
    // status bar is added and subtracted. When folding they stay visible until the last tick.
    if (!Collapsed) {
        const int expandedPanel = ExpandedHeight() - kResearchHeight - kDoctorsHeight - 21 - statusBarHeight();
        for (QWidget* control : BevelPatient->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            control->setVisible(control->geometry().y() + control->height() < expandedPanel);
    }
    m_direction = Collapsed ? -1 : 1;
    TimerCollapse.start();
}

void TPatDataWnd::TimerCollapseTimer()
{
    bool done = false;
    // The window's own height is the progress of the animation, so ArrangeBoxes must set it before
    // the next tick. Folding covers 531 - 414 = 117 pixels, about eight ticks at 16 pixels each.
    const int next = CollapseTick(height(), m_direction, statusBarHeight(), done);
    if (done)
        TimerCollapse.stop();
    ArrangeBoxes(next);
    // Only at the end are the controls checked against the box height, so that none disappears
    // while the box is still closing over it.
    if (done) {
        PanelPatient->setAttribute(Qt::WA_OpaquePaintEvent, false);
        ShowFittingControls();
        PanelPatient->update();
    }
}

// Derives the whole layout from the window height. The fixed 21 is the sum of the gaps: 8 above
// the patient box, 2 below it, 8 above the doctors box and 3 at the bottom. At 531 the patient box
// is 188 high, the research box starts at 198 and ends at 460, and the doctors box runs from 468
// to 528. At 414 the patient box shrinks to 71.
void TPatDataWnd::ArrangeBoxes(int height)
{
    const int panelHeight = height - kResearchHeight - kDoctorsHeight - 21 - statusBarHeight();
    PanelPatient->setGeometry(8, 8, kPatDataWndWidth - 16, panelHeight);
    BevelPatient->setGeometry(0, 0, kPatDataWndWidth - 16, panelHeight);
    const int researchTop = PanelPatient->y() + panelHeight + 2;
    BevelResearch->move(BevelResearch->x(), researchTop);
    BevelParams->move(BevelParams->x(), researchTop);
    BevelPlan->move(BevelPlan->x(), researchTop + BevelParams->height() + 2);
    BevelDoctors->move(BevelDoctors->x(), researchTop + BevelResearch->height() + 8);
    const int buttonsTop = BevelDoctors->y() + 13;
    ButtonOk->setGeometry(480, buttonsTop, 75, 25);
    ButtonCancel->setGeometry(561, buttonsTop, 75, 25);
    // Sets minimum and maximum size together, so the user cannot resize the window, and gives the
    // next tick its starting height.
    setFixedSize(kPatDataWndWidth, height);
    if (Mode == 1)
        StatusBar->setGeometry(0, height - StatusBar->height(), kPatDataWndWidth, StatusBar->height());
}

// Shows the controls whose bottom edge lies inside the box and hides the rest, which also keeps
// hidden fields out of the Tab order. Folded to 71, the name row ending at 51 stays, while the
// edits starting at 72 go.
void TPatDataWnd::ShowFittingControls()
{
    const int boxHeight = BevelPatient->height();
    for (QWidget* control : BevelPatient->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        control->setVisible(control->geometry().y() + control->height() < boxHeight);
}

// ---- Other windows --------------------------------------------------------------------------------

void TPatDataWnd::ButtonLabelsClick()
{
    TLabelsWnd wnd(Model.Study, m_settings, nullptr, this);
    wnd.GotoAllowed = false;
    execModal(wnd);
    // Both flags are required: label edits that were not stored do not mark this dialog as
    // changed.
    if (wnd.Changed && wnd.Stored)
        Changed = true;
}

void TPatDataWnd::ButtonScreeningClick()
{
    // Passes execModal along, so the window opened there also goes through the ExecModal hook when
    // it is set.
    ShowStudyScreening(Model.Study, this, [this](QDialog& dialog) { return execModal(dialog); });
}

void TPatDataWnd::ButtonTechnoClick()
{
    TTechnoWnd wnd(m_settings, &Model.Study, this);
    execModal(wnd);
}
