/*
 * Builds the dialog's controls and keeps them a mirror of Model. Each list and check box is stored
 * beside a pointer to the model member it shows, and showModel walks these pairs to redraw them. A
 * user's action travels the other way: the signal changes the model, and where that can affect
 * other controls the window is redrawn from it. The caller sets the capabilities in Model before
 * showing, since FormShow computes both the control state and the layout from them.
 */
#include "recorder/customexwnd.h"

#include <functional>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>

#include "widgets/controls/bevelbox.h"
#include "widgets/pagepieces/pagecontext.h"

namespace {

constexpr int customExWidth = 460;

void fillCustomExCombo(QComboBox* combo, const TCustomExModel::TCombo& state)
{
    // Refilling changes the current index several times; the blocker keeps those steps from
    // reaching listeners as if they were choices.
    const QSignalBlocker blocker(combo);
    combo->clear();
    for (const auto& item : state.Items)
        combo->addItem(item.Text, item.Number);
    // Has to follow the filling, because Qt selects the first item added to an empty list. An
    // index of -1 shows no selection.
    combo->setCurrentIndex(state.Index);
    combo->setEnabled(state.Enabled);
}

void showCustomExCheck(QCheckBox* check, const TCustomExModel::TCheck& state)
{
    const QSignalBlocker blocker(check);
    check->setChecked(state.Checked);
    check->setEnabled(state.Enabled);
}

} // namespace

TCustomExWnd::TCustomExWnd(const TPageContext& context, QWidget* parent)
    : TFixedDialog(context.Settings, QStringLiteral("CustomExWnd"), QStringLiteral("Дополнительные параметры"),
        QSize(customExWidth, 206), parent)
{
    auto label = [](const char* name, const char* text, int top, QWidget* parentWidget) {
        auto* l = new QLabel(QString::fromUtf8(text), parentWidget);
        l->setObjectName(QString::fromLatin1(name));
        l->setGeometry(12, top, 250, 21);
    };
    // A list showing the model's `state`; a choice the model takes as it is unless `change`
    // handles it.
    auto combo = [this](const char* name, int top, QWidget* parentWidget, TCustomExModel::TCombo TCustomExModel::*state,
                     std::function<void(int)> change = {}) {
        auto* c = new QComboBox(parentWidget);
        c->setObjectName(QString::fromLatin1(name));
        c->setGeometry(266, top, 166, 21);
        // The default handler stores the index without a redraw, which is enough for a list that
        // no other control depends on.
        if (!change)
            change = [this, state](int index) { (Model.*state).Index = index; };
        connect(c, qOverload<int>(&QComboBox::activated), this, change);
        m_combos.emplace_back(c, state);
        return c;
    };
    auto check = [this](const char* name, const char* text, int top, QWidget* parentWidget,
                     TCustomExModel::TCheck TCustomExModel::*state) {
        auto* c = new QCheckBox(QString::fromUtf8(text), parentWidget);
        c->setObjectName(QString::fromLatin1(name));
        c->setGeometry(12, top, 420, 19);
        // `clicked` is emitted for the user's clicks and not by setChecked, so a redraw does not
        // feed back into the model.
        connect(c, &QCheckBox::clicked, this, [this, state](bool checked) { (Model.*state).Checked = checked; });
        m_checks.emplace_back(c, state);
        return c;
    };

    auto* bevelBox = new TBevelBox(QStringLiteral("Расширенные параметры регистрации ЭКГ"), this);
    bevelBox->setGeometry(8, 4, customExWidth - 16, 114);
    label("LabelADCFreq", "Частота дискретизации при оцифровке ЭКГ", 18, bevelBox);
    combo("ComboADCFreq", 18, bevelBox, &TCustomExModel::ComboADCFreq, [this](int index) {
        Model.ComboADCFreqChange(index);
        showModel();
    });
    label("LabelPaceFreq", "Частота дискретизации каналов стимулятора", 42, bevelBox);
    combo("ComboPaceFreq", 42, bevelBox, &TCustomExModel::ComboPaceFreq,
        [this](int index) { Model.ComboPaceFreqChange(index); });
    auto* piece = check("CheckPiece", "Разрешить продолжительную запись ЭКГ с заменой батарей", 66, bevelBox,
        &TCustomExModel::CheckPiece);
    // Qt runs slots in the order they were connected. The one made inside `check` stores the new
    // tick first, so CheckPieceClick already sees it in the model; connected the other way round,
    // it would work with the old tick.
    connect(piece, &QCheckBox::clicked, this, [this] { CheckPieceClick(); });
    label("LabelLimitRec", "Ограничить продолжительность исследования", 88, bevelBox);
    combo("ComboLimitRec", 88, bevelBox, &TCustomExModel::ComboLimitRec);

    BevelExpress = new TBevelBox(QStringLiteral("Экспресс-анализ ЭКГ"), this);
    BevelExpress->setGeometry(8, 122, customExWidth - 16, 62);
    check("CheckScreening", "Разрешить экспресс-анализ ЭКГ и скрининг нарушений ритма", 18, BevelExpress,
        &TCustomExModel::CheckScreening);
    check("CheckOSD", "Отображать на дисплее результаты экспресс-анализа", 38, BevelExpress, &TCustomExModel::CheckOSD);

    BevelDynamic = new TBevelBox(QStringLiteral("Динамический диапазон"), this);
    label("LabelGainOA", "Усиление каналов ЭКГ", 18, BevelDynamic);
    // The helper puts lists at 266, where one 166 wide would reach 432 and stick out of this box,
    // 356 wide. Moved to 180 it ends at 346.
    combo("ComboGainOA", 18, BevelDynamic, &TCustomExModel::ComboGainOA)->move(180, 18);
    label("LabelAccRange", "Диапазон акселерометра", 42, BevelDynamic);
    combo("ComboAccRange", 42, BevelDynamic, &TCustomExModel::ComboAccRange)->move(180, 42);

    makeOkCancel();
    restorePlacement();
    // Gives the controls their items at once, before the first showing; FormShow fills them again
    // from the capabilities.
    showModel();
}

void TCustomExWnd::FormShow()
{
    // Must come first: LayoutTop and ExpressVisible are computed by this call.
    Model.FormShow();
    // Without the express box the top is 125 and the height 125 + 81 = 206, the constructor's
    // size. With it the top is 190, below the box's end at 184, and the height 271.
    const int y = Model.LayoutTop;
    BevelExpress->setVisible(Model.ExpressVisible);
    BevelDynamic->setGeometry(8, y, 356, 70);
    // The buttons start at 460 - 87 = 373, to the right of the dynamic-range box, which ends at
    // 364.
    ButtonOk->move(customExWidth - 87, y + 14);
    ButtonCancel->move(customExWidth - 87, y + 44);
    setFixedSize(customExWidth, y + 81);
    showModel();
}

void TCustomExWnd::CheckPieceClick()
{
    Model.CheckPieceClick();
    // The tick can lock the ECG rate list and change its selection, so the controls are redrawn
    // after the model has decided.
    showModel();
}

void TCustomExWnd::ButtonOkClick()
{
    // The values are committed before the dialog closes, because the caller reads them once it has
    // returned 1.
    Model.ButtonOkClick();
    done(1);
}

void TCustomExWnd::showModel()
{
    // The stored member pointers are applied to this window's Model at each call, so they stay
    // valid when the item vectors inside it are replaced.
    for (const auto& [combo, state] : m_combos)
        fillCustomExCombo(combo, Model.*state);
    for (const auto& [check, state] : m_checks)
        showCustomExCheck(check, Model.*state);
}
