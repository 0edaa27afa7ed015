#include "pages/ecg/ecgframe.h"

#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QFontMetrics>
#include <QIcon>
#include <QImage>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include "foundation/appsettings.h"
#include "foundation/colortable.h"
#include "foundation/profile.h"
#include "gui/paint/colormath.h"
#include "pages/ecg/ecgmenus.h"
#include "render/small/smallview.h"
#include "render/strip/ecgview.h"
#include "study/recognize/beats/selector.h"
#include "study/recognize/recognize.h"
#include "study/reportitems/reportitems.h"
#include "study/research/research.h"
#include "widgets/controls/collapsepanel.h"
#include "widgets/controls/paintbox.h"
#include "widgets/kit/controlutils.h"

// The correction and report panels of the ECG page and the commands of the similar-complex search.
namespace {

constexpr int kUpDownMiddle = 50;

QToolButton* panelButton(QWidget* parent, const QString& text, const QString& hint, int x, int y)
{
    auto* button = new QToolButton(parent);
    button->setText(text);
    button->setToolTip(hint.left(hint.indexOf(QLatin1Char('|'))));
    button->setStatusTip(hint.mid(hint.indexOf(QLatin1Char('|')) + 1));
    button->setGeometry(x, y, 23, 23);
    button->setAutoRaise(true);
    return button;
}

// A printer drawn in the button's own text colour: the desktop's icon theme is not always there,
// and a letter in its place reads as a class button.
QIcon printerIcon(const QColor& ink)
{
    QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setPen(ink);
    painter.setBrush(Qt::white);
    painter.drawRect(4, 1, 7, 5); // the sheet going in
    painter.setBrush(ink.lighter(250));
    painter.drawRect(1, 5, 13, 6); // the body
    painter.setBrush(Qt::white);
    painter.drawRect(4, 9, 7, 5); // the printed sheet
    painter.drawLine(6, 11, 9, 11);
    painter.end();
    return QIcon(QPixmap::fromImage(image));
}

QAction* menuItem(QMenu* menu, const QString& caption, const QString& hint)
{
    QAction* item = menu->addAction(caption);
    item->setStatusTip(hint);
    return item;
}

} // namespace

