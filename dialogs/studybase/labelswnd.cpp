/*
 * Shows the patient's diary marks in a grid painted straight from the model's rows and lets the
 * user edit their notes. FormShow builds the rows and columns at the first showing; until then the
 * texts of CellText are empty. Grid row n stands for Model.Rows[n - 1], as row 0 is the heading,
 * so row numbers pass isMarkRow before they index the rows. One floating line editor serves the
 * note column: selecting a note cell opens it, and FloatEditExit copies its text into the row. The
 * study itself changes only in StoreMarks, which closes the editor before it calls Model.Store.
 */
#include "dialogs/studybase/labelswnd.h"

#include <algorithm>

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QTableWidget>
#include <QToolButton>
#include <QToolTip>

#include "widgets/controls/bevelbox.h"
#include "dialogs/common/drawngrid.h"
#include "dialogs/common/floateditkeys.h"
#include "foundation/appsettings.h"
#include "widgets/kit/controlutils.h"
#include "gui/paint/drawutils.h"
#include "dialogs/common/voicebutton.h"
#include "gui/hinttext.h"
#include "core/format.h"
#include "gui/qtext.h"
#include "study/research/research.h"
#include "study/signal/timebase.h"

namespace {

constexpr int kLabelsWndWidth = 662;
constexpr int kLabelsWndHeight = 346;
constexpr int kLabelsColumnWidth = 120;
constexpr int kNumberWidth = 26;
constexpr int kTimeWidth = 120;
constexpr int kValueWidth = 90;
const QString kPlayHint = QStringLiteral("Прослушать звуковую метку|");

using gui::Qs;

// The note column takes the width the other columns leave, whenever the grid lays itself out
// (with or without its scroll bar).
class TLabelsGrid : public QTableWidget
{
public:
    using QTableWidget::QTableWidget;
    // -1 until SetupColumns knows the study's columns.
    int NoteColumn = -1;

protected:
    void updateGeometries() override
    {
        // The base goes first, so that the note column is fitted to the scroll bars and margins
        // this layout ends with.
        QTableWidget::updateGeometries();
        StretchGridColumn(this, NoteColumn);
    }
};

} // namespace

TLabelsWnd::TLabelsWnd(TResearch& study, QWidget* owner)
    : TLabelsWnd(study, AppSettings(), nullptr, owner)
{
}

