/*
 * Runs the page on which the physician's conclusion is typed, with a list of saved templates
 * beside it and an optional summary of the study. The constructor only builds and connects the
 * widgets; Initialize reads the stored state and starts forwarding edits, and Update brings in the
 * text of the study. Typed text, loaded templates and the copied summary all end in
 * NoteMemoChange, which passes the text to the model, refreshes the free count and drops the
 * template selection. The flag m_memoAttached decides whether the memo's own change signal gets
 * there.
 */
#include "pages/conclusion/conclframe.h"

#include <algorithm>

#include <QAction>
#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QStyle>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>

#include "widgets/controls/collapsepanel.h"
#include "widgets/controls/fontdefence.h"
#include "widgets/kit/messagewnd.h"
#include "dialogs/reports/tmplnamewnd.h"
#include "foundation/appsettings.h"
#include "foundation/colortable.h"
#include "foundation/settings.h"
#include "gui/paint/colormath.h"
#include "widgets/kit/controlutils.h"
#include "widgets/pagepieces/resizehook.h"
#include "pages/conclusion/conclmemo.h"
#include "pages/conclusion/summarygridview.h"
#include "study/research/research.h"

namespace {

constexpr std::string_view kPreference = "Preference";
constexpr int kTemplateItemHeight = 13;

// A cancelled dialog and an accepted empty title both give an empty string, which SaveButtonClick
// takes as "do not save".
QString askWithTmplNameWnd(const TPageContext& context, QWidget* owner)
{
    TTmplNameWnd dialog(context.Settings, owner);
    if (context.Dialogs.ExecModal(dialog) != kMrOk)
        return {};
    return dialog.EditTitle->text();
}

// The fixed width of 23 is part of the panel's layout: the buttons are placed 24 apart, here and
// in TemplatePanelResize, which leaves one pixel between neighbours.
QToolButton* speedButton(QWidget* parent, const char* name, const char* hint)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setToolTip(QString::fromUtf8(hint));
    button->setAutoRaise(true);
    button->setFixedSize(23, 22);
    return button;
}

} // namespace

