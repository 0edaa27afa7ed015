/*
 * Connects the controls of the display panel with the page's strip painter and its correction
 * view. A user's change runs a handler that reads the control, passes the value to the painter and
 * asks for a repaint, while ApplyToStrip passes everything again when the page updates. Changes
 * made by the code to the list and the combos are wrapped in signal blockers, so that a handler
 * runs only for the user's own choice. The choice of a scale is decided by TEcgScales, and this
 * class carries out its answer. The handlers tolerate a page without a strip, as the controls
 * exist independently of it.
 */
#include "pages/ecg/ecgmodes.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QSignalBlocker>

#include "dialogs/setup/userscalewnd.h"
#include "foundation/appsettings.h"
#include "pages/ecg/ecgframe.h"
#include "render/small/smallview.h"
#include "render/strip/ecgview.h"
#include "render/strip/stripstudy.h"
#include "study/research/research.h"
#include "widgets/controls/collapsepanel.h"

namespace {

// The scale window as the page's dialog: the window stores a kept value itself.
class TScaleWindow final : public IUserScaleDialog
{
public:
    TScaleWindow(const TPageContext& context, QWidget* owner)
        : m_context(context)
        , m_owner(owner)
    {
    }

    bool Execute(bool amplitudeMode, int& value) override
    {
        TUserScaleWnd window(m_context.Settings, m_context.Store, m_owner);
        window.AmplitudeMode = amplitudeMode;
        window.Value = value;
        // Any modal result other than 1 leaves the caller's value untouched and returns false.
        if (m_context.Dialogs.ExecModal(window) != 1)
            return false;
        value = window.Value;
        return true;
    }

private:
    TPageContext m_context;
    QWidget* m_owner;
};

// Three ECG leads, then the pacemaker channel as item 3.
constexpr int kLeadItems = 4;

} // namespace

TEcgModes::TEcgModes(TEcgFrame& page, TAppSettings& settings, TCollapsePanel* panel)
    : QObject(nullptr)
    , ModesPanel(panel)
    , m_page(page)
    , m_settings(settings)
    , m_scales(settings)
{
    LeadsCheck = new QListWidget(ModesPanel);
    LeadsCheck->setGeometry(8, 26, 180, 70);
    LeadsCheck->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    LeadsCheck->setTextElideMode(Qt::ElideRight);
    for (const char* caption : { "Отведение № 1 (канал X)", "Отведение № 2 (канал Y)", "Отведение № 3 (канал Z)",
             "Канал кардиостимулятора" }) {
        auto* item = new QListWidgetItem(QString::fromUtf8(caption), LeadsCheck);
        item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        item->setCheckState(Qt::Checked);
    }
    // Connected after the items were added and checked, so that building the list does not run the
    // handlers, which reach into the page.
    connect(LeadsCheck, &QListWidget::itemChanged, this, [this] { LeadsCheckClickCheck(); });
    connect(LeadsCheck, &QListWidget::currentRowChanged, this, [this] { LeadsCheckClick(); });
    DisclCheck = new QCheckBox(QStringLiteral("Развернутый вид"), ModesPanel);
    DisclCheck->setGeometry(8, 98, 180, 17);
    DisclCheck->setEnabled(false);
    connect(DisclCheck, &QCheckBox::clicked, this, [this] { DisclCheckClick(); });
    auto* amplLabel = new QLabel(QStringLiteral("Амплитуда"), ModesPanel);
    amplLabel->setGeometry(6, 121, 62, 14);
    AmplCombo = new QComboBox(ModesPanel);
    AmplCombo->setGeometry(68, 116, 120, 21);
    // Passing true is right here because changes made by the code are blocked, and only the user's
    // choices arrive through this signal.
    connect(AmplCombo, &QComboBox::currentIndexChanged, this, [this] { AmplComboChange(true); });
    auto* speedLabel = new QLabel(QStringLiteral("Скорость"), ModesPanel);
    speedLabel->setGeometry(6, 141, 62, 14);
    SpeedCombo = new QComboBox(ModesPanel);
    SpeedCombo->setGeometry(68, 138, 120, 21);
    connect(SpeedCombo, &QComboBox::currentIndexChanged, this, [this] { SpeedComboChange(true); });
    // The panel's caption is bold, its controls not.
    const QFont plain = page.ControlPanel->font();
    for (QWidget* control :
        std::initializer_list<QWidget*> { LeadsCheck, DisclCheck, amplLabel, AmplCombo, speedLabel, SpeedCombo })
        control->setFont(plain);
}

TEcgModes::~TEcgModes() = default;