TLabelsWnd::TLabelsWnd(TResearch& study, TAppSettings& settings, std::unique_ptr<AudioOutput> audio, QWidget* owner)
    : TFixedDialog(settings, QStringLiteral("LabelsWnd"), QStringLiteral("Метки пациента"),
        QSize(kLabelsWndWidth, kLabelsWndHeight), owner)
    , VoicePlayer(std::move(audio))
    , Model(study)
{
    VoicePlayer.OnEnd = [this] { VoiceMarkDone(); };

    auto* beveBox = new TBevelBox(this);
    GridLabels = new TLabelsGrid(InitialRowCount, 0, this);
    GridLabels->setObjectName(QStringLiteral("GridLabels"));
    // The grid's items hold no text: each cell is fetched through CellText while it is painted. A
    // changed note therefore needs a repaint of the viewport, not an update of an item.
    SetUpDrawnGrid(GridLabels, RowHeight, [this](QPainter& painter, const QRect& section, int row, int column) {
        drawCell(painter, section, row, column);
    });
    // A section includes its grid line, so the line's width is added to keep the cell itself at
    // the wanted width.
    GridLabels->horizontalHeader()->setDefaultSectionSize(kLabelsColumnWidth + kDrawnGridLine);
    // Without tracking, Qt reports mouse moves only while a button is held, and the hint could not
    // follow the pointer.
    GridLabels->setMouseTracking(true);
    GridLabels->installEventFilter(this);
    GridLabels->viewport()->installEventFilter(this);
    connect(GridLabels, &QTableWidget::currentCellChanged, this,
        [this](int row, int column, int previousRow, int) { GridLabelsSelectCell(row, column, previousRow); });
    // A double click goes through the button, whose enabled state already says that a mark row is
    // current and that GotoAllowed is set.
    connect(GridLabels, &QTableWidget::cellDoubleClicked, this, [this] {
        if (ButtonGoto->isEnabled())
            ButtonGoto->click();
    });
    connect(GridLabels->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { GridLabelsTopLeftChanged(); });

    // The editor is a child of the viewport, so the rectangles visualRect gives can be used for it
    // as they are and the viewport clips it.
    FloatEdit = new QLineEdit(GridLabels->viewport());
    FloatEdit->setObjectName(QStringLiteral("FloatEdit"));
    FloatEdit->hide();
    FloatEdit->installEventFilter(this);

    auto* labelTitle = new QLabel(QStringLiteral("Всего меток пациента:"), this);
    LabelCount = new QLabel(QStringLiteral("0"), this);
    ButtonAudio = new QToolButton(this);
    ButtonAudio->setObjectName(QStringLiteral("ButtonAudio"));
    ButtonAudio->setFocusPolicy(Qt::NoFocus); // a speed button leaves the focus where it is
    ButtonAudio->setAutoRaise(true);
    ButtonAudio->setEnabled(false);
    setAudioState(false);
    connect(ButtonAudio, &QToolButton::clicked, this, [this] { ButtonAudioClick(); });

    ButtonGoto = new QPushButton(QStringLiteral("Перейти"), this);
    ButtonGoto->setObjectName(QStringLiteral("ButtonGoto"));
    ButtonGoto->setDefault(true);
    ButtonOk = new QPushButton(QStringLiteral("Ok"), this);
    ButtonOk->setObjectName(QStringLiteral("ButtonOk"));
    ButtonCancel = new QPushButton(QStringLiteral("Отмена"), this);
    ButtonCancel->setObjectName(QStringLiteral("ButtonCancel"));
    connect(ButtonGoto, &QPushButton::clicked, this, [this] { ButtonGotoClick(); });
    connect(ButtonOk, &QPushButton::clicked, this, [this] { ButtonOkClick(); });
    // Closes without StoreMarks: notes edited so far have reached Model.Rows at most, and the
    // study stays as it was.
    connect(ButtonCancel, &QPushButton::clicked, this, [this] { done(2); });

    beveBox->setGeometry(8, 8, 646, 294);
    // Exactly InitialRowCount rows with their lines, plus the frame above and below, so no row is
    // cut off at the bottom.
    GridLabels->setGeometry(16, 16, 630, InitialRowCount * (RowHeight + kDrawnGridLine) + 2 * GridLabels->frameWidth());
    labelTitle->setGeometry(16, 316, 130, 16);
    LabelCount->setGeometry(148, 316, 40, 16);
    ButtonAudio->setGeometry(200, 311, 25, 25);
    ButtonGoto->setGeometry(411, 311, 75, 25);
    ButtonOk->setGeometry(492, 311, 75, 25);
    ButtonCancel->setGeometry(573, 311, 75, 25);
    restorePlacement();
}

TLabelsWnd::~TLabelsWnd()
{
    // A mark may still be playing when the window goes. It is stopped here, while the container
    // and the button that OnEnd leads to still exist.
    if (VoicePlayer.Playing())
        VoicePlayer.Stop();
}

void TLabelsWnd::showEvent(QShowEvent* event)
{
    // FormShow runs at the first showing only, so the base's showing (which runs it at every one)
    // is passed over.
    if (!m_shown)
        FormShow();
    QDialog::showEvent(event);
}

void TLabelsWnd::SetupColumns()
{
    m_columns = LabelsColumns(Model.TimeBase().Kind);
    FirstColumn = m_columns.FirstColumn;
    SecondColumn = m_columns.SecondColumn;
    const int count = static_cast<int>(m_columns.Titles.size());
    GridLabels->setColumnCount(count);
    // The cast holds because the constructor creates GridLabels as a TLabelsGrid.
    static_cast<TLabelsGrid*>(GridLabels)->NoteColumn = m_columns.NoteColumn;
    // The note column is the last one, so this loop sets every width but the one that is
    // stretched.
    for (int column = 0; column < m_columns.NoteColumn; ++column) {
        const int width = column == 0 ? kNumberWidth : column == 1 ? kTimeWidth : kValueWidth;
        GridLabels->setColumnWidth(column, width + kDrawnGridLine);
    }
    // The heading row is no cell the user can go to.
    for (int column = 0; column < count; ++column) {
        auto* heading = new QTableWidgetItem();
        heading->setFlags(Qt::NoItemFlags);
        GridLabels->setItem(0, column, heading);
    }
}