void TEcgFrame::buildPanels()
{
    m_sims = std::make_unique<TEcgSimsModel>(
        m_study, m_settings, m_context.Progress, m_context.Dialogs, CurrentIndex);
    m_sims->Recog = m_context.Libraries;
    m_sims->ComplexesChanged = m_edit->ComplexesChanged;
    m_sims->ShowComplexClass = m_edit->ShowComplexClass;
    m_sims->MoveTo = [this](std::int32_t sample) { SetPosition(sample); };
    m_sims->Repaint = [this] { Repaint(); };
    m_sims->AfterWindow = [this] { SendMouseMoveHere(EcgPaint); };

    m_correctModel = std::make_unique<TEcgCorrectModel>(m_study, m_context.Dialogs, CurrentIndex);
    m_correctModel->ComplexesChanged = m_edit->ComplexesChanged;
    m_correctModel->Repaint = [this] { Repaint(); };
    m_correctModel->MoveTo = [this](std::int32_t sample) { SetPosition(sample); };
    m_correctModel->RunBusy = m_edit->RunBusy;

    m_fragments = std::make_unique<TEcgFragmentsModel>(m_study, m_context.Dialogs);
    m_fragments->LowerAmplitude = [this](int value) { return LowerAmplitude(value); };
    m_fragments->LowerSpeed = [this](int value) { return LowerSpeed(value); };
    m_fragments->Modified = [this] {
        if (Closures.OnModified)
            Closures.OnModified(this);
    };

    // Correction panel.
    static const char* const hints[] = { "Нормальные|", "Желудочковые|", "Стимулированные|", "Артефакты|",
        "Неопределенные|" };
    for (std::size_t item = 0; item < CmplButtons.size(); ++item) {
        QToolButton* button = panelButton(CorrectPanel, QString(QLatin1Char(kEcgClassLetters[item])),
            QString::fromUtf8(hints[item]), 8 + static_cast<int>(item) * 23, 24);
        button->setObjectName(QStringLiteral("CmplButton") + QLatin1Char(kEcgClassLetters[item]));
        button->setCheckable(true);
        QFont bold = button->font();
        bold.setBold(true);
        button->setFont(bold);
        connect(button, &QToolButton::clicked, this, [this, item] { CmplButtonsClick(static_cast<int>(item)); });
        CmplButtons[item] = button;
    }
    CmplButtons[0]->setChecked(true);
    NoCmplButton = panelButton(CorrectPanel, QStringLiteral("✕"), QStringLiteral("Удалить комплексы|"), 8 + 5 * 23 + 4, 24);
    NoCmplButton->setObjectName(QStringLiteral("NoCmplButton"));
    connect(NoCmplButton, &QToolButton::clicked, this, [this] { NoCmplButtonClick(); });
    CorrectView->setGeometry(8, 50, 180, 92);
    auto* viewLayout = new QVBoxLayout(CorrectView);
    viewLayout->setContentsMargins(0, 0, 0, 0);
    auto* paint = new TPaintBox(QStringLiteral("CorrectPaint"), CorrectView);
    paint->setMouseTracking(true);
    paint->Paint = [this](QPainter& painter) { paintCorrect(painter); };
    paint->Down = [this](Qt::MouseButton button, int x, int y) { CorrectPaintMouseDown(button, x, y); };
    paint->Moved = [this](Qt::MouseButtons, int x, int) { CorrectPaintMouseMove(x); };
    paint->Up = [this](Qt::MouseButton button, int, int) { CorrectPaintMouseUp(button); };
    paint->DoubleClicked = [this] { CorrectPaintDblClick(); };
    paint->Resized = [this] {
        if (m_correct)
            m_correct->SetSize(std::max(CorrectView->width() - 8, 0), std::max(CorrectView->height() - 8, 0));
        UpdateCorrectPanel();
    };
    CorrectPaint = paint;
    viewLayout->addWidget(CorrectPaint);
    CorrectUpDn = new QScrollBar(Qt::Horizontal, CorrectPanel);
    CorrectUpDn->setObjectName(QStringLiteral("CorrectUpDn"));
    CorrectUpDn->setGeometry(8, 145, 30, 15);
    CorrectUpDn->setRange(0, 2 * kUpDownMiddle);
    CorrectUpDn->setValue(kUpDownMiddle);
    CorrectUpDn->setFocusPolicy(Qt::NoFocus);
    connect(CorrectUpDn, &QScrollBar::valueChanged, this, [this](int value) {
        {
            // The control never reaches its ends: it snaps back at once.
            const QSignalBlocker detached(CorrectUpDn);
            CorrectUpDn->setValue(kUpDownMiddle);
        }
        CorrectUpDnChangingEx(value > kUpDownMiddle ? 1 : value < kUpDownMiddle ? -1 : 0);
    });
    CorrectMenu = new QMenu(this);
    CorrectMenuShowAll = menuItem(
        CorrectMenu, QStringLiteral("Показать все выделенные..."), QStringLiteral("Показать все выделенные комплексы"));
    CorrectMenu->setDefaultAction(CorrectMenuShowAll);
    CorrectMenu->addSeparator();
    CorrectMenuSims = menuItem(CorrectMenu, QStringLiteral("Выделить другие похожие"),
        QStringLiteral("Выделить все комплексы QRS, похожие на текущий комплекс"));
    CorrectMenuClearSel = menuItem(
        CorrectMenu, QStringLiteral("Снять выделение"), QStringLiteral("Снять выделение с текущего комплекса"));
    CorrectMenuClearAll = menuItem(CorrectMenu, QStringLiteral("Снять выделение со всех"),
        QStringLiteral("Снять выделение со всех выделенных комплексов"));
    connect(CorrectMenuShowAll, &QAction::triggered, this, [this] { CorrectPaintDblClick(); });
    connect(CorrectMenuSims, &QAction::triggered, this, [this] { CorrectMenuSimsClick(); });
    connect(CorrectMenuClearSel, &QAction::triggered, this, [this] { CorrectMenuClearSelClick(); });
    connect(CorrectMenuClearAll, &QAction::triggered, this, [this] { m_edit->ClearSelection(); });
    CorrectPaint->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(CorrectPaint, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        CorrectMenuPopup();
        CorrectMenu->popup(CorrectPaint->mapToGlobal(at));
    });

    // Report panel.
    ReportList = new QListWidget(ReportPanel);
    ReportList->setObjectName(QStringLiteral("ReportList"));
    ReportList->setGeometry(8, 24, 180, 48);
    ReportList->setFocusPolicy(Qt::NoFocus);
    ReportList->setTextElideMode(Qt::ElideRight);
    ReportList->setMouseTracking(true);
    connect(ReportList, &QListWidget::itemClicked, this, [this] { ReportListClick(); });
    connect(ReportList, &QListWidget::currentRowChanged, this, [this](int row) {
        m_fragments->Selected = row;
        DelFrgButton->setEnabled(row >= 0);
    });
    connect(ReportList, &QListWidget::itemEntered, this, [this](QListWidgetItem* item) {
        // The whole text as the hint only where the list cuts it short.
        const bool cut = ReportList->fontMetrics().horizontalAdvance(item->text()) > ReportList->viewport()->width();
        ReportList->setToolTip(cut ? item->text() : QString());
    });
    PrintButton = panelButton(ReportPanel, QString(), QStringLiteral("Печать фрагмента|"), 8, 76);
    PrintButton->setIcon(printerIcon(PrintButton->palette().color(QPalette::ButtonText)));
    AddFrgButton
        = panelButton(ReportPanel, QStringLiteral("+"), QStringLiteral("Добавить фрагмент в отчет|"), 33, 76);
    DelFrgButton
        = panelButton(ReportPanel, QStringLiteral("−"), QStringLiteral("Удалить фрагмент из отчета|"), 58, 76);
    DelFrgButton->setEnabled(false);
    connect(PrintButton, &QToolButton::clicked, this, [this] { PrintButtonClick(); });
    connect(AddFrgButton, &QToolButton::clicked, this, [this] { AddFrgButtonClick(); });
    connect(DelFrgButton, &QToolButton::clicked, this, [this] { DelFrgButtonClick(); });
    ReportMenu = new QMenu(this);
    ReportMenuSetup = menuItem(
        ReportMenu, QStringLiteral("Изменить..."), QStringLiteral("Изменить параметры выделенного элемента отчета"));
    ReportMenu->addSeparator();
    ReportMenuDelete
        = menuItem(ReportMenu, QStringLiteral("Удалить"), QStringLiteral("Удалить выделенный элемент из отчета"));
    ReportMenuDelAll
        = menuItem(ReportMenu, QStringLiteral("Удалить все"), QStringLiteral("Удалить все элементы из отчета"));
    connect(ReportMenuSetup, &QAction::triggered, this, [this] { ReportMenuSetupClick(); });
    connect(ReportMenuDelete, &QAction::triggered, this, [this] { DelFrgButtonClick(); });
    connect(ReportMenuDelAll, &QAction::triggered, this, [this] { ReportMenuDelAllClick(); });
    ReportList->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ReportList, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        ReportMenuPopup();
        ReportMenu->popup(ReportList->mapToGlobal(at));
    });

    // The panels' captions are bold, their controls not.
    const QFont plain = ControlPanel->font();
    for (QWidget* control : { static_cast<QWidget*>(NoCmplButton), static_cast<QWidget*>(ReportList),
             static_cast<QWidget*>(PrintButton), static_cast<QWidget*>(AddFrgButton),
             static_cast<QWidget*>(DelFrgButton) })
        control->setFont(plain);

    // The strip menu's items.
    connect(m_menus->EcgMenuSimsView, &QAction::triggered, this, [this] { EcgMenuSimsViewClick(); });
    connect(m_menus->EcgMenuNewCluster, &QAction::triggered, this, [this] { EcgMenuNewClusterClick(); });
    connect(m_menus->EcgMenuPrintFrgm, &QAction::triggered, this, [this] { PrintButtonClick(); });
    connect(m_menus->EcgMenuAddRep, &QAction::triggered, this, [this] { AddFrgButtonClick(); });
    connect(m_menus->EcgMenuPhoto, &QAction::triggered, this, [this] { PhotoButtonClick(); });
}

