/*
 * Lets the user pick one whole-number scale with an edit and a slider that mirror each other, and
 * delete earlier user values from a list. The caller's AmplitudeMode and Value enter the model in
 * FormShow, which must run before the controls mean anything, because the limits, the caption and
 * the list lines all come from the model. ButtonOkClick hands the entered number back to the model
 * and publishes the model's result in Value.
 */
#include "dialogs/setup/userscalewnd.h"

#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>

#include "widgets/controls/bevelbox.h"
#include "widgets/kit/speedbutton.h"
#include "widgets/controls/numericedit.h"
#include "widgets/controls/slider.h"
#include "foundation/appsettings.h"
#include "foundation/settings.h"
#include "widgets/kit/controlutils.h"

namespace {

constexpr int kUserScaleWndWidth = 336;
constexpr int kUserScaleWndHeight = 177;
constexpr int kMinimum = 2;

} // namespace

TUserScaleWnd::TUserScaleWnd(TAppSettings& settings, TSettingsStore& store, QWidget* parent)
    : TFixedDialog(settings, QStringLiteral("UserScaleWnd"), QStringLiteral("Масштаб панели ЭКГ"),
        QSize(kUserScaleWndWidth, kUserScaleWndHeight), parent)
    , m_store(store)
{
    auto* bevelBox = new TBevelBox(this);
    bevelBox->setGeometry(8, 8, kUserScaleWndWidth - 16, 128);
    KindLabel = new QLabel(bevelBox);
    KindLabel->setGeometry(10, 10, 140, 16);
    ValueEdit = new TNumericEdit(bevelBox);
    ValueEdit->SetMinValue(kMinimum);
    ValueEdit->SetIncrement(1);
    ValueEdit->SetPrecision(0);
    ValueEdit->SetShowZero(true);
    ValueEdit->setGeometry(10, 28, 60, 21);
    Slider = new TSlider(Qt::Horizontal, bevelBox);
    Slider->setMinimum(kMinimum);
    Slider->setTickInterval(5);
    Slider->setTickPosition(QSlider::TicksBelow);
    Slider->setGeometry(76, 26, 90, 28);
    SaveCheck = new QCheckBox(QStringLiteral("Сохранить как пользовательское значение"), bevelBox);
    SaveCheck->setGeometry(10, 100, 300, 18);
    auto* listTitle = new QLabel(QStringLiteral("Пользовательские значения"), bevelBox);
    listTitle->setGeometry(170, 10, 148, 16);
    ListBox = new QListWidget(bevelBox);
    ListBox->setGeometry(176, 28, 110, 64);
    ListBox->installEventFilter(this);
    DelButton = MakeSpeedButton(bevelBox, QStyle::SP_TrashIcon, QStringLiteral("Удалить значение"),
        QRect(294, 28, 22, 22), [this] { DelButtonClick(); });

    // The two handlers mirror each other's control, so the edit and the slider show the same
    // number whichever one the user moves.
    connect(ValueEdit, &TNumericEdit::OnChange, this,
        [this] { SetControlValueSilently(Slider, static_cast<int>(ValueEdit->GetValue())); });
    connect(
        Slider, &QSlider::valueChanged, this, [this](int position) { SetControlValueSilently(ValueEdit, position); });
    // A click on the row that is already current raises no currentRowChanged, so itemClicked is
    // needed to enable the button again after a focus loss has disabled it.
    connect(ListBox, &QListWidget::itemClicked, this, [this] { DelButton->setEnabled(ListBox->currentRow() >= 0); });
    connect(ListBox, &QListWidget::currentRowChanged, this, [this](int row) { DelButton->setEnabled(row >= 0); });

    makeOkCancel();

    restorePlacement();
}

void TUserScaleWnd::FormShow()
{
    // The model needs the mode and the value first: the caption, the maximum and the slider
    // position below are all asked from it.
    Model.AmplitudeMode = AmplitudeMode;
    Model.Value = Value;
    KindLabel->setText(QString::fromStdString(Model.KindText()));
    // The maxima are set before the position, since a slider clamps a new value to the range it
    // has at that moment.
    ValueEdit->SetMaxValue(Model.Maximum());
    Slider->setMaximum(Model.Maximum());
    // The slider's change puts the position into the edit.
    Slider->setValue(Model.SliderPosition());
    // setValue signals only a real change. A new slider already stands at the minimum 2, so a
    // position of 2 raises no signal and the edit must be filled here.
    SetControlValueSilently(ValueEdit, Slider->value());
    Model.Show(m_settings);
    fillList();
}

void TUserScaleWnd::fillList()
{
    ListBox->clear();
    for (const TUserScaleModel::TLine& line : Model.Lines())
        ListBox->addItem(QString::fromStdString(line.Text));
    // Nothing is selected after a refill. The button is disabled explicitly because a row that was
    // already -1 gives no change signal.
    ListBox->setCurrentRow(-1);
    DelButton->setEnabled(false);
}

void TUserScaleWnd::DelButtonClick()
{
    const int row = ListBox->currentRow();
    if (row < 0)
        return;
    // The row serves as the model's line index, which holds because fillList adds the items in the
    // order of Model.Lines().
    Model.DeleteLine(row);
    fillList();
    ValueEdit->setFocus();
}

void TUserScaleWnd::ButtonOkClick()
{
    Model.Ok(ValueEdit->GetValue(), SaveCheck->isChecked(), m_settings, m_store);
    // Value is taken from the model after Ok, not from the edit, and before done, so the caller
    // finds it set when the dialog ends.
    Value = Model.Value;
    done(1);
}

bool TUserScaleWnd::eventFilter(QObject* watched, QEvent* event)
{
    // Losing focus only disables the button; the row stays current, and the event still goes on to
    // the base class.
    if (watched == ListBox && event->type() == QEvent::FocusOut)
        DelButton->setEnabled(false);
    return TFixedDialog::eventFilter(watched, event);
}
