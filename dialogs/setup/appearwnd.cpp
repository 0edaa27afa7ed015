/*
 * Builds the appearance dialog in code and moves values between its controls and the model. The
 * constructor creates the controls and records each beside its model field in m_numbers or
 * m_flags; FormCreate then loads the model and shows it through those lists. While the dialog is
 * open only a grid choice runs a model rule, in GridComboChange. ButtonOkClick reads the controls
 * back through the same lists and passes the model and the colour frame's working copy on to the
 * settings and the store.
 */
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

// The lines keep the order of items, so currentIndex is the code that the model stores. The parent
// owns the combo box.
QComboBox* MakeCombo(QWidget* parent, const std::vector<std::string>& items, const QRect& geometry)
{
    auto* combo = new QComboBox(parent);
    for (const std::string& item : items)
        combo->addItem(QString::fromStdString(item));
    combo->setGeometry(geometry);
    return combo;
}

// The edits here all serve int fields, hence the increment of 1 and the precision of 0; only the
// range and the place differ.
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

// A panel box: "Амплитуда" and "Скорость" with their lists in the first two rows, named
// <prefix>AmplCombo and <prefix>SpeedCombo.
struct TPanelBox
{
    TBevelBox* Box;
    QComboBox* Amplitude;
    QComboBox* Speed;
};

// Returns the box with its two lists so that the constructor can add rows below them and bind the
// lists to model fields. With a box 172 wide the lists start at 172 - 8 - 90 = 74, and the labels,
// from 10 and 60 wide, end 4 pixels before them.
TPanelBox MakePanelBox(QWidget* parent, const QString& caption, const QRect& geometry, const QString& prefix)
{
    auto* box = new TBevelBox(caption, parent);
    box->setGeometry(geometry);
    const int top = box->FrameTop() + 10;
    const int controlLeft = geometry.width() - 8 - 90;
    MakeLabel(QStringLiteral("Амплитуда"), box, QRect(10, top + 3, controlLeft - 14, 16));
    auto* amplitude = MakeCombo(box, TAppearModel::AmplitudeItems(), QRect(controlLeft, top, 90, 21));
    amplitude->setObjectName(prefix + QStringLiteral("AmplCombo"));
    MakeLabel(QStringLiteral("Скорость"), box, QRect(10, top + kRow + 3, controlLeft - 14, 16));
    auto* speed = MakeCombo(box, TAppearModel::SpeedItems(), QRect(controlLeft, top + kRow, 90, 21));
    speed->setObjectName(prefix + QStringLiteral("SpeedCombo"));
    return { box, amplitude, speed };
}

int EditValue(const TNumericEdit* edit)
{
    return static_cast<int>(edit->GetValue()); // truncated, as the numbers are taken
}