// The lists are filled first because ItemOf gives a position in them. Amplitude is in mm/mV and
// speed in tenths of mm/s, so 250 stands for 25 mm/s.
void TEcgModes::Initialize()
{
    FillAmplitudeCombo();
    FillSpeedCombo();
    const QSignalBlocker silentAmplitude(AmplCombo);
    const QSignalBlocker silentSpeed(SpeedCombo);
    AmplCombo->setCurrentIndex(m_scales.ItemOf(true, 10));
    SpeedCombo->setCurrentIndex(m_scales.ItemOf(false, 250));
}

// With an ECG this does not enable LeadsCheck: ResetLeadChecks does that, together with the flags
// of the single items. The blocker keeps four check changes from running LeadsCheckClickCheck four
// times.
void TEcgModes::Enable(bool ecg)
{
    if (!ecg) {
        const QSignalBlocker silent(LeadsCheck);
        for (int i = 0; i < kLeadItems; ++i)
            LeadsCheck->item(i)->setCheckState(Qt::Checked);
        LeadsCheck->setEnabled(false);
    }
    // setChecked does not emit clicked, so DisclCheckClick does not run and the strip learns of
    // the change from ApplyToStrip.
    DisclCheck->setChecked(false);
    DisclCheck->setEnabled(ecg);
    AmplCombo->setEnabled(ecg);
    SpeedCombo->setEnabled(ecg);
}

// Needs an existing strip, unlike the helpers it calls, which return early without one.
void TEcgModes::ApplyToStrip()
{
    passLeadChecks();
    m_page.m_strip->SetDisclosure(DisclCheck->isChecked());
    // No selected row is -1 and makes lead 0 the active one.
    m_page.m_strip->SetActiveLead(std::max(LeadsCheck->currentRow(), 0));
    AmplComboChange(false);
    SpeedComboChange(false);
}

// Item i needs at least i + 1 leads: a study with two leads enables items 0 and 1 and unchecks
// item 2, and item 3 depends on the pacemaker channel alone. Nothing reaches the strip from here;
// ApplyToStrip passes the result on.
void TEcgModes::ResetLeadChecks()
{
    const bool ecg = m_page.hasEcg();
    const render::TSignalFrames signal(m_page.m_study.Signal.get());
    const int leads = ecg ? signal.Leads : 0;
    const bool pacer = ecg && signal.PacerChannel >= 0;
    {
        // Without the blocker each change of flags, check or row would run the handlers halfway
        // through the reset.
        const QSignalBlocker silent(LeadsCheck);
        LeadsCheck->setEnabled(ecg);
        for (int i = 0; i < kLeadItems; ++i) {
            QListWidgetItem* item = LeadsCheck->item(i);
            const bool enabled = i < 3 ? leads >= i + 1 : pacer;
            item->setFlags(enabled ? item->flags() | Qt::ItemIsEnabled : item->flags() & ~Qt::ItemIsEnabled);
            item->setCheckState(enabled ? Qt::Checked : Qt::Unchecked);
        }
        LeadsCheck->setCurrentRow(ecg ? 0 : -1);
    }
    // Set by hand to match the row just selected, as the blocked signal could not do it.
    m_leadTag = 0;
    LeadsCheck->viewport()->update();
}

bool TEcgModes::LeadShown(int item) const
{
    // The check alone is not enough: Enable(false) checks every item, including those that the
    // study has no lead for.
    return LeadsCheck->item(item)->checkState() == Qt::Checked
        && (LeadsCheck->item(item)->flags() & Qt::ItemIsEnabled) != 0;
}

// Passes the check marks as they stand to the strip and, if there is one, to the correction
// painter, which receives the three leads but not the pacemaker channel.
void TEcgModes::passLeadChecks()
{
    render::TEcgView* strip = m_page.m_strip.get();
    if (strip == nullptr)
        return;
    const auto checked = [this](int i) { return LeadsCheck->item(i)->checkState() == Qt::Checked; };
    strip->SetShowLead1(checked(0));
    strip->SetShowLead2(checked(1));
    strip->SetShowLead3(checked(2));
    strip->SetShowPacer(checked(3));
    if (render::TSmallView* correct = m_page.m_correction ? m_page.m_correction->CorrectPainter() : nullptr) {
        // The lock is counted up and down rather than set and cleared, so a lock held by someone
        // else outlasts these three calls.
        ++correct->UpdateLock;
        correct->SetShowLead1(checked(0));
        correct->SetShowLead2(checked(1));
        correct->SetShowLead3(checked(2));
        correct->UpdateLock = std::max(correct->UpdateLock - 1, 0);
    }
}

