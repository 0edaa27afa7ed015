/*
 * Builds the averaging, scale and heart-rate controls of a trend panel, its scroll bar, and the
 * popup items that mirror them. The controls hold the state: Follow copies it into the menu, which
 * is needed before each showing, while a chosen item acts back through a callback or the check
 * box. Widgets and actions belong to their Qt parents, so the returned structs are plain sets of
 * pointers that may be copied but not used after the parent is gone.
 */
#include "widgets/pagepieces/trendparams.h"

#include <algorithm>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>

#include "widgets/controls/numericedit.h"
#include "widgets/controls/slider.h"

TTrendParamControls MakeTrendParamControls(QWidget* panel, bool ticks)
{
    TTrendParamControls c;
    c.MeanLabel = new QLabel(QStringLiteral("Усреднение трендов"), panel);
    c.MeanLabel->move(8, 22);
    c.SecsLabel = new QLabel(QStringLiteral("(сек)"), panel);
    c.SecsLabel->move(142, 22);
    c.MeanCombo = new QComboBox(panel);
    c.MeanCombo->setObjectName(QStringLiteral("MeanCombo"));
    c.MeanCombo->addItems({ QStringLiteral("1 минута"), QStringLiteral("2 минуты"), QStringLiteral("Автоматическое"),
        QStringLiteral("Произвольное") });
    // Starting values are set here, before the page can connect its handlers, so they trigger none
    // of the page's code.
    c.MeanCombo->setCurrentIndex(2);
    c.MeanCombo->setGeometry(8, 38, 126, 21);
    c.MeanEdit = new TNumericEdit(panel);
    c.MeanEdit->setObjectName(QStringLiteral("MeanEdit"));
    c.MeanEdit->SetMinValue(10);
    c.MeanEdit->SetMaxValue(3600);
    c.MeanEdit->SetIncrement(1);
    c.MeanEdit->SetValue(120);
    c.MeanEdit->setGeometry(142, 38, 50, 21);
    c.ScaleLabel = new QLabel(QStringLiteral("Масштаб"), panel);
    c.ScaleLabel->move(8, 64);
    c.ScaleSlider = new TSlider(Qt::Horizontal, panel);
    c.ScaleSlider->setObjectName(QStringLiteral("ScaleSlider"));
    c.ScaleSlider->setRange(50, 200);
    c.ScaleSlider->setValue(109);
    c.ScaleSlider->setPageStep(10);
    if (ticks) {
        c.ScaleSlider->setTickInterval(10);
        c.ScaleSlider->setTickPosition(QSlider::TicksBothSides);
    }
    c.ScaleSlider->setFocusPolicy(Qt::NoFocus);
    c.ScaleSlider->setGeometry(50, 60, 142, 22);
    c.FixHrtCheck = new QCheckBox(QStringLiteral("Зафиксировать тренд ЧСС"), panel);
    c.FixHrtCheck->setObjectName(QStringLiteral("FixHrtCheck"));
    c.FixHrtCheck->move(8, 82);
    return c;
}

// The offsets reproduce the starting layout at a width of 200: the combo box is 200 - 74 = 126
// wide, the seconds stand at 200 - 58 = 142 and the slider is 142 wide. Narrow panels clamp the
// widths to 0.
void TTrendParamControls::Arrange(int panelWidth) const
{
    MeanCombo->resize(std::max(panelWidth - 74, 0), MeanCombo->height());
    SecsLabel->move(panelWidth - 58, SecsLabel->y());
    MeanEdit->move(panelWidth - 58, MeanEdit->y());
    ScaleSlider->resize(std::max(panelWidth - 58, 0), ScaleSlider->height());
}

QScrollBar* MakeTrendScrollBar(QWidget* panel)
{
    auto* bar = new QScrollBar(Qt::Horizontal, panel);
    bar->setObjectName(QStringLiteral("ScrollBar"));
    bar->setSingleStep(4);
    bar->setPageStep(16);
    bar->setFocusPolicy(Qt::NoFocus);
    return bar;
}

void FitTrendScrollBar(QScrollBar* bar)
{
    const QWidget* panel = bar->parentWidget();
    // Reads the panel's present size, so it has to be called again after a resize: a 400 x 16
    // panel gives a bar 384 wide.
    bar->setGeometry(0, 0, std::max(panel->width() - panel->height(), 0), panel->height());
}

void TTrendMenuItems::Follow(const QComboBox* meanCombo, const QCheckBox* fixHrtCheck) const
{
    Means->setEnabled(meanCombo->isEnabled());
    // With "Произвольное" (index 3) chosen no item matches, and all three are left unchecked.
    for (std::size_t item = 0; item < Mean.size(); ++item)
        Mean[item]->setChecked(meanCombo->currentIndex() == static_cast<int>(item));
    FixHrt->setEnabled(fixHrtCheck->isEnabled());
    FixHrt->setChecked(fixHrtCheck->isChecked());
}

TTrendMenuItems AddTrendMenuItems(QMenu* menu, std::function<void(int meanItem)> meanChosen, QCheckBox* fixHrtCheck,
    std::function<void()> fixHrtClicked)
{
    TTrendMenuItems items;
    items.Means = menu->addMenu(QStringLiteral("Усреднение трендов"));
    items.Means->menuAction()->setStatusTip(QStringLiteral("Выбрать величину усреднения при отображении трендов"));
    const char* const captions[] = { "1 минута", "2 минуты", "Автоматическое" };
    for (std::size_t item = 0; item < items.Mean.size(); ++item) {
        QAction* mean = items.Means->addAction(QString::fromUtf8(captions[item]));
        mean->setCheckable(true);
        // The menu is the context object, so the connection ends with it. `item` is captured by
        // value because the loop variable is gone when the action fires.
        QObject::connect(
            mean, &QAction::triggered, menu, [meanChosen, item = static_cast<int>(item)] { meanChosen(item); });
        items.Mean[item] = mean;
    }
    menu->addSeparator();
    items.FixHrt = menu->addAction(QStringLiteral("Зафиксировать тренд ЧСС"));
    items.FixHrt->setStatusTip(QStringLiteral("Запретить прокрутку тренда частоты сердечных сокращений"));
    items.FixHrt->setCheckable(true);
    QObject::connect(items.FixHrt, &QAction::triggered, menu, [fixHrtCheck, clicked = std::move(fixHrtClicked)] {
        // The box is turned over from its own state, not the action's. setChecked does not emit
        // clicked(), so the page's click handler has to be called explicitly.
        fixHrtCheck->setChecked(!fixHrtCheck->isChecked());
        clicked();
    });
    return items;
}
