/*
 * Lets the user set the recorder search order in a dialog whose state is held by Model. Ticking,
 * moving and the default button change Model first, and showOrder then rebuilds the list from it,
 * so the list never holds an order of its own. The two check boxes write straight into Model when
 * toggled. The constructor creates the controls, connects them and calls FormCreate last, which
 * loads the settings and shows them. ButtonOkClick passes the result on.
 */
#include "recorder/monlinkwnd.h"

#include <algorithm>

#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QToolButton>

#include "foundation/sysutils.h"
#include "widgets/controls/bevelbox.h"
#include "widgets/kit/speedbutton.h"

namespace {

constexpr int monLinkMinWidth = 440;
constexpr int monLinkHeight = 212;

// The form's width: its usual one, or wider where the link texts need it at the font in use (the
// list's items with their check boxes, the two check boxes under it).
int monLinkWidth(const QWidget& form)
{
    const QFontMetrics metrics = form.fontMetrics();
    const QStyle* style = form.style();
    const int check = style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, &form)
        + style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, &form);
    int width = monLinkMinWidth;
    // Each sum is the text, its check box, some slack and the part of the form its control does
    // not cover: the list is the form less 66 pixels, the check boxes the form less 40. A 400
    // pixel item with a 20 pixel check part asks for 400 + 20 + 16 + 66 = 502, which gives a list
    // 436 wide.
    for (int kind = 0; kind <= 3; ++kind)
        width = std::max(width, metrics.horizontalAdvance(MonLinkKindText(kind)) + check + 16 + 66);
    for (const char* text : { "Использовать технологию ускоренного поиска мониторов Bluetooth",
             "Загружать первичные сигналы давления в манжете и пульсаций АД" })
        width = std::max(width, metrics.horizontalAdvance(QString::fromUtf8(text)) + check + 8 + 40);
    return width;
}

// An unreadable version counts as 0, which is below 6, so the fast search is then not offered.
int monLinkSystemMajorVersion()
{
    TOsVersionInfo info;
    return GetOsVersion(info) ? int(info.MajorVersion) : 0;
}

} // namespace

TMonLinkWnd::TMonLinkWnd(const TPageContext& context, IDvx& dvx, QWidget* parent)
    : TFixedDialog(context.Settings, QStringLiteral("MonLinkWnd"), QStringLiteral("Обмен с монитором"),
        QSize(monLinkMinWidth, monLinkHeight), parent)
    , OsMajorVersion(monLinkSystemMajorVersion)
    , m_context(context)
    , m_dvx(dvx)
{
    // The `::` is needed because the local variable hides the function of the same name from its
    // own initialiser on. The base class got the minimum width, as the font can be measured only
    // once the widget exists.
    const int monLinkWidth = ::monLinkWidth(*this);
    setFixedSize(monLinkWidth, monLinkHeight);
    auto* bevelBox = new TBevelBox(QString(), this);
    bevelBox->setObjectName(QStringLiteral("BevelBox"));
    bevelBox->setGeometry(8, 4, monLinkWidth - 16, 164);
    auto* labelOrder = new QLabel(QStringLiteral("Порядок поиска мониторов"), bevelBox);
    labelOrder->setObjectName(QStringLiteral("LabelOrder"));
    labelOrder->setGeometry(10, 8, 300, 16);
    ListOrder = new QListWidget(bevelBox);
    ListOrder->setObjectName(QStringLiteral("ListOrder"));
    ListOrder->setGeometry(10, 26, monLinkWidth - 66, 76);
    ButtonUp = MakeSpeedButton(bevelBox, QStyle::SP_ArrowUp, QStringLiteral("Переместить вверх"),
        QRect(monLinkWidth - 50, 30, 22, 22), [this] { ButtonUpClick(); });
    ButtonUp->setObjectName(QStringLiteral("ButtonUp"));
    ButtonDn = MakeSpeedButton(bevelBox, QStyle::SP_ArrowDown, QStringLiteral("Переместить вниз"),
        QRect(monLinkWidth - 50, 56, 22, 22), [this] { ButtonDnClick(); });
    ButtonDn->setObjectName(QStringLiteral("ButtonDn"));
    CheckFastBT
        = new QCheckBox(QStringLiteral("Использовать технологию ускоренного поиска мониторов Bluetooth"), bevelBox);
    CheckFastBT->setObjectName(QStringLiteral("CheckFastBT"));
    CheckFastBT->setGeometry(10, 110, monLinkWidth - 40, 19);
    CheckSignals
        = new QCheckBox(QStringLiteral("Загружать первичные сигналы давления в манжете и пульсаций АД"), bevelBox);
    CheckSignals->setObjectName(QStringLiteral("CheckSignals"));
    CheckSignals->setGeometry(10, 132, monLinkWidth - 40, 19);

    auto* buttonDefault = new QPushButton(QStringLiteral("По умолчанию"), this);
    buttonDefault->setObjectName(QStringLiteral("ButtonDefault"));
    buttonDefault->setGeometry(8, monLinkHeight - 33, 100, 25);
    connect(buttonDefault, &QPushButton::clicked, this, [this] { ButtonDefaultClick(); });
    makeOkCancel();
    PlaceButtons(monLinkWidth - 164, monLinkHeight - 33);

    // The row is -1 when the list has no current item; the model then keeps its selection, since
    // Order is indexed by it.
    connect(ListOrder, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0)
            Model.Selected = row;
        ListOrderClick();
    });
    // Row and tick are read from the item before the call, because ListOrderClickCheck rebuilds
    // the list and deletes its items.
    connect(ListOrder, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        ListOrderClickCheck(ListOrder->row(item), item->checkState() == Qt::Checked);
    });
    connect(CheckFastBT, &QCheckBox::toggled, this, [this](bool on) { Model.FastBt = on; });
    connect(CheckSignals, &QCheckBox::toggled, this, [this](bool on) { Model.LoadSignals = on; });

    FormCreate();
}

