/*
 * Shows TAnalParamModel as a form and passes the user's clicks back to it. The constructor builds
 * the controls and copies the facts of the study into the model; the caller's choices have to be
 * in the model before the first show, when FormShow lets it compute its state. After a click on a
 * box or radio button sync rewrites the controls from the model, while the lists only report their
 * choice. layOut sets the width that sync applies, so it has to run first.
 */
#include "dialogs/analysis/analparamwnd.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOption>

#include "widgets/controls/bevelbox.h"
#include "widgets/controls/fontdefence.h"
#include "widgets/controls/justcombo.h"
#include "widgets/kit/textfit.h"
#include "widgets/kit/formsetup.h"
#include "dialogs/common/textgridview.h"
#include "foundation/appsettings.h"
#include "widgets/kit/controlutils.h"
#include "study/research/research.h"
#include "study/signal/timebase.h"

namespace {

QFrame* MakeLine(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

QLabel* MakeLabel(const char* text, QWidget* parent)
{
    return new QLabel(QString::fromUtf8(text), parent);
}

// The width a control's text takes at its font, with the indicator, frame and margins its style
// adds.
int WidthNeeded(const QWidget* control)
{
    return control->sizeHint().width();
}

// The width a drop-down list needs to show the longest of `texts` whole, as its style sizes it.
template <std::size_t N> int ComboWidthNeeded(const QComboBox* combo, const std::array<const char*, N>& texts)
{
    QStringList items;
    for (const char* item : texts)
        items << QString::fromUtf8(item);
    // The leading :: selects the shared function that takes a string list, not this template.
    return ::ComboWidthNeeded(combo, items);
}

// A bevel's caption starts 8 pixels in; the frame line shows again after it.
int CaptionWidthNeeded(const TBevelBox* box)
{
    return 8 + QFontMetrics(box->font()).horizontalAdvance(box->title()) + 8;
}

QFont BoldFont(QFont font)
{
    font.setBold(true);
    return font;
}

// The bevels' captions are bold; their controls keep the form's plain font.
void PlainChildren(QWidget* box, QFont font)
{
    font.setBold(false);
    // Only direct children are set; widgets nested inside them take the font from their parent.
    for (QWidget* child : box->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        child->setFont(font);
}

} // namespace

TAnalParamWnd::TAnalParamWnd(const TResearch& study, QWidget* parent)
    // Without an object name: the window opens centred every time, its place is not kept. The
    // designed size stands until the first sync fits the form to its font and warning.
    : TFixedDialog(AppSettings(), QString(), QStringLiteral("Автоматический анализ ЭКГ"), QSize(409, 288), parent)
    , m_study(study)
{
    // A click of the user goes to the model and the form shows the model again; the changes sync
    // itself makes are no clicks.
    const auto clicked = [this](auto apply) {
        return [this, apply](bool on) {
            if (m_syncing)
                return;
            apply(on);
            // The whole form is refreshed because one click can change other controls: a lead box
            // alters the main-lead list and a quality list, the fragment button alters the partial
            // and pacemaker boxes.
            sync();
        };
    };

    BevelLeads = new TBevelBox(QStringLiteral("Отведения для анализа"), this);
    BevelLeads->setFont(BoldFont(font()));
    for (int i = 0; i < 3; ++i) {
        CheckLead[i] = new QCheckBox(QString::fromUtf8(TAnalParamModel::LeadBoxCaptions[i]), BevelLeads);
        CheckLead[i]->setFont(font());
        CheckLead[i]->setFocusPolicy(Qt::NoFocus);
        connect(CheckLead[i], &QCheckBox::toggled, this, clicked([this, i](bool on) { Model.ClickLead(i, on); }));
    }
    ShapeLeads = MakeLine(BevelLeads);
    LabelMain = MakeLabel("Ведущее отведение", BevelLeads);
    LabelMain->setFont(font());
    ComboMain = new QComboBox(BevelLeads);
    ComboMain->setFont(font());
    connect(ComboMain, &QComboBox::currentIndexChanged, this, [this](int index) {
        // While sync empties the list Qt reports index -1, which ChooseMain would take as clearing
        // the main lead to 255.
        if (m_syncing)
            return;
        // No sync follows: the list already shows the choice, nothing else depends on it, and sync
        // would rebuild this list from inside its own signal.
        Model.ChooseMain(index);
    });

    BevelArea = new TBevelBox(QStringLiteral("Область анализа ЭКГ"), this);
    BevelArea->setFont(BoldFont(font()));
    RadioAll = new QRadioButton(QStringLiteral(" Весь файл ЭКГ (все исследование)"), BevelArea);
    RadioAll->setFont(font());
    RadioFragment = new QRadioButton(QStringLiteral(" Выделенный участок ЭКГ"), BevelArea);
    RadioFragment->setFont(font());
    // One connection serves both radio buttons. They share a parent and exclude each other, so
    // choosing RadioAll toggles this one off and reaches ChooseFragment(false).
    connect(RadioFragment, &QRadioButton::toggled, this, clicked([this](bool on) { Model.ChooseFragment(on); }));
    CheckPartial = new QCheckBox(QStringLiteral("Дополнить предыдущий анализ"), BevelArea);
    CheckPartial->setFont(font());
    CheckPartial->setFocusPolicy(Qt::NoFocus);
    connect(CheckPartial, &QCheckBox::toggled, this, clicked([this](bool on) { Model.ClickPartial(on); }));
    ShapeArea = MakeLine(BevelArea);
    LabelSelect = MakeLabel("Выделенный участок ЭКГ", BevelArea);
    LabelSelect->setFont(font());
    TitleBegin = MakeLabel("Начало:", BevelArea);
    TitleBegin->setFont(font());
    TitleDelay = MakeLabel("Продолжительность:", BevelArea);
    TitleDelay->setFont(font());
    LabelBegin = MakeLabel("", BevelArea);
    LabelBegin->setFont(font());
    LabelBegin->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    LabelDelay = MakeLabel("", BevelArea);
    LabelDelay->setFont(font());
    LabelDelay->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    BevelAddon = new TBevelBox(QStringLiteral("Дополнительные параметры анализа ЭКГ"), this);
    BevelAddon->setFont(BoldFont(font()));
    LabelQuality = MakeLabel("Качество записи ЭКГ", BevelAddon);
    LabelQuality->setFont(font());
    GridQuality = new TTextGridView(BevelAddon);
    GridQuality->setFont(font());
    // The heights add up to 52, the height layOut gives the grid; change them together.
    GridQuality->SetRowHeights({ 17, 18, 17 });
    GridQuality->SetColumn1Centred(false);
    QStringList names;
    for (const char* name : TAnalParamModel::LeadNames)
        names << QString::fromUtf8(name);
    // The second column stays empty because layOut places the quality lists over it.
    GridQuality->SetTexts(names, { QString(), QString(), QString() });
    for (int i = 0; i < 3; ++i) {
        ComboLead[i] = new TJustCombo(BevelAddon);
        ComboLead[i]->setFont(font());
        for (const char* text : TAnalParamModel::QualityTexts)
            ComboLead[i]->addItem(QString::fromUtf8(text));
        connect(ComboLead[i], &QComboBox::currentIndexChanged, this, [this, i](int index) {
            if (m_syncing)
                return;
            // The model only stores the index, so the form needs no refresh.
            Model.ChooseQuality(i, index);
        });
    }
    CheckPace
        = new QCheckBox(QStringLiteral("Не анализировать кардиостимулятор на выделенном участке ЭКГ"), BevelAddon);
    CheckPace->setFont(font());
    CheckPace->setFocusPolicy(Qt::NoFocus);
    connect(CheckPace, &QCheckBox::toggled, this, clicked([this](bool on) { Model.ClickPace(on); }));

    BevelWarn = new TBevelBox(QStringLiteral("Предупреждение"), this);
    BevelWarn->setFont(BoldFont(font()));
    ImageWarn = new QLabel(BevelWarn);
    ImageWarn->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
    LabelWarn = new QLabel(BevelWarn);
    LabelWarn->setFont(font());
    LabelWarn->setWordWrap(true);
    LabelWarn->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    makeOkCancel();
    // Runs once the children exist, since a widget created in a bevel starts with its bold font.
    // One added after this loop would stay bold.
    for (QWidget* box : { static_cast<QWidget*>(BevelLeads), static_cast<QWidget*>(BevelArea),
             static_cast<QWidget*>(BevelAddon), static_cast<QWidget*>(BevelWarn) })
        PlainChildren(box, font());
    layOut();

    restorePlacement();
    // The model and the form have three entries per lead array, so further ECG leads are ignored.
    Model.LeadCount = std::min(m_study.EcgLeadCount(), 3);
    Model.PacingType = m_study.PacingType;
    Model.Screening = m_study.Screening != 0;
}

TAnalParamWnd::~TAnalParamWnd() = default;

void TAnalParamWnd::FormShow()
{
    layOut(); // the font defence may have changed the fonts at the first show
    // The start time has to be ready before Model.Show turns it into text. Without a valid
    // selection it is not needed, as the model then shows "Нет".
    if (Model.SelectionValid())
        Model.SelectionStartTime = SampleToDateTime(m_study.TimeBase(), Model.SelectionStart);
    Model.Show();
    sync();
    ButtonOk->setFocus();
}

void TAnalParamWnd::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A window can receive further show events, for example when it is restored. Running FormShow
    // again would reload the choices from the fields and drop what the user picked but has not yet
    // confirmed, such as a lead quality.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TAnalParamWnd::sync()
{
    // Set for the whole update, because the setters below emit the same signals as a user's click
    // and would otherwise change the model while it is being read.
    m_syncing = true;
    const TAnalParamModel& m = Model;
    for (int i = 0; i < 3; ++i) {
        CheckLead[i]->setEnabled(m.LeadEnabled[i]);
        CheckLead[i]->setChecked(m.LeadChecked[i]);
        // An index of -1 shows the list of an absent lead empty.
        ComboLead[i]->setCurrentIndex(m.QualityIndex[i]);
        ComboLead[i]->setEnabled(m.QualityEnabled[i]);
        GridQuality->SetRowGrey(i, m.RowAbsent[i]);
    }
    // Rebuilt each time, since the entries depend on which leads are checked; the index is set
    // only after the items exist.
    ComboMain->clear();
    for (const std::string& item : m.MainItems)
        ComboMain->addItem(QString::fromStdString(item));
    ComboMain->setCurrentIndex(m.MainIndex);
    RadioFragment->setEnabled(m.FragmentEnabled);
    RadioFragment->setChecked(m.FragmentChecked);
    // Qt ignores setChecked(false) on the checked button of an exclusive pair, so going back to
    // the whole file takes effect here, by checking RadioAll, and not in the line above.
    RadioAll->setChecked(!m.FragmentChecked);
    CheckPartial->setChecked(m.PartialChecked);
    CheckPartial->setEnabled(m.PartialEnabled);
    CheckPace->setChecked(m.PaceChecked);
    CheckPace->setEnabled(m.PaceEnabled);
    LabelBegin->setText(QString::fromStdString(m.BeginText));
    LabelDelay->setText(QString::fromStdString(m.DelayText));
    BevelWarn->setVisible(m.WarnVisible);
    LabelWarn->setText(QString::fromStdString(m.WarnText));
    // The buttons stand as a pair about the middle (120 and 214 on the 409-pixel design).
    ButtonOk->setGeometry(m_clientWidth / 2 - 84, m.ButtonTop, 75, 25);
    ButtonCancel->setGeometry(m_clientWidth / 2 + 10, m.ButtonTop, 75, 25);
    // The width comes from layOut and the height from the model, which knows whether the warning
    // is shown.
    setFixedSize(m_clientWidth, m.ClientHeight);
    m_syncing = false;
}

void TAnalParamWnd::layOut()
{
    // The designed geometry (client width 409, the upper boxes 169 and 216 wide, the lower ones
    // 393) suits the narrow face the form was drawn with; the face standing in for it on other
    // systems is wider, so each box grows to what its texts need and the form with them. Heights
    // and rows stay as designed.
    int leads = std::max({ 169, CaptionWidthNeeded(BevelLeads), 10 + WidthNeeded(LabelMain) + 10,
        10 + ComboWidthNeeded(ComboMain, TAnalParamModel::LeadNames) + 10 });
    // The 10 and 4 match the box geometry below: a width of leads - 14 is then at least what the
    // text needs. The other sums here mirror their controls in the same way, so an inset has to be
    // changed in both places.
    for (const QCheckBox* box : CheckLead)
        leads = std::max(leads, 10 + WidthNeeded(box) + 4);
    // The title column may grow, and the 86 in the next sum is kept for the duration itself. At
    // the designed width this gives 10 + 110 + 86 + 10 = 216.
    const int titleDelay = std::max(110, WidthNeeded(TitleDelay));
    int area = std::max(
        { 216, CaptionWidthNeeded(BevelArea), 10 + WidthNeeded(RadioAll) + 6, 10 + WidthNeeded(RadioFragment) + 6,
            26 + WidthNeeded(CheckPartial) + 6, 10 + WidthNeeded(LabelSelect) + 10, 10 + titleDelay + 86 + 10 });
    const QFontMetrics gridText(GridQuality->font());
    int column0 = 135;
    // The first column has to hold the longest lead name, with 1 pixel before it and 4 after.
    for (int row = 0; row < 3; ++row)
        column0 = std::max(column0, 1 + gridText.horizontalAdvance(GridQuality->Text(0, row)) + 4);
    // The three quality lists have the same items and font, so measuring the first is enough.
    const int quality = ComboWidthNeeded(ComboLead[0], TAnalParamModel::QualityTexts);
    const int lower = std::max({ 393, CaptionWidthNeeded(BevelAddon), 10 + column0 + quality + 10,
        10 + WidthNeeded(CheckPace) + 10, CaptionWidthNeeded(BevelWarn) });
    // The wider of the two rows decides. As designed both agree: 8 + 169 + 8 + 216 + 8 = 409 and 8
    // + 393 + 8 = 409.
    m_clientWidth = std::max(8 + leads + 8 + area + 8, 8 + lower + 8);
    // The area box takes up the surplus, so both rows end at the same right edge. With leads 180,
    // area 216 and lower 440, the form is 456 wide and the area box grows to 252.
    area = m_clientWidth - 8 - leads - 8 - 8;
    const int inner = m_clientWidth - 16;

    BevelLeads->setGeometry(8, 4, leads, 125);
    for (int i = 0; i < 3; ++i)
        CheckLead[i]->setGeometry(10, 18 + 18 * i, leads - 14, 17);
    ShapeLeads->setGeometry(8, 74, leads - 16, 2);
    LabelMain->setGeometry(10, 80, leads - 19, 15);
    ComboMain->setGeometry(10, 96, leads - 20, 21);

    BevelArea->setGeometry(8 + leads + 8, 4, area, 125);
    RadioAll->setGeometry(10, 18, area - 16, 17);
    RadioFragment->setGeometry(10, 36, area - 16, 17);
    CheckPartial->setGeometry(26, 54, area - 32, 17);
    ShapeArea->setGeometry(8, 74, area - 16, 2);
    LabelSelect->setGeometry(10, 78, area - 20, 15);
    TitleBegin->setGeometry(10, 94, 60, 15);
    TitleDelay->setGeometry(10, 108, titleDelay, 15);
    LabelBegin->setGeometry(70, 94, area - 80, 15);
    // Starts after the measured title and ends at area - 10, the same right edge as LabelBegin, so
    // the two right-aligned values line up.
    LabelDelay->setGeometry(10 + titleDelay, 108, area - 20 - titleDelay, 15);

    BevelAddon->setGeometry(8, 131, inner, 116);
    LabelQuality->setGeometry(10, 14, inner - 20, 15);
    GridQuality->setGeometry(10, 30, inner - 20, 52);
    GridQuality->SetColumn0Width(column0);
    // The lists are siblings of the grid, so its origin of 10 and 30 is added to each cell
    // position. The cell sizes are read back from the grid, which is why its geometry and first
    // column are set beforehand.
    for (int i = 0; i < 3; ++i)
        ComboLead[i]->setGeometry(10 + GridQuality->Column0Width(), 30 + GridQuality->RowTop(i),
            GridQuality->Column1Width() + 1, GridQuality->RowHeight(i));
    CheckPace->setGeometry(10, 90, inner - 20, 17);

    // The model's button positions depend on these heights: the box above ends at 131 + 116 = 247
    // and this one at 249 + 57 = 306, each 10 pixels above the buttons at 257 or 316.
    BevelWarn->setGeometry(8, 249, inner, 57);
    ImageWarn->setGeometry(10, 18, 32, 32);
    LabelWarn->setGeometry(50, 20, inner - 58, 30);
}

void TAnalParamWnd::ButtonOkClick()
{
    // The fields are written before the dialog closes, so a caller that gets 1 finds the final
    // choice in Model. Closing any other way skips this step.
    Model.Ok();
    done(1);
}