TNoteFrame::TNoteFrame(const TPageContext& context, QWidget* parent, TOptions options)
    : TPageFrame(context, parent)
    , m_options(std::move(options))
    , m_settings(&context.Settings)
    , m_model(context.Study)
    , m_templates(m_options.TemplateFiles ? *m_options.TemplateFiles : ProcessDataFileLocations())
{
    // ---- the header and the text ----
    auto* header = new QHBoxLayout(HeaderPanel);
    header->setContentsMargins(6, 0, 6, 0);
    auto* caption = new QLabel(QStringLiteral("Заключение лечащего врача"), HeaderPanel);
    auto* freeLabel = new QLabel(QStringLiteral("Свободно:"), HeaderPanel);
    // The number is only a starting text; the first NoteMemoChange replaces it with the model's
    // FreeCount.
    SizeLabel = new QLabel(QStringLiteral("65535"), HeaderPanel);
    SizeLabel->setObjectName(QStringLiteral("SizeLabel"));
    SizeLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    SizeLabel->setMinimumWidth(36);
    header->addWidget(caption);
    header->addStretch(1);
    header->addWidget(freeLabel);
    header->addWidget(SizeLabel);

    auto* body = new QWidget(ViewPanel);
    auto* bodyLayout = new QHBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->setSpacing(0);
    NoteMemo = new TNoteMemo(body);
    NoteMemo->setObjectName(QStringLiteral("NoteMemo"));
    InfoPanel = new QFrame(body);
    InfoPanel->setObjectName(QStringLiteral("InfoPanel"));
    InfoPanel->setFixedWidth(335);
    ArrangeOnResize(InfoPanel, [this] { InfoPanelResize(); });
    // A dark and a light one-pixel line side by side draw an etched left edge. They are 4000 high
    // so that no resize handler has to stretch them.
    for (int x = 0; x < 2; ++x) {
        auto* line = new QFrame(InfoPanel);
        line->setAutoFillBackground(true);
        QPalette p = line->palette();
        p.setColor(QPalette::Window, p.color(x == 0 ? QPalette::Dark : QPalette::Light));
        line->setPalette(p);
        line->setGeometry(x, 0, 1, 4000);
    }
    InfoGrid = new TSummaryGridView(m_summary, InfoPanel);
    InfoGrid->setObjectName(QStringLiteral("InfoGrid"));
    InfoGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    bodyLayout->addWidget(NoteMemo, 1);
    bodyLayout->addWidget(InfoPanel);
    // The cast and the removal below rely on the base giving ViewPanel a QVBoxLayout whose last
    // item is the stretch. takeAt hands the item over to the caller, hence the delete.
    auto* viewLayout = static_cast<QVBoxLayout*>(ViewPanel->layout());
    delete viewLayout->takeAt(viewLayout->count() - 1); // the base's stretch: the text takes the room
    viewLayout->addWidget(body, 1);
    FocusControl = NoteMemo;

    // ---- the control column ----
    auto* column = new QVBoxLayout(ControlBox->widget());
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    TemplatePanel = new TCollapsePanel(ControlBox->widget());
    TemplatePanel->setObjectName(QStringLiteral("TemplatePanel"));
    TemplatePanel->SetCaption(QStringLiteral("Шаблоны заключений"));
    QFont bold = font();
    bold.setBold(true);
    TemplatePanel->setFont(bold);
    TemplatePanel->SetExpandedHeight(229);
    TemplatePanel->SetButtonHint(QStringLiteral("Свернуть|Раскрыть"));
    ArrangeOnResize(TemplatePanel, [this] { TemplatePanelResize(); });
    column->addWidget(TemplatePanel);
    // Children inherit the bold font set on the panel for its caption, so the label and the list
    // are given a plain one explicitly.
    QFont plain = font();
    plain.setBold(false);
    auto* listLabel = new QLabel(QStringLiteral("Сохраненные шаблоны"), TemplatePanel);
    listLabel->setFont(plain);
    listLabel->move(8, 22);
    ListBox = new QListWidget(TemplatePanel);
    ListBox->setObjectName(QStringLiteral("ListBox"));
    ListBox->setFont(plain);
    ListBox->setUniformItemSizes(true);
    ListBox->setTextElideMode(Qt::ElideRight);
    ListBox->setGeometry(8, 38, 180, 156);
    MoreButton = speedButton(TemplatePanel, "MoreButton", "Увеличить шрифт");
    MoreButton->setText(QStringLiteral("A+"));
    LessButton = speedButton(TemplatePanel, "LessButton", "Уменьшить шрифт");
    LessButton->setText(QStringLiteral("A-"));
    MoreButton->move(8, 200);
    LessButton->move(32, 200);
    // Load, Save and Delete get no position here because they follow the panel's right edge;
    // TemplatePanelResize places them.
    LoadButton = speedButton(TemplatePanel, "LoadButton", "Загрузить шаблон");
    LoadButton->setIcon(style()->standardIcon(QStyle::SP_DialogOpenButton));
    SaveButton = speedButton(TemplatePanel, "SaveButton", "Сохранить как шаблон");
    SaveButton->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    DeleteButton = speedButton(TemplatePanel, "DeleteButton", "Удалить шаблон");
    DeleteButton->setIcon(style()->standardIcon(QStyle::SP_TrashIcon));
    InfoCheck = new QCheckBox(QStringLiteral("Справка по исследованию"), ControlBox->widget());
    InfoCheck->setObjectName(QStringLiteral("InfoCheck"));
    column->addWidget(InfoCheck);
    column->addStretch(1);

    // ---- the popup menu of the summary ----
    PopupMenu = new QMenu(this);
    PopupCopy = PopupMenu->addAction(QStringLiteral("Копировать в окно заключения"));
    PopupCopy->setStatusTip(QStringLiteral("Копировать справку по исследованию в окно заключения"));

    connect(ListBox, &QListWidget::itemClicked, this, [this] { ListBoxClick(); });
    // LoadButtonClick itself checks only for a current item, so the double click has to respect
    // the button's disabled state here.
    connect(ListBox, &QListWidget::itemDoubleClicked, this, [this] {
        if (LoadButton->isEnabled())
            LoadButtonClick();
    });
    connect(MoreButton, &QToolButton::clicked, this, [this] { MoreButtonClick(); });
    connect(LessButton, &QToolButton::clicked, this, [this] { LessButtonClick(); });
    connect(LoadButton, &QToolButton::clicked, this, [this] { LoadButtonClick(); });
    connect(SaveButton, &QToolButton::clicked, this, [this] { SaveButtonClick(); });
    connect(DeleteButton, &QToolButton::clicked, this, [this] { DeleteButtonClick(); });
    // Qt emits clicked for the user's action but not for setChecked, so code that sets the box
    // must call InfoCheckClick itself, as Initialize does.
    connect(InfoCheck, &QCheckBox::clicked, this, [this] { InfoCheckClick(); });
    // This signal comes only under the CustomContextMenu policy set above. The copy action's state
    // is refreshed before the menu opens, since the study may have changed since the last time.
    connect(InfoGrid, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        PopupMenuPopup();
        PopupMenu->popup(InfoGrid->mapToGlobal(at));
    });
    connect(PopupCopy, &QAction::triggered, this, [this] { PopupCopyClick(); });
    // The flag is tested at each signal instead of connecting and disconnecting; insertIntoMemo
    // clears it for the length of one insertion.
    connect(NoteMemo, &QPlainTextEdit::textChanged, this, [this] {
        if (m_memoAttached)
            NoteMemoChange();
    });
}