void TEcgFrame::UseProgramWindows()
{
    m_programShapes = ProgramShapeMatching();
    m_programSims = ProgramSimsWindow(m_context, this);
    m_programCompView = ProgramCompViewWindow(m_context, this);
    m_programFragmentDialog = ProgramFragmentDialog(m_context, this);
    SetShapeMatching(m_programShapes.get());
    SetSimsWindow(m_programSims.get());
    SetCompViewWindow(m_programCompView.get());
    SetFragmentDialog(m_programFragmentDialog.get());
}

std::array<bool, 3> TEcgFrame::visibleLeads() const
{
    if (!m_strip)
        return { true, true, true };
    return { m_strip->ShowLead1, m_strip->ShowLead2, m_strip->ShowLead3 };
}

// ---- Similar complexes and new cluster ------------------------------------------------------------

void TEcgFrame::EcgMenuSimsViewClick()
{
    syncEditState();
    m_sims->HoverSample = HoverSample();
    m_sims->Leads = visibleLeads();
    m_sims->SimilarityPercent = m_context.Defaults.CurrentProfile.SimilarityThreshold;
    m_sims->EcgMenuSimsViewClick();
}

void TEcgFrame::CorrectMenuSimsClick()
{
    m_sims->CorrectMenuSimsClick();
}