void TMonLinkWnd::FormCreate()
{
    restorePlacement();
    Model.Load(m_context.Settings, OsMajorVersion());
    showOrder();
    // The toggled handlers are already connected here; they only write the same value back into
    // Model.
    CheckFastBT->setChecked(Model.FastBt);
    CheckSignals->setChecked(Model.LoadSignals);
    CheckFastBT->setEnabled(Model.FastBtEnabled);
    // A disabled control still shows its tool tip: the explanation of why it is off.
    CheckFastBT->setToolTip(Model.FastBtEnabled
            ? QString()
            : QStringLiteral("Эта технология доступна только в операционных системах Windows Vista и старше"));
    CheckSignals->setEnabled(false);
}

void TMonLinkWnd::showOrder()
{
    // Without the blocker, setting a tick would raise itemChanged and re-enter showOrder through
    // ListOrderClickCheck, and a change of the current row during the rebuild could overwrite
    // Model.Selected.
    const QSignalBlocker blocker(ListOrder);
    ListOrder->clear();
    for (int position = 0; position < int(Model.Order.size()); ++position) {
        auto* item = new QListWidgetItem(MonLinkKindText(Model.Kind(position)), ListOrder);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(Model.Checked(position) ? Qt::Checked : Qt::Unchecked);
    }
    ListOrder->setCurrentRow(Model.Selected);
    // The blocked list does not report its new row, so the arrow buttons are brought up to date by
    // hand.
    ListOrderClick();
}

void TMonLinkWnd::ListOrderClick()
{
    ButtonUp->setEnabled(Model.UpEnabled());
    ButtonDn->setEnabled(Model.DownEnabled());
}

// The redraw also undoes a refused change: when the only searched kind is cleared, CheckItem keeps
// it and showOrder ticks it again.
void TMonLinkWnd::ListOrderClickCheck(int position, bool checked)
{
    Model.CheckItem(position, checked);
    showOrder();
}

void TMonLinkWnd::ButtonUpClick()
{
    Model.MoveUp();
    showOrder();
}

void TMonLinkWnd::ButtonDnClick()
{
    Model.MoveDown();
    showOrder();
}

void TMonLinkWnd::ButtonDefaultClick()
{
    Model.SetDefault(OsMajorVersion());
    showOrder();
    // The value has just come from Model, so the toggled handler has nothing to write back.
    // CheckSignals needs no refresh, as SetDefault leaves LoadSignals alone.
    const QSignalBlocker blocker(CheckFastBT);
    CheckFastBT->setChecked(Model.FastBt);
}

void TMonLinkWnd::ButtonOkClick()
{
    Model.Store(m_context.Settings, m_context.Store, m_dvx);
    done(1);
}