void TEcgModes::LeadsCheckClickCheck()
{
    bool any = false;
    for (int i = 0; i < kLeadItems; ++i)
        any = any || LeadsCheck->item(i)->checkState() == Qt::Checked;
    if (!any) {
        // The user may not hide every lead: the selected one comes back at once.
        const QSignalBlocker silent(LeadsCheck);
        // Without a selected row the first item is checked again. The blocker keeps this from
        // calling the same handler once more, and the painters get the checks only after the
        // repair.
        if (QListWidgetItem* item = LeadsCheck->item(std::max(LeadsCheck->currentRow(), 0)))
            item->setCheckState(Qt::Checked);
    }
    passLeadChecks();
    m_page.EcgPaint->update();
    m_page.Correction().CorrectView->update();
}

void TEcgModes::LeadsCheckClick()
{
    int row = LeadsCheck->currentRow();
    if (row < 0)
        return;
    // A lead that the study lacks cannot become active: the selection returns to the remembered
    // row. With two leads and row 1 active, choosing row 2 ends at row 1 again.
    if ((LeadsCheck->item(row)->flags() & Qt::ItemIsEnabled) == 0) {
        const QSignalBlocker silent(LeadsCheck);
        LeadsCheck->setCurrentRow(m_leadTag);
        row = m_leadTag;
    }
    m_leadTag = row;
    render::TEcgView* strip = m_page.m_strip.get();
    if (strip == nullptr)
        return;
    strip->SetActiveLead(row);
    // The strip is repainted for a new active lead only in the disclosure view.
    if (strip->Disclosure)
        m_page.EcgPaint->update();
}

void TEcgModes::DisclCheckClick()
{
    m_page.setHeaderCursor(0);
    if (!m_page.m_strip)
        return;
    // The highlight is dropped before the view changes under it.
    m_page.m_pointer->ClearHighlight();
    m_page.m_strip->SetDisclosure(DisclCheck->isChecked());
    m_page.EcgPaint->update();
}

void TEcgModes::FillAmplitudeCombo()
{
    fillScaleCombo(true);
}

void TEcgModes::FillSpeedCombo()
{
    fillScaleCombo(false);
}

// Refilling an empty combo leaves its first item selected, so the caller has to select the right
// one afterwards. The blocker keeps that passing selection from being taken for a choice.
void TEcgModes::fillScaleCombo(bool amplitude)
{
    QComboBox* combo = amplitude ? AmplCombo : SpeedCombo;
    const QSignalBlocker silent(combo);
    combo->clear();
    for (const TScaleItem& item : m_scales.Items(amplitude))
        combo->addItem(QString::fromStdString(item.Text), item.Data);
}

int TEcgModes::LowerAmplitude(int value) const
{
    return LowerScale(m_settings.Amplitudes, value);
}

int TEcgModes::LowerSpeed(int value) const
{
    return LowerScale(m_settings.Speeds, value);
}

void TEcgModes::AmplComboChange(bool byUser)
{
    scaleComboChange(true, byUser);
}

void TEcgModes::SpeedComboChange(bool byUser)
{
    scaleComboChange(false, byUser);
}

// Chosen gets the selected item and the strip's present value and answers with up to three steps,
// which must run in this order. Select is a position in the list after the refill, so selecting
// earlier would be undone by fillScaleCombo. A negative Select leaves the combo as it is.
void TEcgModes::scaleComboChange(bool amplitude, bool byUser)
{
    render::TEcgView* strip = m_page.m_strip.get();
    if (strip == nullptr)
        return;
    QComboBox* combo = amplitude ? AmplCombo : SpeedCombo;
    const int current = amplitude ? strip->Amplitude : strip->Speed;
    const TScaleChange change = m_scales.Chosen(amplitude, combo->currentIndex(), current, byUser);
    if (change.Refill)
        fillScaleCombo(amplitude);
    if (change.Apply) {
        if (amplitude)
            strip->SetAmplitude(change.Value);
        else
            strip->SetSpeed(change.Value);
        m_page.EcgPaint->update();
    }
    if (change.Select >= 0) {
        const QSignalBlocker silent(combo);
        combo->setCurrentIndex(change.Select);
    }
}

void TEcgModes::Resized()
{
    // The subtracted widths are the left offset plus a margin of 8: 8 + 8 for the list and 68 + 8
    // for the combos. A panel 196 wide gives 180 and 120, the sizes set in the constructor.
    const int width = ModesPanel->width();
    LeadsCheck->resize(std::max(width - 16, 0), LeadsCheck->height());
    AmplCombo->resize(std::max(width - 76, 0), AmplCombo->height());
    SpeedCombo->resize(std::max(width - 76, 0), SpeedCombo->height());
}

void TEcgModes::UseScaleWindow()
{
    // This object owns the window while m_scales keeps only a pointer to it, so the two lines
    // belong together: a new window must be handed over at once.
    m_scaleWindow = std::make_unique<TScaleWindow>(m_page.m_context, &m_page);
    SetScaleDialog(m_scaleWindow.get());
}
