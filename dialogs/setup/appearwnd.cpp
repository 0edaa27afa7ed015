#include "dialogs/setup/appearwnd.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include "widgets/controls/bevelbox.h"
#include "widgets/controls/numericedit.h"
#include "dialogs/setup/colorframe.h"
#include "foundation/appsettings.h"
#include "foundation/colortable.h"
#include "foundation/settings.h"
#include "widgets/kit/controlutils.h"

namespace {

constexpr int kAppearWndWidth = 884;
constexpr int kAppearWndHeight = 338;
constexpr int kRow = 24;

QComboBox* MakeCombo(QWidget* parent, const std::vector<std::string>& items, const QRect& geometry)
{
    auto* combo = new QComboBox(parent);
    for (const std::string& item : items)
        combo->addItem(QString::fromStdString(item));
    combo->setGeometry(geometry);
    return combo;
}

TNumericEdit* MakeEdit(QWidget* parent, int minimum, int maximum, const QRect& geometry)
{
    auto* edit = new TNumericEdit(parent);
    edit->SetMinValue(minimum);
    edit->SetMaxValue(maximum);
    edit->SetIncrement(1);
    edit->SetPrecision(0);
    edit->SetShowZero(true);
    edit->setGeometry(geometry);
    return edit;
}

// A panel box: "Амплитуда" and "Скорость" with their lists in the first two rows.
TBevelBox* MakePanelBox(
    QWidget* parent, const QString& caption, const QRect& geometry, QComboBox*& amplitude, QComboBox*& speed)
{
    auto* box = new TBevelBox(caption, parent);
    box->setGeometry(geometry);
    const int top = box->FrameTop() + 10;
    const int controlLeft = geometry.width() - 8 - 90;
    MakeLabel(QStringLiteral("Амплитуда"), box, QRect(10, top + 3, controlLeft - 14, 16));
    amplitude = MakeCombo(box, TAppearModel::AmplitudeItems(), QRect(controlLeft, top, 90, 21));
    MakeLabel(QStringLiteral("Скорость"), box, QRect(10, top + kRow + 3, controlLeft - 14, 16));
    speed = MakeCombo(box, TAppearModel::SpeedItems(), QRect(controlLeft, top + kRow, 90, 21));
    return box;
}

int EditValue(const TNumericEdit* edit)
{
    return static_cast<int>(edit->GetValue()); // truncated, as the numbers are taken
}

} // namespace

TAppearWnd::TAppearWnd(TAppSettings& settings, TColorTable& colors, TSettingsStore& store, QWidget* parent)
    : TFixedDialog(settings, QStringLiteral("AppearWnd"), QStringLiteral("Внешний вид"),
        QSize(kAppearWndWidth, kAppearWndHeight), parent)
    , m_colors(colors)
    , m_store(store)
{

    constexpr int leftWidth = 528;
    auto* ecgBevel = new TBevelBox(QStringLiteral("Отображение ЭКГ"), this);
    ecgBevel->setGeometry(8, 8, leftWidth, 150);
    const int ecgTop = ecgBevel->FrameTop() + 10;
    MakeLabel(QStringLiteral("Тип и шаг сетки в панелях ЭКГ (мм)"), ecgBevel, QRect(10, ecgTop + 3, 200, 16));
    GridCombo = MakeCombo(ecgBevel, TAppearModel::GridItems(), QRect(214, ecgTop, 110, 21));
    GridEdit = MakeEdit(ecgBevel, 2, 20, QRect(330, ecgTop, 50, 21));
    // Choosing the item already shown counts as a choice too.
    connect(GridCombo, &QComboBox::activated, this, [this](int index) { GridComboChange(index); });
    const QString checkTexts[] = {
        QStringLiteral("Показывать интервалы RR над панелью ЭКГ как мгновенную ЧСС"),
        QStringLiteral("Отображать всплывающие справочные сообщения в панели ЭКГ"),
        QStringLiteral("Показывать метки зубцов PQRS-T над комплексами в панели ЭКГ"),
        QStringLiteral("Скрывать отведения, не включенные в последнюю сессию анализа"),
        QStringLiteral("Выделять цветом промежутки между комплексами QRS"),
    };
    QCheckBox** checks[] = { &HrateCheck, &HintCheck, &ShowQrsCheck, &HideLeadCheck, &HollowCheck };
    for (int i = 0; i < 5; ++i) {
        *checks[i] = new QCheckBox(checkTexts[i], ecgBevel);
        (*checks[i])->setGeometry(10, ecgTop + 28 + i * 20, leftWidth - 20, 18);
    }

    constexpr int panelTop = 164;
    constexpr int panelHeight = 132;
    constexpr int panelWidth = (leftWidth - 12) / 3;
    auto* compBevel = MakePanelBox(this, QStringLiteral("Панель комплексов"),
        QRect(8, panelTop, panelWidth, panelHeight), CompAmplCombo, CompSpeedCombo);
    auto* vioBevel = MakePanelBox(this, QStringLiteral("Нарушения и эпизоды"),
        QRect(8 + panelWidth + 6, panelTop, panelWidth, panelHeight), VioAmplCombo, VioSpeedCombo);
    MakePanelBox(this, QStringLiteral("Панель квантов"),
        QRect(8 + 2 * (panelWidth + 6), panelTop, panelWidth, panelHeight), QuantAmplCombo, QuantSpeedCombo);
    const int rowTop = compBevel->FrameTop() + 12 + 2 * kRow;
    const int editLeft = panelWidth - 8 - 50;
    for (auto [box, edit] : { std::pair { compBevel, &CompColsEdit }, { vioBevel, &VioColsEdit } }) {
        MakeLabel(QStringLiteral("Количество колонок"), box, QRect(10, rowTop - 4, editLeft - 12, 28))
            ->setWordWrap(true);
        *edit = MakeEdit(box, 3, 20, QRect(editLeft, rowTop, 50, 21));
    }
    const int depthTop = rowTop + kRow + 6;
    MakeLabel(QStringLiteral("Глубина"), compBevel, QRect(10, depthTop - 3, editLeft - 12, 14));
    MakeLabel(QStringLiteral("суперимпозиции"), compBevel, QRect(10, depthTop + 10, editLeft - 12, 14));
    ImposeDepthEdit = MakeEdit(compBevel, 1, 1000, QRect(editLeft, depthTop, 50, 21));

    ColorFrame = new TColorFrame(this);
    ColorFrame->setGeometry(8 + leftWidth + 8, 8, kAppearWndWidth - leftWidth - 24, panelTop + panelHeight - 8);

    makeOkCancel();

    FormCreate();
}