// A list's chosen line or an edit's number.
int NumberValue(const QWidget* control)
{
    // Whatever is not a combo box is cast to TNumericEdit without a check, so m_numbers may hold
    // these two kinds of control only. A third kind needs its own branch here.
    if (const auto* combo = qobject_cast<const QComboBox*>(control))
        return combo->currentIndex();
    return EditValue(static_cast<const TNumericEdit*>(control));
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
    // The combo box and the step edit are kept as members because GridComboChange works on them
    // after construction.
    GridCombo = MakeCombo(ecgBevel, TAppearModel::GridItems(), QRect(214, ecgTop, 110, 21));
    GridEdit = MakeEdit(ecgBevel, 2, 20, QRect(330, ecgTop, 50, 21));
    // Choosing the item already shown counts as a choice too.
    connect(GridCombo, &QComboBox::activated, this, [this](int index) { GridComboChange(index); });
    // Ties each check box's object name and text to the model switch it shows, in the order from
    // top to bottom.
    const struct
    {
        const char* name;
        QString text;
        bool TAppearModel::*value;
    } checks[] = {
        { "HrateCheck", QStringLiteral("Показывать интервалы RR над панелью ЭКГ как мгновенную ЧСС"),
            &TAppearModel::RRAsHrate },
        { "HintCheck", QStringLiteral("Отображать всплывающие справочные сообщения в панели ЭКГ"),
            &TAppearModel::Tooltips },
        { "ShowQrsCheck", QStringLiteral("Показывать метки зубцов PQRS-T над комплексами в панели ЭКГ"),
            &TAppearModel::ShowPQRST },
        { "HideLeadCheck", QStringLiteral("Скрывать отведения, не включенные в последнюю сессию анализа"),
            &TAppearModel::HideLeads },
        { "HollowCheck", QStringLiteral("Выделять цветом промежутки между комплексами QRS"), &TAppearModel::HollowQRS },
    };
    // The bound of 5 has to match the number of rows in checks. The boxes stand 20 pixels apart,
    // the last one at ecgTop + 28 + 80.
    for (int i = 0; i < 5; ++i) {
        auto* check = MakeNamedControl<QCheckBox>(
            ecgBevel, checks[i].name, QRect(10, ecgTop + 28 + i * 20, leftWidth - 20, 18));
        check->setText(checks[i].text);
        m_flags.emplace_back(check, checks[i].value);
    }

    constexpr int panelTop = 164;
    constexpr int panelHeight = 132;
    // Three panels and two gaps of 6 fill the width of the ECG box: (528 - 12) / 3 = 172, so they
    // start at 8, 186 and 364 and the last one ends at 536, where the ECG box ends too.
    constexpr int panelWidth = (leftWidth - 12) / 3;
    const TPanelBox comp = MakePanelBox(
        this, QStringLiteral("Панель комплексов"), QRect(8, panelTop, panelWidth, panelHeight), QStringLiteral("Comp"));
    const TPanelBox vio = MakePanelBox(this, QStringLiteral("Нарушения и эпизоды"),
        QRect(8 + panelWidth + 6, panelTop, panelWidth, panelHeight), QStringLiteral("Vio"));
    const TPanelBox quant = MakePanelBox(this, QStringLiteral("Панель квантов"),
        QRect(8 + 2 * (panelWidth + 6), panelTop, panelWidth, panelHeight), QStringLiteral("Quant"));
    // Two rows below the lists' top, plus 2 pixels. It is measured on the first panel and used for
    // the second as well, as both have the same height and kind of caption.
    const int rowTop = comp.Box->FrameTop() + 12 + 2 * kRow;
    const int editLeft = panelWidth - 8 - 50;
    const std::pair<TBevelBox*, const char*> columnBoxes[]
        = { { comp.Box, "CompColsEdit" }, { vio.Box, "VioColsEdit" } };
    TNumericEdit* columns[2] {};
    // Only the first two panels have a column count; the quantum panel has just its two lists.
    for (int i = 0; i < 2; ++i) {
        const auto [box, name] = columnBoxes[i];
        MakeLabel(QStringLiteral("Количество колонок"), box, QRect(10, rowTop - 4, editLeft - 12, 28))
            ->setWordWrap(true);
        columns[i] = MakeEdit(box, 3, 20, QRect(editLeft, rowTop, 50, 21));
        columns[i]->setObjectName(QString::fromLatin1(name));
    }
    const int depthTop = rowTop + kRow + 6;
    MakeLabel(QStringLiteral("Глубина"), comp.Box, QRect(10, depthTop - 3, editLeft - 12, 14));
    MakeLabel(QStringLiteral("суперимпозиции"), comp.Box, QRect(10, depthTop + 10, editLeft - 12, 14));
    auto* imposeDepth = MakeEdit(comp.Box, 1, 1000, QRect(editLeft, depthTop, 50, 21));
    imposeDepth->setObjectName(QStringLiteral("ImposeDepthEdit"));
    // Filled only once all these controls exist, since the pointers are copied here. A control
    // left out would neither show its value nor give it back on Ok.
    m_numbers = { { GridCombo, &TAppearModel::GridType }, { GridEdit, &TAppearModel::GridStep },
        { comp.Amplitude, &TAppearModel::CompAmpl }, { comp.Speed, &TAppearModel::CompSpeed },
        { columns[0], &TAppearModel::CompCols }, { imposeDepth, &TAppearModel::ImposeDepth },
        { vio.Amplitude, &TAppearModel::VioAmpl }, { vio.Speed, &TAppearModel::VioSpeed },
        { columns[1], &TAppearModel::VioCols }, { quant.Amplitude, &TAppearModel::QuantAmpl },
        { quant.Speed, &TAppearModel::QuantSpeed } };

    ColorFrame = new TColorFrame(this);
    // Takes what is left beside the ECG box: it starts at 544, is 884 - 528 - 24 = 332 wide and so
    // leaves 8 pixels at the right. Its height of 288 makes it end at 296, level with the panels.
    ColorFrame->setGeometry(8 + leftWidth + 8, 8, kAppearWndWidth - leftWidth - 24, panelTop + panelHeight - 8);

    makeOkCancel();

    FormCreate();
}

void TAppearWnd::FormCreate()
{
    restorePlacement();
    // The model has to be loaded before showModel, which would otherwise put the model's initial
    // values into the controls.
    Model.Load(m_settings);
    showModel();
    ColorFrame->Init(m_colors);
    // Changes only the weight: each control gets a copy of its own font back, so family and size
    // stay.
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
    for (const auto& [control, value] : m_numbers)
        SetControlValueSilently(control, Model.*value);
    for (const auto& [check, value] : m_flags)
        SetControlValueSilently(check, Model.*value);
    // Takes the state that Load worked out. The grid combo box reports through activated, which Qt
    // emits for the user's choices only, so filling it does not run the stricter rule of
    // ChooseGrid.
    GridEdit->setEnabled(Model.GridStepEnabled);
}

void TAppearWnd::GridComboChange(int type)
{
    // Takes the step typed since the last update before the rule runs. With 5 in the model, 8
    // typed and type 4 chosen, the edit keeps 8; without this line it would fall back to 5. For
    // types 2 and 3 ChooseGrid replaces it with 10 anyway.
    Model.GridStep = EditValue(GridEdit);
    Model.ChooseGrid(type);
    SetControlValueSilently(GridEdit, Model.GridStep);
    GridEdit->setEnabled(Model.GridStepEnabled);
}

void TAppearWnd::ButtonOkClick()
{
    // Until here the edits live in the controls and the working copies, which is why closing the
    // dialog another way leaves the settings alone. The step is read even when its edit is
    // disabled, so the 10 shown for type 2 is what gets stored.
    for (const auto& [control, value] : m_numbers)
        Model.*value = NumberValue(control);
    for (const auto& [check, value] : m_flags)
        Model.*value = check->isChecked();
    ColorFrame->Apply(m_colors, m_settings, m_store);
    Model.Ok(m_settings, m_store);
    done(1);
}
