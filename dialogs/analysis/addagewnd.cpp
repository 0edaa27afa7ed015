/*
 * Asks for the upper bound of a new age category, leaving the rules to Model. FormShow takes the
 * lower limit from the model and empties the edit; each text change then asks the model whether Ok
 * may be pressed, and Ok hands the number to the model and closes with 1. Model.LowerAge has to be
 * set before FormShow runs, because the label and the edit's minimum are taken from the model
 * there.
 */
#include "dialogs/analysis/addagewnd.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include "widgets/controls/bevelbox.h"
#include "widgets/controls/numericedit.h"
#include "foundation/appsettings.h"

namespace {

constexpr int kAddAgeWndWidth = 184;
constexpr int kAddAgeWndHeight = 102;

} // namespace

TAddAgeWnd::TAddAgeWnd(TAppSettings& settings, QWidget* parent)
    : TFixedDialog(settings, QStringLiteral("AddAgeWnd"), QStringLiteral("Возрастная категория"),
        QSize(kAddAgeWndWidth, kAddAgeWndHeight), parent)
{
    makeOkCancel();

    auto* bevel = new TBevelBox(this);
    auto* labelNew = new QLabel(QStringLiteral("Новая возрастная категория"), bevel);
    LabelMin = new QLabel(bevel);
    LabelMin->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    EditAge = new TNumericEdit(bevel);
    EditAge->SetIncrement(1);
    EditAge->SetPrecision(0);
    EditAge->SetMaxValue(TAddAgeModel::MaxAge);
    EditAge->SetShowZero(false);
    EditAge->installEventFilter(this);
    auto* labelYears = new QLabel(QStringLiteral("лет"), bevel);
    ButtonOk->setEnabled(false);
    connect(EditAge, &QLineEdit::textChanged, this, [this] { EditAgeChange(); });

    bevel->setGeometry(8, 8, 168, 56);
    labelNew->setGeometry(8, 4, 152, 16);
    LabelMin->setGeometry(4, 26, 68, 21);
    EditAge->setGeometry(76, 26, 48, 21);
    labelYears->setGeometry(130, 26, 30, 21);
    ButtonOk->setGeometry(8, 70, 75, 25);
    ButtonCancel->setGeometry(101, 70, 75, 25);
    restorePlacement();
}

void TAddAgeWnd::FormShow()
{
    LabelMin->setText(QString::fromStdString(Model.LabelMin()));
    EditAge->SetMinValue(Model.MinAge());
    EditAge->clear();
    // Called directly because clearing an edit that is already empty emits no textChanged, and Ok
    // would keep its old state.
    EditAgeChange();
}

void TAddAgeWnd::EditAgeChange()
{
    // Emptiness is passed apart from the number, so the model can tell a missing entry from a
    // typed one.
    ButtonOk->setEnabled(Model.OkEnabled(EditAge->text().isEmpty(), EditAge->GetValue()));
}

void TAddAgeWnd::ButtonOkClick()
{
    // Stored before done(1), since the caller reads the model once the dialog has returned 1.
    Model.Accept(EditAge->CheckValue(EditAge->GetValue()));
    done(1);
}

bool TAddAgeWnd::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == EditAge && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (ButtonOk->isEnabled())
                ButtonOk->click();
            // Enter is swallowed even while Ok is disabled, so neither the edit nor the dialog's
            // own default-button handling acts on it.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
