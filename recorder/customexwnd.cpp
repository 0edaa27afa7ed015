#include "recorder/customexwnd.h"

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
    const QSignalBlocker blocker(combo);
    combo->clear();
    for (const auto& item : state.Items)
        combo->addItem(item.Text, item.Number);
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
    auto label = [this](const char* name, const char* text, int top, QWidget* parentWidget) {
        auto* l = new QLabel(QString::fromUtf8(text), parentWidget);
        l->setObjectName(QString::fromLatin1(name));
        l->setGeometry(12, top, 250, 21);
        return l;
    };
    auto combo = [this](const char* name, int top, QWidget* parentWidget) {
        auto* c = new QComboBox(parentWidget);
        c->setObjectName(QString::fromLatin1(name));
        c->setGeometry(266, top, 166, 21);
        return c;
    };

    auto* bevelBox = new TBevelBox(QStringLiteral("Расширенные параметры регистрации ЭКГ"), this);
    bevelBox->setGeometry(8, 4, customExWidth - 16, 114);
    label("LabelADCFreq", "Частота дискретизации при оцифровке ЭКГ", 18, bevelBox);
    ComboADCFreq = combo("ComboADCFreq", 18, bevelBox);
    label("LabelPaceFreq", "Частота дискретизации каналов стимулятора", 42, bevelBox);
    ComboPaceFreq = combo("ComboPaceFreq", 42, bevelBox);
    CheckPiece = new QCheckBox(QStringLiteral("Разрешить продолжительную запись ЭКГ с заменой батарей"), bevelBox);
    CheckPiece->setObjectName(QStringLiteral("CheckPiece"));
    CheckPiece->setGeometry(12, 66, 420, 19);
    label("LabelLimitRec", "Ограничить продолжительность исследования", 88, bevelBox);
    ComboLimitRec = combo("ComboLimitRec", 88, bevelBox);

    BevelExpress = new TBevelBox(QStringLiteral("Экспресс-анализ ЭКГ"), this);
    BevelExpress->setGeometry(8, 122, customExWidth - 16, 62);
    CheckScreening
        = new QCheckBox(QStringLiteral("Разрешить экспресс-анализ ЭКГ и скрининг нарушений ритма"), BevelExpress);
    CheckScreening->setObjectName(QStringLiteral("CheckScreening"));
    CheckScreening->setGeometry(12, 18, 420, 19);
    CheckOSD = new QCheckBox(QStringLiteral("Отображать на дисплее результаты экспресс-анализа"), BevelExpress);
    CheckOSD->setObjectName(QStringLiteral("CheckOSD"));
    CheckOSD->setGeometry(12, 38, 420, 19);

    BevelDynamic = new TBevelBox(QStringLiteral("Динамический диапазон"), this);
    label("LabelGainOA", "Усиление каналов ЭКГ", 18, BevelDynamic);
    ComboGainOA = combo("ComboGainOA", 18, BevelDynamic);
    label("LabelAccRange", "Диапазон акселерометра", 42, BevelDynamic);
    ComboAccRange = combo("ComboAccRange", 42, BevelDynamic);
    for (QComboBox* c : { ComboGainOA, ComboAccRange })
        c->setGeometry(180, c->y(), 166, 21);

    makeOkCancel();

    connect(CheckPiece, &QCheckBox::clicked, this, [this](bool checked) {
        Model.CheckPiece.Checked = checked;
        CheckPieceClick();
    });
    connect(ComboADCFreq, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        Model.ComboADCFreqChange(index);
        showModel();
    });
    connect(ComboPaceFreq, qOverload<int>(&QComboBox::activated), this,
        [this](int index) { Model.ComboPaceFreqChange(index); });
    connect(ComboLimitRec, qOverload<int>(&QComboBox::activated), this,
        [this](int index) { Model.ComboLimitRec.Index = index; });
    connect(ComboGainOA, qOverload<int>(&QComboBox::activated), this,
        [this](int index) { Model.ComboGainOA.Index = index; });
    connect(ComboAccRange, qOverload<int>(&QComboBox::activated), this,
        [this](int index) { Model.ComboAccRange.Index = index; });
    connect(
        CheckScreening, &QCheckBox::clicked, this, [this](bool checked) { Model.CheckScreening.Checked = checked; });
    connect(CheckOSD, &QCheckBox::clicked, this, [this](bool checked) { Model.CheckOSD.Checked = checked; });

    restorePlacement();
    showModel();
}

void TCustomExWnd::FormShow()
{
    Model.FormShow();
    const int y = Model.LayoutTop;
    BevelExpress->setVisible(Model.ExpressVisible);
    BevelDynamic->setGeometry(8, y, 356, 70);
    ButtonOk->move(customExWidth - 87, y + 14);
    ButtonCancel->move(customExWidth - 87, y + 44);
    setFixedSize(customExWidth, y + 81);
    showModel();
}

void TCustomExWnd::CheckPieceClick()
{
    Model.CheckPieceClick();
    showModel();
}

void TCustomExWnd::ButtonOkClick()
{
    Model.ButtonOkClick();
    done(1);
}

void TCustomExWnd::showModel()
{
    fillCustomExCombo(ComboADCFreq, Model.ComboADCFreq);
    fillCustomExCombo(ComboPaceFreq, Model.ComboPaceFreq);
    fillCustomExCombo(ComboLimitRec, Model.ComboLimitRec);
    fillCustomExCombo(ComboGainOA, Model.ComboGainOA);
    fillCustomExCombo(ComboAccRange, Model.ComboAccRange);
    showCustomExCheck(CheckPiece, Model.CheckPiece);
    showCustomExCheck(CheckScreening, Model.CheckScreening);
    showCustomExCheck(CheckOSD, Model.CheckOSD);
}