void TAppearWnd::FormCreate()
{
    restorePlacement();
    Model.Load(m_settings);
    showModel();
    ColorFrame->Init(m_colors);
    for (QWidget* control :
        std::initializer_list<QWidget*> { ColorFrame->ListBox, ColorFrame->ButtomCustom, ColorFrame->ButtonDefault }) {
        QFont normal = control->font();
        normal.setBold(false);
        control->setFont(normal);
    }
    ColorFrame->ListBox->setFocus();
}

void TAppearWnd::showModel()
{
    SetControlValueSilently(GridCombo, Model.GridType);
    SetControlValueSilently(GridEdit, Model.GridStep);
    GridEdit->setEnabled(Model.GridStepEnabled);
    SetControlValueSilently(HrateCheck, Model.RRAsHrate);
    SetControlValueSilently(HintCheck, Model.Tooltips);
    SetControlValueSilently(ShowQrsCheck, Model.ShowPQRST);
    SetControlValueSilently(HideLeadCheck, Model.HideLeads);
    SetControlValueSilently(HollowCheck, Model.HollowQRS);
    SetControlValueSilently(CompAmplCombo, Model.CompAmpl);
    SetControlValueSilently(CompSpeedCombo, Model.CompSpeed);
    SetControlValueSilently(CompColsEdit, Model.CompCols);
    SetControlValueSilently(ImposeDepthEdit, Model.ImposeDepth);
    SetControlValueSilently(VioAmplCombo, Model.VioAmpl);
    SetControlValueSilently(VioSpeedCombo, Model.VioSpeed);
    SetControlValueSilently(VioColsEdit, Model.VioCols);
    SetControlValueSilently(QuantAmplCombo, Model.QuantAmpl);
    SetControlValueSilently(QuantSpeedCombo, Model.QuantSpeed);
}

void TAppearWnd::GridComboChange(int type)
{
    Model.GridStep = EditValue(GridEdit);
    Model.ChooseGrid(type);
    SetControlValueSilently(GridEdit, Model.GridStep);
    GridEdit->setEnabled(Model.GridStepEnabled);
}

void TAppearWnd::ButtonOkClick()
{
    Model.GridType = GridCombo->currentIndex();
    Model.GridStep = EditValue(GridEdit);
    Model.RRAsHrate = HrateCheck->isChecked();
    Model.Tooltips = HintCheck->isChecked();
    Model.ShowPQRST = ShowQrsCheck->isChecked();
    Model.HideLeads = HideLeadCheck->isChecked();
    Model.HollowQRS = HollowCheck->isChecked();
    Model.CompAmpl = CompAmplCombo->currentIndex();
    Model.CompSpeed = CompSpeedCombo->currentIndex();
    Model.CompCols = EditValue(CompColsEdit);
    Model.ImposeDepth = EditValue(ImposeDepthEdit);
    Model.VioAmpl = VioAmplCombo->currentIndex();
    Model.VioSpeed = VioSpeedCombo->currentIndex();
    Model.VioCols = EditValue(VioColsEdit);
    Model.QuantAmpl = QuantAmplCombo->currentIndex();
    Model.QuantSpeed = QuantSpeedCombo->currentIndex();
    ColorFrame->Apply(m_colors, m_settings, m_store);
    Model.Ok(m_settings, m_store);
    done(1);
}