void TLabelsWnd::FormShow()
{
    m_shown = true;
    setFixedSize(kLabelsWndWidth, kLabelsWndHeight);
    // The result is not needed: on failure the volume is closed, and Build then makes rows without
    // voice marks.
    Model.OpenVoiceVolume(VoiceVolume);
    Model.Build(&VoiceVolume);
    MarkCount = static_cast<std::int32_t>(Model.Rows.size());
    SetupColumns();
    // The grid is never shorter than its visible height: 3 marks give 16 rows, 12 of them empty,
    // while 20 marks give 21 rows and turn the scroll bar on.
    GridLabels->setRowCount(std::max(InitialRowCount, MarkCount + 1));
    LabelCount->setText(QString::number(MarkCount));
    GridLabels->setVerticalScrollBarPolicy(
        GridLabels->rowCount() > InitialRowCount ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    // Comes after the scroll bar policy and the other widths, since both decide how much is left
    // for the note.
    StretchGridColumn(GridLabels, m_columns.NoteColumn);
    const int nearest = Model.NearestRow(Position);
    // The heading shifts the marks down by one. Without marks the empty row 1 becomes current, and
    // isMarkRow keeps both buttons disabled for it.
    const int current = nearest >= 0 ? nearest + 1 : 1;
    {
        // The signal is held back and the handler called by hand below, so it runs exactly once,
        // even if this cell was current already. Column 1 is the time, so the window does not open
        // with the note editor active.
        const QSignalBlocker quiet(GridLabels);
        GridLabels->setCurrentCell(current, 1);
    }
    GridLabels->scrollTo(GridLabels->model()->index(current, 1));
    GridLabelsSelectCell(current, 1, current);
}

QString TLabelsWnd::CellText(int row, int column) const
{
    if (column < 0 || column >= static_cast<int>(m_columns.Titles.size()))
        return {};
    if (row == 0)
        return Qs(m_columns.Titles[static_cast<std::size_t>(column)]);
    if (!isMarkRow(row))
        return {};
    const TMarkRow& mark = Model.Rows[static_cast<std::size_t>(row - 1)];
    if (column == 0)
        return QString::number(row);
    if (column == 1)
        return Qs(core::FormatDateTime("ddddd tt", SampleToDateTime(Model.TimeBase(), mark.Position)));
    // A column the study lacks is -1, which cannot equal a column that passed the range check, so
    // its test never matches. What matches no test is the note.
    if (column == FirstColumn)
        return Qs(mark.FirstValue);
    if (column == SecondColumn)
        return Qs(mark.SecondValue);
    if (column == m_columns.VoiceColumn)
        return Qs(mark.VoiceText);
    return Qs(mark.Note);
}

void TLabelsWnd::drawCell(QPainter& painter, const QRect& section, int row, int column) const
{
    const QPalette& colors = GridLabels->palette();
    painter.save();
    const QString text = CellText(row, column);
    if (row == 0) {
        DrawGridHeading(painter, section, text, colors);
        painter.restore();
        return;
    }
    const int currentRow = GridLabels->currentRow();
    // While the note editor has the focus the grid has not, so no cell is drawn as selected; the
    // current row is still passed on for its band.
    const bool selected = GridLabels->hasFocus() && row == currentRow && column == GridLabels->currentColumn();
    const QRect cell = DrawGridCellBody(painter, section, selected, row == currentRow, colors);
    // Grey marks a missing figure or an error code: "E007" in the second column is grey, "120 /
    // 80" is not. A selected cell keeps its own text colour.
    const bool grey = text == QString::fromUtf8(NoValueText.data(), static_cast<int>(NoValueText.size()))
        || (column == SecondColumn && text.contains(QLatin1Char('E')));
    if (grey && !selected)
        painter.setPen(colors.color(QPalette::Disabled, QPalette::Text));
    const bool left = column == m_columns.NoteColumn && isMarkRow(row);
    DrawTextInRect(painter, cell, text, left ? kAlignLeft : kAlignCenter);
    painter.restore();
}

void TLabelsWnd::GridLabelsSelectCell(int row, int column, int previousRow)
{
    // Must come first: the editor still belongs to the old row, and m_editRow is overwritten
    // below.
    FloatEditExit();
    if (row != previousRow)
        GridLabels->viewport()->update(); // the pale blue band follows the current row
    if (isMarkRow(row) && column == m_columns.NoteColumn) {
        m_editRow = row;
        placeEditor();
        FloatEdit->setText(CellText(row, column));
        FloatEdit->setCursorPosition(0);
        FloatEdit->show();
        FloatEdit->setFocus();
        // Enter in a dialog presses the default button, so "Перейти" gives up that role while a
        // note is edited; FloatEditExit returns it.
        ButtonGoto->setDefault(false);
    }
    ButtonAudio->setEnabled(isMarkRow(row) && Model.Rows[static_cast<std::size_t>(row - 1)].HasVoice);
    ButtonGoto->setEnabled(isMarkRow(row) && GotoAllowed);
}

void TLabelsWnd::placeEditor()
{
    const QModelIndex index = GridLabels->model()->index(m_editRow, m_columns.NoteColumn);
    // One pixel larger than the cell on each side, so the editor's frame lies around the cell's
    // area.
    FloatEdit->setGeometry(DrawnGridCell(GridLabels->visualRect(index)).adjusted(-1, -1, 1, 1));
}

void TLabelsWnd::FloatEditExit()
{
    // Row 0 means no open editor. Cell changes, loss of focus and StoreMarks can thus all call
    // this, in whatever order they come.
    if (m_editRow == 0)
        return;
    if (isMarkRow(m_editRow))
        Model.Rows[static_cast<std::size_t>(m_editRow - 1)].Note = FloatEdit->text().toStdString();
    // Cleared before hide(): hiding a focused editor sends FocusOut, which calls this method again
    // through eventFilter, and the nested call must return at once.
    m_editRow = 0;
    FloatEdit->hide();
    ButtonGoto->setDefault(true);
    GridLabels->viewport()->update();
}

void TLabelsWnd::GridLabelsTopLeftChanged()
{
    if (!FloatEdit->isVisible() || !isMarkRow(m_editRow))
        return;
    // Scrolling has moved the row, so the editor's place is worked out again from the cell.
    placeEditor();
    FloatEdit->setText(CellText(m_editRow, m_columns.NoteColumn));
    FloatEdit->selectAll();
    GridLabels->viewport()->update();
}

bool TLabelsWnd::FloatEditKeyDown(QKeyEvent* event)
{
    // The leading :: picks the shared function, which this member's name would otherwise hide. Its
    // answer is returned by eventFilter, where true keeps the key from the line edit.
    return ::FloatEditKeyDown(*event, *FloatEdit, *GridLabels, GridLabels->currentRow(), GridLabels->rowCount() - 1,
        [this] { FloatEditExit(); });
}

void TLabelsWnd::GridLabelsMouseMove(const QPoint& at)
{
    const QModelIndex index = GridLabels->indexAt(at);
    QString hint;
    if (index.isValid() && isMarkRow(index.row()) && index.column() > 0)
        hint = ShortHint(Qs(MarkCodeText(CellText(index.row(), index.column()).toStdString())));
    // The row is compared as well as the text: two rows with the same error code have equal hints,
    // yet moving between them must hide the old one. Off the cells the index is invalid, its row
    // is -1 and the hint is empty.
    if (hint == GridLabels->viewport()->toolTip() && index.row() == HintRow)
        return;
    HintRow = index.row();
    QToolTip::hideText();
    GridLabels->viewport()->setToolTip(hint);
}

void TLabelsWnd::StoreMarks()
{
    // Text still in the editor has to reach its row before Store reads the notes.
    FloatEditExit();
    const int row = GridLabels->currentRow();
    if (isMarkRow(row))
        Position = Model.Rows[static_cast<std::size_t>(row - 1)].Position;
    // Changed is raised but not reset here, because a second Store after the same Build answers
    // false.
    if (Model.Store())
        Changed = true;
    Stored = true;
}

void TLabelsWnd::ButtonGotoClick()
{
    StoreMarks();
    done(1);
}

void TLabelsWnd::ButtonOkClick()
{
    StoreMarks();
    done(2); // closed: the caller goes to the mark only after "Перейти"
}

void TLabelsWnd::setAudioState(bool playing)
{
    ShowVoiceButton(ButtonAudio, playing, kPlayHint);
}

void TLabelsWnd::ButtonAudioClick()
{
    // The lambda takes the row current at the moment it runs and answers false when that row has
    // no voice mark. HasVoice is tested before VoiceKey, which has a meaning only with it.
    ToggleVoiceNote(VoicePlayer, ButtonAudio, kPlayHint, [this] {
        const int row = GridLabels->currentRow();
        return isMarkRow(row) && Model.Rows[static_cast<std::size_t>(row - 1)].HasVoice
            && PlayVoiceNote(VoicePlayer, VoiceVolume, Model.Rows[static_cast<std::size_t>(row - 1)].VoiceKey);
    });
}

// Reached through VoicePlayer.OnEnd, without a click, so the button has to be put back to its play
// state here.
void TLabelsWnd::VoiceMarkDone()
{
    VoicePlayer.Stop();
    setAudioState(false);
}

// Only the editor's key presses can be swallowed here. Its FocusOut and the viewport's mouse moves
// are acted on and then passed to the base, as are all events of the grid itself.
bool TLabelsWnd::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == FloatEdit) {
        if (event->type() == QEvent::KeyPress)
            return FloatEditKeyDown(static_cast<QKeyEvent*>(event));
        if (event->type() == QEvent::FocusOut)
            FloatEditExit();
    }
    if (watched == GridLabels->viewport() && event->type() == QEvent::MouseMove)
        GridLabelsMouseMove(static_cast<QMouseEvent*>(event)->position().toPoint());
    return TFixedDialog::eventFilter(watched, event);
}
