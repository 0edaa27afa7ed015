#include "dialogs/analparamwnd.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStyle>

#include "components/bevelbox.h"
#include "components/fontdefence.h"
#include "components/justcombo.h"
#include "dialogs/formsetup.h"
#include "dialogs/textgridview.h"
#include "foundation/appsettings.h"
#include "foundation/ui/controlutils.h"
#include "foundation/ui/placement.h"
#include "study/research/research.h"
#include "study/research/timebase.h"

namespace {

QFrame* MakeLine(QWidget* parent, int left, int top, int width)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setGeometry(left, top, width, 2);
    return line;
}

QLabel* MakeLabel(const char* text, QWidget* parent, int left, int top, int width = 150)
{
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    label->setGeometry(left, top, width, 15);
    return label;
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
    for (QWidget* child : box->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        child->setFont(font);
}

} // namespace

TAnalParamWnd::TAnalParamWnd(const TResearch& study, QWidget* parent)
    : QDialog(parent)
    , m_study(study)
{
    m_fontDefence = SetUpFixedDialog(*this, QStringLiteral("Автоматический анализ ЭКГ"));

    BevelLeads = new TBevelBox(QStringLiteral("Отведения для анализа"), this);
    BevelLeads->setGeometry(8, 4, 169, 125);
    BevelLeads->setFont(BoldFont(font()));
    for (int i = 0; i < 3; ++i) {
        CheckLead[i] = new QCheckBox(QString::fromUtf8(TAnalParamModel::LeadBoxCaptions[i]), BevelLeads);
        CheckLead[i]->setFont(font());
        CheckLead[i]->setGeometry(10, 18 + 18 * i, 155, 17);
        CheckLead[i]->setFocusPolicy(Qt::NoFocus);
        connect(CheckLead[i], &QCheckBox::toggled, this, [this, i](bool on) {
            if (m_syncing)
                return;
            Model.ClickLead(i, on);
            sync();
        });
    }
    ShapeLeads = MakeLine(BevelLeads, 8, 74, 153);
    LabelMain = MakeLabel("Ведущее отведение", BevelLeads, 10, 80);
    LabelMain->setFont(font());
    ComboMain = new QComboBox(BevelLeads);
    ComboMain->setFont(font());
    ComboMain->setGeometry(10, 96, 149, 21);
    connect(ComboMain, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (m_syncing)
            return;
        Model.ChooseMain(index);
    });

    BevelArea = new TBevelBox(QStringLiteral("Область анализа ЭКГ"), this);
    BevelArea->setGeometry(185, 4, 216, 125);
    BevelArea->setFont(BoldFont(font()));
    RadioAll = new QRadioButton(QStringLiteral(" Весь файл ЭКГ (все исследование)"), BevelArea);
    RadioAll->setFont(font());
    RadioAll->setGeometry(10, 18, 200, 17);
    RadioFragment = new QRadioButton(QStringLiteral(" Выделенный участок ЭКГ"), BevelArea);
    RadioFragment->setFont(font());
    RadioFragment->setGeometry(10, 36, 200, 17);
    connect(RadioFragment, &QRadioButton::toggled, this, [this](bool on) {
        if (m_syncing)
            return;
        Model.ChooseFragment(on);
        sync();
    });
    CheckPartial = new QCheckBox(QStringLiteral("Дополнить предыдущий анализ"), BevelArea);
    CheckPartial->setFont(font());
    CheckPartial->setGeometry(26, 54, 184, 17);
    CheckPartial->setFocusPolicy(Qt::NoFocus);
    connect(CheckPartial, &QCheckBox::toggled, this, [this](bool on) {
        if (m_syncing)
            return;
        Model.ClickPartial(on);
        sync();
    });
    ShapeArea = MakeLine(BevelArea, 8, 74, 200);
    LabelSelect = MakeLabel("Выделенный участок ЭКГ", BevelArea, 10, 78, 196);
    LabelSelect->setFont(font());
    TitleBegin = MakeLabel("Начало:", BevelArea, 10, 94, 60);
    TitleBegin->setFont(font());
    TitleDelay = MakeLabel("Продолжительность:", BevelArea, 10, 108, 110);
    TitleDelay->setFont(font());
    LabelBegin = MakeLabel("", BevelArea, 70, 94, 136);
    LabelBegin->setFont(font());
    LabelBegin->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    LabelDelay = MakeLabel("", BevelArea, 120, 108, 86);
    LabelDelay->setFont(font());
    LabelDelay->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    BevelAddon = new TBevelBox(QStringLiteral("Дополнительные параметры анализа ЭКГ"), this);
    BevelAddon->setGeometry(8, 131, 393, 116);
    BevelAddon->setFont(BoldFont(font()));
    LabelQuality = MakeLabel("Качество записи ЭКГ", BevelAddon, 10, 14, 200);
    LabelQuality->setFont(font());
    GridQuality = new TTextGridView(BevelAddon);
    GridQuality->setFont(font());
    GridQuality->setGeometry(10, 30, 373, 52);
    GridQuality->SetColumn0Width(135);
    GridQuality->SetRowHeights({ 17, 18, 17 });
    GridQuality->SetColumn1Centred(false);
    QStringList names;
    for (const char* name : TAnalParamModel::LeadNames)
        names << QString::fromUtf8(name);
    GridQuality->SetTexts(names, { QString(), QString(), QString() });
    for (int i = 0; i < 3; ++i) {
        ComboLead[i] = new TJustCombo(BevelAddon);
        ComboLead[i]->setFont(font());
        for (const char* text : TAnalParamModel::QualityTexts)
            ComboLead[i]->addItem(QString::fromUtf8(text));
        ComboLead[i]->setGeometry(10 + GridQuality->Column0Width(), 30 + GridQuality->RowTop(i),
            GridQuality->Column1Width() + 1, GridQuality->RowHeight(i));
        connect(ComboLead[i], &QComboBox::currentIndexChanged, this, [this, i](int index) {
            if (m_syncing)
                return;
            Model.ChooseQuality(i, index);
        });
    }
    CheckPace
        = new QCheckBox(QStringLiteral("Не анализировать кардиостимулятор на выделенном участке ЭКГ"), BevelAddon);
    CheckPace->setFont(font());
    CheckPace->setGeometry(10, 90, 373, 17);
    CheckPace->setFocusPolicy(Qt::NoFocus);
    connect(CheckPace, &QCheckBox::toggled, this, [this](bool on) {
        if (m_syncing)
            return;
        Model.ClickPace(on);
        sync();
    });

    BevelWarn = new TBevelBox(QStringLiteral("Предупреждение"), this);
    BevelWarn->setGeometry(8, 249, 393, 57);
    BevelWarn->setFont(BoldFont(font()));
    ImageWarn = new QLabel(BevelWarn);
    ImageWarn->setGeometry(10, 18, 32, 32);
    ImageWarn->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
    LabelWarn = new QLabel(BevelWarn);
    LabelWarn->setFont(font());
    LabelWarn->setGeometry(50, 20, 335, 30);
    LabelWarn->setWordWrap(true);
    LabelWarn->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    ButtonOk = new QPushButton(QStringLiteral("Ok"), this);
    ButtonOk->setDefault(true);
    ButtonCancel = new QPushButton(QStringLiteral("Отмена"), this);
    connect(ButtonOk, &QPushButton::clicked, this, [this] { ButtonOkClick(); });
    for (QWidget* box : { static_cast<QWidget*>(BevelLeads), static_cast<QWidget*>(BevelArea),
             static_cast<QWidget*>(BevelAddon), static_cast<QWidget*>(BevelWarn) })
        PlainChildren(box, font());
    connect(ButtonCancel, &QPushButton::clicked, this, [this] { done(2); });

    if (AppSettings().SavePlace)
        RestoreFormPlacement(this);
    Model.LeadCount = std::min(m_study.EcgLeadCount(), 3);
    Model.PacingType = m_study.PacingType;
    Model.Screening = m_study.Screening != 0;
}