void TEcgFrame::EcgMenuNewClusterClick()
{
    m_sims->HoverSample = HoverSample();
    m_sims->Leads = visibleLeads();
    m_sims->EcgMenuNewClusterClick();
}

// ---- Correction panel -------------------------------------------------------------------------------

void TEcgFrame::UpdateCorrectPanel()
{
    if (!m_correctModel)
        return;
    m_correctModel->View = m_correct.get();
    m_correctModel->PaintWidth = CorrectPaint->width();
    const TCorrectPanelState state = m_correctModel->UpdateCorrectPanel();
    for (std::size_t item = 0; item < CmplButtons.size(); ++item) {
        CmplButtons[item]->setEnabled(state.ButtonsEnabled);
        CmplButtons[item]->setChecked(static_cast<int>(item) == state.ClassButton);
    }
    NoCmplButton->setEnabled(state.ButtonsEnabled);
    CorrectUpDn->setEnabled(state.UpDownEnabled);
    CorrectPaint->update();
}

void TEcgFrame::paintCorrect(QPainter& painter)
{
    const QPalette& colors = CorrectPaint->palette();
    painter.fillRect(CorrectPaint->rect(), colors.color(QPalette::Base));
    if (!m_correct || m_correct->Buffer.isNull())
        return;
    painter.drawImage(2, 2, m_correct->Buffer);
    if (CurrentIndex < 0)
        return;
    const QColor marks = ToQColor(m_context.Colors.Color(2));
    for (int m = 0; m < 4; ++m) {
        painter.setPen(m == m_correctModel->DragMarker ? colors.color(QPalette::Text) : marks);
        const int x = m_correctModel->MarkerX[static_cast<std::size_t>(m)] + 2;
        painter.drawLine(x, 0, x, CorrectPaint->height() - 1);
    }
}

void TEcgFrame::CorrectPaintMouseDown(Qt::MouseButton button, int x, int)
{
    if (button == Qt::LeftButton)
        m_correctModel->MouseDown(x);
}

void TEcgFrame::CorrectPaintMouseMove(int x)
{
    m_correctModel->PaintWidth = CorrectPaint->width();
    if (!m_correctModel->MouseMove(x))
        return;
    if (!m_correctModel->MarkerDragging) {
        const int marker = m_correctModel->DragMarker;
        if (marker >= 0)
            CorrectPaint->setCursor(Qt::SplitHCursor);
        else
            CorrectPaint->unsetCursor();
        showHint(CorrectPaint, TEcgCorrectModel::MarkerHint(marker), false);
    }
    CorrectPaint->update();
}

void TEcgFrame::CorrectPaintMouseUp(Qt::MouseButton button)
{
    if (button == Qt::LeftButton)
        m_correctModel->MouseUp();
}

void TEcgFrame::CorrectPaintDblClick()
{
    m_correctModel->Position = Position();
    m_correctModel->ShowAll();
}

void TEcgFrame::CorrectUpDnChangingEx(int direction)
{
    m_correctModel->Step(direction);
}

void TEcgFrame::CmplButtonsClick(int item)
{
    if (item >= 0 && item < static_cast<int>(kEcgClassLetters.size()))
        m_correctModel->Retype(kEcgClassLetters[static_cast<std::size_t>(item)]);
}

void TEcgFrame::NoCmplButtonClick()
{
    m_correctModel->Delete();
}