TNoteFrame::~TNoteFrame() = default;

// A function given in the options takes the place of the measured resolution; the result affects
// which face NoteFontFamily picks.
int TNoteFrame::screenDpi() const
{
    return m_options.ScreenDpi ? m_options.ScreenDpi() : TFontDefence::ScreenLogicalDpi(this);
}

// ---- the page protocol ------------------------------------------------------------------------

void TNoteFrame::Initialize()
{
    // The summary stays hidden when the section cannot be opened, because the value then remains
    // false.
    bool infoPanel = false;
    if (m_context.Store.openSection(kPreference, false)) {
        m_context.Store.readBool("InfoPanel", infoPanel);
        m_context.Store.closeSection();
    }
    // The box is set without running its handler; the InfoCheckClick at the end applies the state
    // to the panel.
    SetControlValueSilently(InfoCheck, infoPanel ? 1 : 0);
    InfoGrid->SetColumnWidths(148, 36);
    // Quick collapsing stays on from here until RestoreLayout switches it off.
    TemplatePanel->SetQuickCollapse(true);
    ListTemplates();
    ApplyFontRule();
    m_memoAttached = true;
    InfoCheckClick();
}

void TNoteFrame::RestoreLayout()
{
    TemplatePanelResize();
    TemplatePanel->SetQuickCollapse(false);
}

void TNoteFrame::SaveState()
{
    m_context.Store.storeInSection(kPreference, [this] {
        // Both writes are done before their results are combined. Putting the calls directly into
        // the && would skip the second one whenever the first failed.
        const bool size = m_context.Store.writeInt("FontSize", m_settings->FontSize);
        const bool info = m_context.Store.writeBool("InfoPanel", InfoCheck->isChecked());
        return size && info;
    });
}

void TNoteFrame::ApplyColors(TTabSheet*)
{
    QPalette p = SizeLabel->palette();
    p.setColor(QPalette::WindowText, ToQColor(m_context.Colors.Color(color::Marks)));
    SizeLabel->setPalette(p);
    // Only the highlight comes from the program's colour table; the other colours are read from
    // the frame's palette at this moment, so a later palette change reaches the grid through
    // another call.
    TSummaryColors colors;
    colors.Highlight = ToQColor(m_context.Colors.Color(3));
    const QPalette system = palette();
    colors.Window = system.color(QPalette::Base);
    colors.Text = system.color(QPalette::Text);
    colors.GrayText = system.color(QPalette::Disabled, QPalette::Text);
    colors.Face = system.color(QPalette::Button);
    colors.Light = system.color(QPalette::Light);
    colors.Shadow = system.color(QPalette::Dark);
    InfoGrid->SetColors(colors);
}

void TNoteFrame::Update()
{
    // Loading covers the whole replacement, so the model can tell a text being loaded from one
    // being typed. Before Initialize the memo's signal is not forwarded, and NoteMemoChange is
    // called by hand to refresh the count; it too must run before Loading is cleared.
    m_model.Loading = true;
    NoteMemo->setPlainText(QString::fromStdString(m_model.EditorText()));
    if (!m_memoAttached)
        NoteMemoChange();
    m_model.Loading = false;
    // The box keeps its tick while disabled, so a summary hidden for want of a study reappears
    // when the next study arrives.
    InfoCheck->setEnabled(m_model.HasStudy());
    InfoCheckClick();
    BuildSummaryLayout();
    RebuildWhenShown();
}

void TNoteFrame::Rebuild()
{
    // The contents are rebuilt before the grid is laid out, so that Relayout works from the new
    // rows.
    m_summary.Rebuild(m_study);
    InfoGrid->Relayout();
}