TAnalParamWnd::~TAnalParamWnd()
{
    if (AppSettings().SavePlace)
        SaveFormPlacement(this);
}

void TAnalParamWnd::FormShow()
{
    if (Model.SelectionValid())
        Model.SelectionStartTime = SampleToDateTime(m_study.TimeBase(), Model.SelectionStart);
    Model.Show();
    sync();
    ButtonOk->setFocus();
}

void TAnalParamWnd::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TAnalParamWnd::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Alt)
        RepaintButtonControls(this);
    QDialog::keyPressEvent(event);
}

void TAnalParamWnd::sync()
{
    m_syncing = true;
    const TAnalParamModel& m = Model;
    for (int i = 0; i < 3; ++i) {
        CheckLead[i]->setEnabled(m.LeadEnabled[i]);
        CheckLead[i]->setChecked(m.LeadChecked[i]);
        ComboLead[i]->setCurrentIndex(m.QualityIndex[i]);
        ComboLead[i]->setEnabled(m.QualityEnabled[i]);
        GridQuality->SetRowGrey(i, m.RowAbsent[i]);
    }
    ComboMain->clear();
    for (const std::string& item : m.MainItems)
        ComboMain->addItem(QString::fromStdString(item));
    ComboMain->setCurrentIndex(m.MainIndex);
    RadioFragment->setEnabled(m.FragmentEnabled);
    RadioFragment->setChecked(m.FragmentChecked);
    RadioAll->setChecked(!m.FragmentChecked);
    CheckPartial->setChecked(m.PartialChecked);
    CheckPartial->setEnabled(m.PartialEnabled);
    CheckPace->setChecked(m.PaceChecked);
    CheckPace->setEnabled(m.PaceEnabled);
    LabelBegin->setText(QString::fromStdString(m.BeginText));
    LabelDelay->setText(QString::fromStdString(m.DelayText));
    BevelWarn->setVisible(m.WarnVisible);
    LabelWarn->setText(QString::fromStdString(m.WarnText));
    ButtonOk->setGeometry(120, m.ButtonTop, 75, 25);
    ButtonCancel->setGeometry(214, m.ButtonTop, 75, 25);
    setFixedSize(409, m.ClientHeight);
    m_syncing = false;
}

void TAnalParamWnd::ButtonOkClick()
{
    Model.Ok();
    done(1);
}
