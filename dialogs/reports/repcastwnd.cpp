/*
 * Builds the report structure dialog and keeps its widgets in step with Model. The constructor
 * creates and wires the controls and ends in FormCreate, which loads the options and fills the
 * widgets. Tree toggles and signature clicks go to the model first, and the widgets are then
 * corrected from it; the colour box writes straight to the model, and the institution name is read
 * only on Ok. The caller's options are written through Model.Ok, not before.
 */
#include "dialogs/reports/repcastwnd.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>

#include "widgets/controls/bevelbox.h"
#include "widgets/controls/checktree.h"
#include "foundation/appsettings.h"
#include "widgets/kit/controlutils.h"
#include "widgets/kit/inputhistory.h"

namespace {

constexpr int kRepCastWndWidth = 389;
constexpr int kRepCastWndHeight = 344;
constexpr int kItemRole = Qt::UserRole;

} // namespace

// Options and store are kept by reference, so both must outlive the dialog.
TRepCastWnd::TRepCastWnd(TReportOptions& options, TSettingsStore& store, QWidget* parent)
    : TFixedDialog(AppSettings(), QStringLiteral("RepCastWnd"), QStringLiteral("Структура отчета"),
        QSize(kRepCastWndWidth, kRepCastWndHeight), parent)
    , m_options(options)
    , m_store(store)
{
    auto* bevelBox = new TBevelBox(this);
    auto* hospitalLabel = new QLabel(QStringLiteral("Наименование лечебного учреждения"), bevelBox);
    HospitalEdit = new QComboBox(bevelBox);
    HospitalEdit->setEditable(true);
    auto* castLabel = new QLabel(QStringLiteral("Включить в отчет:"), bevelBox);
    auto* treeView = new TCheckTree(bevelBox);
    treeView->setObjectName(QStringLiteral("TreeView"));
    for (int item = 0; item < TRepCastModel::ItemCount; ++item) {
        const TRepCastModel::TItem& it = TRepCastModel::Items[static_cast<std::size_t>(item)];
        // A parent comes before its children in Items, so its node is already in m_items here. The
        // index stored in the node leads a toggle back to the model item.
        auto* node = it.Parent < 0 ? new QTreeWidgetItem(treeView)
                                   : new QTreeWidgetItem(m_items[static_cast<std::size_t>(it.Parent)]);
        node->setText(0, QString::fromUtf8(it.Text));
        node->setData(0, kItemRole, item);
        m_items[static_cast<std::size_t>(item)] = node;
    }
    treeView->expandAll();
    treeView->OnToggle = [this](QTreeWidgetItem* node) {
        Model.ToggleItem(node->data(0, kItemRole).toInt());
        // One toggle can change the parent, the children or the sibling radio items, so all images
        // are refreshed.
        showImages();
    };
    auto* signLabel = new QLabel(QStringLiteral("Включить подписи должностных лиц:"), bevelBox);
    auto* doctorCheck = new QCheckBox(bevelBox);
    doctorCheck->setObjectName(QStringLiteral("DoctorCheck"));
    auto* diagnostCheck = new QCheckBox(bevelBox);
    diagnostCheck->setObjectName(QStringLiteral("DiagnostCheck"));
    auto* assistantCheck = new QCheckBox(bevelBox);
    assistantCheck->setObjectName(QStringLiteral("AssistantCheck"));
    // The position is the box number passed to ClickSign and must follow the order of SignTexts.
    m_signs = { doctorCheck, diagnostCheck, assistantCheck };
    for (int box = 0; box < TRepCastModel::SignCount; ++box) {
        QCheckBox* check = m_signs[static_cast<std::size_t>(box)];
        check->setText(QString::fromUtf8(TRepCastModel::SignTexts[static_cast<std::size_t>(box)]));
        // clicked is not emitted by setChecked, and it carries the state the box has already
        // taken.
        connect(check, &QCheckBox::clicked, this, [this, box](bool checked) { SignCheckClick(box, checked); });
    }
    auto* shapeSep = new QFrame(bevelBox);
    shapeSep->setFrameShape(QFrame::HLine);
    shapeSep->setFrameShadow(QFrame::Plain);
    shapeSep->setForegroundRole(QPalette::Mid);
    ColorsCheck = new QCheckBox(QStringLiteral("При наличии цветного принтера формировать цветной отчет"), bevelBox);
    // toggled also fires when code changes the box; FormCreate sets it silently, as the model
    // already holds the value.
    connect(ColorsCheck, &QCheckBox::toggled, this, [this](bool on) { Model.ColorReport = on; });

    makeOkCancel();

    // Controls inside bevelBox are placed relative to it, the two buttons relative to the dialog.
    // The signature boxes step by 114 (12, 126, 240) at a width of 112, which leaves gaps of 2.
    bevelBox->setGeometry(8, 8, 373, 292);
    hospitalLabel->setGeometry(12, 8, 349, 15);
    HospitalEdit->setGeometry(12, 24, 349, 21);
    castLabel->setGeometry(12, 52, 349, 15);
    treeView->setGeometry(12, 68, 349, 140);
    signLabel->setGeometry(12, 214, 349, 15);
    doctorCheck->setGeometry(12, 232, 112, 17);
    diagnostCheck->setGeometry(126, 232, 112, 17);
    assistantCheck->setGeometry(240, 232, 112, 17);
    shapeSep->setGeometry(12, 256, 349, 1);
    ColorsCheck->setGeometry(12, 264, 349, 17);
    ButtonOk->setGeometry(113, 310, 75, 25);
    ButtonCancel->setGeometry(201, 310, 75, 25);

    // Must come last: it uses the controls and the complete m_signs and m_items.
    FormCreate();
}

TRepCastWnd::~TRepCastWnd()
{
    // Pairs with AttachInputHistory in FormCreate. HospitalEdit still exists here, because QWidget
    // deletes its children after this body has run.
    ReleaseInputHistory();
}

QTreeWidgetItem* TRepCastWnd::TreeItem(int item) const
{
    return item >= 0 && item < TRepCastModel::ItemCount ? m_items[static_cast<std::size_t>(item)] : nullptr;
}

void TRepCastWnd::FormCreate()
{
    restorePlacement();
    // Loaded before the controls are filled, since they copy their values from the model.
    Model.Load(m_options);
    HospitalEdit->setEditText(QString::fromStdString(Model.Hospital));
    for (int box = 0; box < TRepCastModel::SignCount; ++box)
        SetControlValueSilently(m_signs[static_cast<std::size_t>(box)], Model.Signs[static_cast<std::size_t>(box)]);
    SetControlValueSilently(ColorsCheck, Model.ColorReport);
    showImages();
    AttachInputHistory(HospitalEdit, "Hospital");
    ButtonOk->setFocus();
}

void TRepCastWnd::showImages()
{
    for (int item = 0; item < TRepCastModel::ItemCount; ++item)
        TCheckTree::SetItemImage(m_items[static_cast<std::size_t>(item)], Model.Images[static_cast<std::size_t>(item)]);
}

void TRepCastWnd::SignCheckClick(int box, bool checked)
{
    // If the doctor's box was the only one checked and the user clears it, the model answers true
    // and the box is checked again.
    if (Model.ClickSign(box, checked))
        SetControlValueSilently(m_signs[static_cast<std::size_t>(box)], 1);
}

void TRepCastWnd::ButtonOkClick()
{
    // Edits of the name do not reach the model as they are typed, so the text must be copied
    // before Ok runs.
    Model.Hospital = HospitalEdit->currentText().toStdString();
    Model.Ok(m_options, m_store);
    done(1);
}