void TNoteFrame::Invalidate()
{
    // Qt keeps the current row and the selection separately, and a row can be current without
    // being selected; Load and Delete count a template as chosen only when both hold.
    const bool selected = ListBox->currentRow() >= 0 && !ListBox->selectedItems().isEmpty();
    const TNoteButtons buttons
        = TConclModel::ButtonStates(selected, NoteMemo->document()->isEmpty(), m_settings->FontSize);
    LoadButton->setEnabled(buttons.Load);
    DeleteButton->setEnabled(buttons.Delete);
    SaveButton->setEnabled(buttons.Save);
    LessButton->setEnabled(buttons.Less);
    MoreButton->setEnabled(buttons.More);
}

QList<TCollapsePanel*> TNoteFrame::CollapsiblePanels() const
{
    return { TemplatePanel };
}

// ---- the conclusion text ------------------------------------------------------------------------

void TNoteFrame::NoteMemoChange()
{
    const QString text = TNoteMemo::EditorText(NoteMemo->toPlainText());
    const std::string editor = text.toStdString();
    // TextChanged stands first in the condition so that the model receives the text even when
    // nobody listens to OnModified.
    if (m_model.TextChanged(editor) && Closures.OnModified)
        Closures.OnModified(this);
    SizeLabel->setText(QString::number(TConclModel::FreeCount(editor)));
    // Both calls are needed to leave neither a current row nor a highlighted one. As loading a
    // template also changes the text, it has to be picked again before it can be loaded twice.
    ListBox->setCurrentRow(-1);
    ListBox->clearSelection();
}

void TNoteFrame::insertIntoMemo(const QString& text)
{
    // An insertion may emit several change signals; with the flag down they are ignored, and the
    // single call at the end reports the finished text as one change.
    m_memoAttached = false;
    NoteMemo->InsertFitted(text);
    m_memoAttached = true;
    NoteMemoChange();
}

// The bitmap-style face is used for one combination only: size 8 at 96 dpi gives "MS Sans Serif",
// while size 9 at 96 dpi or size 8 at 120 dpi gives "Arial".
QString TNoteFrame::NoteFontFamily(int fontSize, int dpi)
{
    return fontSize == 8 && dpi == 96 ? QStringLiteral("MS Sans Serif") : QStringLiteral("Arial");
}

// Size and resolution together choose the face, so a changed FontSize has to pass through here
// before the memo shows it.
void TNoteFrame::ApplyFontRule()
{
    InstallComponentFontSubstitutes();
    QFont memoFont(NoteFontFamily(m_settings->FontSize, screenDpi()));
    memoFont.setPointSize(m_settings->FontSize);
    NoteMemo->setFont(memoFont);
}

void TNoteFrame::MoreButtonClick()
{
    // The stepped size goes straight into the program's settings; it reaches the store only with
    // SaveState.
    m_settings->FontSize = TConclModel::StepFontSize(m_settings->FontSize, 1);
    ApplyFontRule();
}

void TNoteFrame::LessButtonClick()
{
    m_settings->FontSize = TConclModel::StepFontSize(m_settings->FontSize, -1);
    ApplyFontRule();
}

// ---- the templates ----------------------------------------------------------------------------

void TNoteFrame::ListTemplates()
{
    // The row is remembered by number, not by name, because clear() destroys the items. After a
    // deletion the same number therefore falls on the template that followed.
    const int remembered = ListBox->currentRow();
    ListBox->setUpdatesEnabled(false);
    ListBox->clear();
    for (const std::string& name : m_templates.List()) {
        auto* item = new QListWidgetItem(QString::fromStdString(name), ListBox);
        item->setSizeHint(QSize(0, kTemplateItemHeight));
    }
    // If the last of five templates (row 4) was deleted, four remain and min(4, 3) selects row 3,
    // the new last one. With no row before (-1), or an empty list now, nothing is selected.
    if (remembered >= 0 && ListBox->count() > 0)
        ListBox->setCurrentRow(std::min(remembered, ListBox->count() - 1));
    ListBox->setUpdatesEnabled(true);
}

// The full name becomes the tooltip only when it is wider than the visible list and so is cut with
// an ellipsis; otherwise an empty tooltip removes the one left by an earlier click.
void TNoteFrame::ListBoxClick()
{
    QListWidgetItem* item = ListBox->currentItem();
    const QString name = item != nullptr ? item->text() : QString();
    const bool wide = item != nullptr && ListBox->fontMetrics().horizontalAdvance(name) > ListBox->viewport()->width();
    ListBox->setToolTip(wide ? name : QString());
}