void TEcgFrame::CorrectMenuPopup()
{
    const TCorrectMenuState state = m_correctModel->MenuRules();
    CorrectMenuShowAll->setEnabled(state.ShowAll);
    CorrectMenuSims->setEnabled(state.Sims);
    CorrectMenuClearSel->setEnabled(state.ClearSel);
    CorrectMenuClearAll->setEnabled(state.ClearAll);
}

void TEcgFrame::CorrectMenuClearSelClick()
{
    m_correctModel->ClearShown();
}

// ---- Report fragments and the snapshot --------------------------------------------------------------

void TEcgFrame::FillReportList()
{
    const QSignalBlocker silent(ReportList);
    ReportList->clear();
    for (const QString& text : m_fragments->ListTexts())
        ReportList->addItem(text);
    ReportList->setCurrentRow(-1);
    m_fragments->Selected = -1;
    DelFrgButton->setEnabled(false);
}

void TEcgFrame::selectReportItem(int index)
{
    FillReportList();
    const QSignalBlocker silent(ReportList);
    ReportList->setCurrentRow(index);
    m_fragments->Selected = ReportList->currentRow();
    DelFrgButton->setEnabled(m_fragments->Selected >= 0);
}

void TEcgFrame::syncFragmentStrip()
{
    TFragmentStrip& strip = m_fragments->Strip;
    for (int i = 0; i < 4; ++i)
        strip.Shown[static_cast<std::size_t>(i)] = LeadsCheck->item(i)->checkState() == Qt::Checked
            && (LeadsCheck->item(i)->flags() & Qt::ItemIsEnabled) != 0;
    strip.ActiveLead = std::max(LeadsCheck->currentRow(), 0);
    strip.Amplitude = m_strip ? m_strip->Amplitude : 10;
    strip.Speed = m_strip ? m_strip->Speed : 250;
    strip.Position = Position();
}

void TEcgFrame::PrintButtonClick()
{
    syncFragmentStrip();
    m_fragments->PrintButtonClick();
}

void TEcgFrame::AddFrgButtonClick()
{
    syncFragmentStrip();
    const std::size_t before = m_study.Report->Ecg.Items().size();
    m_fragments->AddFrgButtonClick();
    if (m_study.Report->Ecg.Items().size() != before || m_fragments->Selected >= 0)
        selectReportItem(m_fragments->Selected);
}

void TEcgFrame::ReportMenuSetupClick()
{
    const int index = m_fragments->Selected;
    m_fragments->ReportMenuSetupClick();
    selectReportItem(index);
}

void TEcgFrame::DelFrgButtonClick()
{
    m_fragments->DelFrgButtonClick();
    FillReportList();
}

void TEcgFrame::ReportMenuDelAllClick()
{
    m_fragments->ReportMenuDelAllClick();
    FillReportList();
}

void TEcgFrame::ReportMenuPopup()
{
    const TReportMenuState state = m_fragments->MenuRules();
    ReportMenuSetup->setEnabled(state.Setup);
    ReportMenuDelete->setEnabled(state.Delete);
    ReportMenuDelAll->setEnabled(state.DelAll);
}

void TEcgFrame::ReportListClick()
{
    const int index = ReportList->currentRow();
    const std::vector<TEcgFragment>& items = m_study.Report->Ecg.Items();
    if (index < 0 || index >= static_cast<int>(items.size()))
        return;
    {
        const QSignalBlocker silent(ReportList);
        SetPosition(items[static_cast<std::size_t>(index)].Position);
    }
    selectReportItem(index);
}

void TEcgFrame::PhotoButtonClick()
{
    if (!m_strip || m_strip->Buffer.isNull())
        return;
    std::string fileName;
    const char* filter = "Файл BMP (*.bmp)|*.bmp|Файл JPEG (*.jpg)|*.jpg";
    const char* title = "Создание снимка фрагмента ЭКГ";
    const bool accepted = PhotoDialog
        ? ExecuteFileDialog(this, fileName, filter, "bmp", title, "", true, m_context.Store, PhotoDialog)
        : ExecuteFileDialog(this, fileName, filter, "bmp", title, "", true);
    if (!accepted)
        return;
    // The painter's own picture: no highlight, focus rectangle or drag line of the screen.
    if (!SaveSnapshot(m_strip->Buffer, fileName))
        m_context.Dialogs.ShowMessage(
            QStringLiteral("Ошибка записи файла ") + QString::fromStdString(fileName), QStringLiteral("Ошибка"), 1);
}