void TNoteFrame::LoadButtonClick()
{
    QListWidgetItem* item = ListBox->currentItem();
    if (item == nullptr)
        return;
    // A template that cannot be loaded leaves the memo as it was, without a message; the focus
    // returns to the memo either way.
    if (const std::optional<std::string> body = m_templates.Load(item->text().toStdString()))
        insertIntoMemo(QString::fromStdString(ConclusionToEditor(*body)));
    NoteMemo->setFocus();
}

void TNoteFrame::writeFailed(const QString& caption)
{
    m_context.Dialogs.ShowMessage(
        QStringLiteral("Не удалось записать файл шаблонов «%1».").arg(QString::fromStdString(m_templates.WritePath())),
        caption, 1);
}

void TNoteFrame::SaveButtonClick()
{
    const QString name
        = m_options.AskTemplateName ? m_options.AskTemplateName(window()) : askWithTmplNameWnd(m_context, window());
    if (name.isEmpty())
        return;
    const QString caption = QStringLiteral("Сохранение шаблона");
    // The callback lets the store ask before it replaces a template of the same name; any answer
    // other than kMrYes counts as a refusal.
    const TTemplateStore::TResult result = m_templates.Save(name.toStdString(),
        TNoteMemo::EditorText(NoteMemo->toPlainText()).toStdString(), [this, &caption](const std::string&) {
            return m_context.Dialogs.ShowMessage(QStringLiteral("Перезаписать существующий шаблон?"), caption, 3)
                == kMrYes;
        });
    // Only a completed save lists the templates again. Results other than these two change nothing
    // on the page and show no message.
    if (result == TTemplateStore::TResult::WriteFailed)
        writeFailed(caption);
    else if (result == TTemplateStore::TResult::Done)
        ListTemplates();
}

void TNoteFrame::DeleteButtonClick()
{
    QListWidgetItem* item = ListBox->currentItem();
    if (item == nullptr)
        return;
    const QString name = item->text();
    const QString caption = QStringLiteral("Удаление");
    const TTemplateStore::TResult result
        = m_templates.Delete(name.toStdString(), [this, &name, &caption](const std::string&) {
              return m_context.Dialogs.ShowMessage(QStringLiteral("Удалить шаблон «%1»?").arg(name), caption, 3)
                  == kMrYes;
          });
    // A read failure ends quietly, with list and focus untouched, while a write failure is
    // reported. The remaining results list the templates again, which moves the selection to a
    // neighbouring row.
    if (result == TTemplateStore::TResult::ReadFailed)
        return;
    if (result == TTemplateStore::TResult::WriteFailed) {
        writeFailed(caption);
        return;
    }
    ListTemplates();
    NoteMemo->setFocus();
}

// The offsets align the right-hand buttons with the list. At width 196 the list spans 8 to 188,
// and the buttons start at 117, 141 and 165, the last ending at 165 + 23 = 188.
void TNoteFrame::TemplatePanelResize()
{
    const int width = TemplatePanel->width();
    ListBox->resize(width - 16, ListBox->height());
    LoadButton->move(width - 79, 200);
    SaveButton->move(width - 55, 200);
    DeleteButton->move(width - 31, 200);
}

// ---- the summary ------------------------------------------------------------------------------

void TNoteFrame::InfoCheckClick()
{
    InfoPanel->setVisible(m_model.HasStudy() && InfoCheck->isChecked());
}

void TNoteFrame::BuildSummaryLayout()
{
    // InfoPanelResize has to follow, because it decides from the grid's row height whether the
    // grid is shown at all.
    m_summary.BuildSummaryLayout(m_study, m_settings->PickCategory);
    InfoPanelResize();
}

void TNoteFrame::InfoPanelResize()
{
    // The height is left unclamped for the visibility test below and limited to 0 only for the
    // geometry. With rows 17 high the grid needs more than 2 * 17 + 1 = 35, so it appears once the
    // panel is at least 52 high.
    const int height = InfoPanel->height() - 16;
    InfoGrid->setGeometry(8, 8, InfoPanel->width() - 16, std::max(0, height));
    InfoGrid->setVisible(height > 2 * InfoGrid->Geometry().RowHeight + 1);
    InfoGrid->Relayout();
}

void TNoteFrame::PopupMenuPopup()
{
    PopupCopy->setEnabled(CanCopySummary(m_study));
}

void TNoteFrame::PopupCopyClick()
{
    // The summary takes the same conversion and insertion path as a template, so it too updates
    // the free count and clears the template selection.
    insertIntoMemo(QString::fromStdString(ConclusionToEditor(m_summary.CopyText())));
}
