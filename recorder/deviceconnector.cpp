/*
 * Searches for a recorder on a background thread and supplies what the recorder windows share
 * around that search: the poll tick, status texts, study-kind flags and the checks before a write.
 * The connector thread opens the device, while a window's timer only asks whether one is online.
 * The list of live connectors and the single reference carry no lock, so they belong to the
 * user-interface thread. A connector leaves them through its queued end notice or through
 * FinishDeviceConnectors, whichever comes first.
 */
#include "recorder/deviceconnector.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include <QElapsedTimer>

#include "foundation/recordtext.h"
#include "recorder/dvxbinding.h"
#include "widgets/kit/messagewnd.h"
#include "widgets/pagepieces/pagecontext.h"
#include "study/research/research.h"

namespace {

constexpr qint64 kShortestPassMs = 250;

TDeviceConnector* g_connectorReference = nullptr;
// Every connector not yet ended; the reference names at most one of them.
std::vector<TDeviceConnector*>& liveConnectors()
{
    static std::vector<TDeviceConnector*> connectors;
    return connectors;
}

// Forgets an ended connector; false when it was forgotten before.
bool forgetConnector(TDeviceConnector* connector)
{
    auto& live = liveConnectors();
    const auto at = std::find(live.begin(), live.end(), connector);
    // A missing entry means the connector's end was already dealt with, so the end notice must not
    // schedule another delete.
    if (at == live.end())
        return false;
    live.erase(at);
    // A connector that ends after a newer one was started must not make the newer one unreachable.
    if (g_connectorReference == connector)
        g_connectorReference = nullptr;
    return true;
}

} // namespace

TDeviceConnector::TDeviceConnector(IDvx& dvx, void* window)
    : m_dvx(dvx)
    , m_window(window)
{
}

void TDeviceConnector::Execute()
{
    m_dvx.DvxSetNotification(m_window);
    // The outcome of a pass is not looked at: the next online check decides.
    while (!m_dvx.DvxDeviceOnline()) {
        // Measures the whole pass, so the padding is only the remainder: a 40 ms pass is followed
        // by sleeps up to 250 ms, a 400 ms pass by none.
        QElapsedTimer pass;
        pass.start();
        m_dvx.DvxOpenDevice();
        if (isInterruptionRequested())
            break;
        // A pass that ends at once (no recorder library, no link to search) would otherwise
        // spin a core for as long as the window waits; a real search takes longer than this.
        while (pass.elapsed() < kShortestPassMs && !isInterruptionRequested())
            QThread::msleep(10);
    }
    // Both ways out of the loop, a recorder online or a stop request, withdraw the token here.
    m_dvx.DvxSetNotification(nullptr);
}

TDeviceConnector* StartDeviceConnector(IDvx& dvx, void* window, bool fastBtInquiry)
{
    auto* connector = new TDeviceConnector(dvx, fastBtInquiry ? window : nullptr);
    // Delivered on the user-interface thread, where the connector object lives.
    QObject::connect(
        connector, &QThread::finished, connector,
        [connector] {
            // The connector is both sender and context of this notice, so it is freed through
            // deleteLater and not from inside its own signal delivery.
            if (forgetConnector(connector))
                connector->deleteLater();
        },
        Qt::QueuedConnection);
    // Listed before the start; the queued notice waits for the event loop, so it finds the entry
    // even if the thread ends at once.
    liveConnectors().push_back(connector);
    g_connectorReference = connector;
    connector->start();
    return connector;
}

void StopDeviceConnector()
{
    if (g_connectorReference != nullptr)
        g_connectorReference->requestInterruption();
}

TDeviceConnector* CurrentDeviceConnector()
{
    return g_connectorReference;
}

int RunningDeviceConnectors()
{
    // An ended thread still counts until its queued end notice has been handled.
    return static_cast<int>(liveConnectors().size());
}

void FinishDeviceConnectors()
{
    // A copy, because forgetConnector erases from the original list during the second loop.
    const std::vector<TDeviceConnector*> live = liveConnectors();
    // All are asked before the first wait, so their last passes run out side by side and not one
    // after another.
    for (TDeviceConnector* connector : live)
        connector->requestInterruption();
    for (TDeviceConnector* connector : live) {
        // Waits without a time limit, since a QThread must not be destroyed while it runs.
        connector->wait();
        forgetConnector(connector);
        // Deleting it drops its end notice, which may be queued by now.
        delete connector;
    }
}

QString DeviceSearchStatusText(TDeviceTimer& timer)
{
    // The text uses the count before this tick: the first tick shows no dots, the sixth five, the
    // seventh none again. At one tick a second, the 61st, about a minute in, is the first to
    // report no connection.
    const int tag = timer.Tag++;
    if (tag >= 60)
        return QStringLiteral(" Нет связи с монитором");
    return QStringLiteral(" Поиск монитора") + QString(tag % 6, QLatin1Char('.'));
}

QString RecorderStatusText(const TdvxDeviceInfo& device, bool reading)
{
    // Takes the array by reference, so sizeof yields the full field length and not that of a
    // pointer.
    const auto field = [](const auto& text) {
        return QString::fromStdString(RecordFieldText(std::span<const char>(text, sizeof text)));
    };
    const QString model = QStringLiteral(" Монитор: ") + field(device.ModelName);
    if (reading)
        return model + QStringLiteral("       Чтение данных...");
    return model + QStringLiteral("       Серийный № ") + field(device.SerialNumber);
}

bool DevicePollTick(TDeviceTimer& timer, IDvx& dvx, QString& status)
{
    // Setting the interval of a running timer restarts its countdown, so it is done only when the
    // value differs.
    if (timer.interval() != 1000)
        timer.setInterval(1000);
    if (dvx.DvxDeviceOnline())
        return true;
    status = DeviceSearchStatusText(timer);
    return false;
}

void StartDeviceSearch(TDeviceTimer& timer, IDvx& dvx, void* window, bool fastBtInquiry)
{
    timer.setInterval(100);
    timer.start();
    StartDeviceConnector(dvx, window, fastBtInquiry);
}

std::uint32_t StudyModeFlags(const TdvxDeviceInfo* device, const TdvxDesktopInfo& setup)
{
    const bool ecg = setup.EcgRecorded != 0;
    const bool osc = setup.OscillometricBp != 0;
    const bool aus = setup.AuscultatoryBp != 0;
    const bool motion = setup.MotionChannel != 0;
    const bool rheo = setup.RheogramChannel != 0;
    // Pacemaker channels are not leads: 13 channels with 1 for the pacemaker give 12. The clamp
    // keeps the result from going negative.
    const int leads = std::max(0, int(setup.ChannelCount) - int(setup.PacemakerChannels));
    std::uint32_t flags = 0;
    auto bpBits = [&] {
        if (osc)
            flags |= StudyKindOscillometric;
        if (aus)
            flags |= StudyKindAuscultatory;
    };
    // Without a device record only the two fallbacks at the end can set a bit.
    if (device != nullptr) {
        switch (device->DeviceType) {
        case 1:
        case 3:
        case 9:
        case 16:
        case 18:
            bpBits();
            if (motion)
                flags |= StudyKindMotion;
            break;
        case 2:
        case 4:
        case 8:
        case 241:
        case 243:
            // The chest bit does not depend on the ECG setting here, and BP is not mapped, so
            // recorded BP ends up as 0x0080.
            flags |= StudyKindChest;
            break;
        case 5:
            flags |= StudyKindOrthogonal;
            break;
        case 6:
        case 7:
            if (ecg)
                flags |= device->DeviceType == 6 ? StudyKindChest : StudyKindOrthogonal;
            bpBits();
            break;
        case 17:
            flags |= StudyKindChest;
            if (motion)
                flags |= StudyKindMotion;
            if (rheo)
                flags |= StudyKindRheogram;
            break;
        case 19:
        case 20:
        case 21:
        case 22:
        case 23:
            // The first match wins: 12 leads give the twelve-lead bit even when EasiLeads is set.
            // With no leads and neither layout flag, the fallback below names the ECG.
            if (ecg) {
                if (leads == 12)
                    flags |= StudyKindTwelveLeads;
                else if (setup.EasiLeads != 0)
                    flags |= StudyKindEasi;
                else if (setup.OrthogonalLeads != 0)
                    flags |= StudyKindOrthogonal;
                else if (leads > 0)
                    flags |= StudyKindChest;
            }
            if (rheo)
                flags |= StudyKindRheogram;
            if (setup.RespirationChannel != 0)
                flags |= StudyKindRespiration;
            if (motion)
                flags |= StudyKindMotion;
            if (setup.Spo2Channel != 0)
                flags |= StudyKindSpO2;
            bpBits();
            break;
        default:
            break;
        }
    }
    if (ecg && (flags & StudyKindEcg) == 0)
        flags |= StudyKindUnnamedLeads;
    if ((osc || aus) && (flags & StudyKindBp) == 0)
        flags |= 0x0080;
    return flags;
}

TRecorderProgressFlags& RecorderProgressFlags()
{
    static TRecorderProgressFlags flags;
    return flags;
}

bool RecorderSwapped(IDvx& dvx, const TdvxDeviceInfo& known)
{
    // Zeroed because the read may leave the record untouched; the error check then keeps the blank
    // serial number from counting as a swap.
    TdvxDeviceInfo current {};
    dvx.DvxDeviceInfo(&current);
    return dvx.DvxLastError() == 0
        && std::strncmp(current.SerialNumber, known.SerialNumber, sizeof current.SerialNumber) != 0;
}

QString RecorderSwappedText()
{
    return QStringLiteral("Зафиксирована замена монитора. Операция будет отменена");
}

bool RecorderCardPulled(IDvx& dvx, const TdvxDeviceInfo& known)
{
    if (known.CardRecorder == 0)
        return false;
    TdvxDesktopInfo setup {};
    dvx.DvxGetDesktop(&setup);
    return setup.CardAbsent != 0;
}

QString RecorderCardPulledText()
{
    return QStringLiteral("Из монитора извлечена карта памяти");
}

bool LowPowerRefused(IDvx& dvx, IDialogHost& dialogs)
{
    // The question appears only when the power is low, and a result other than kMrYes is a
    // refusal.
    return dvx.DvxPowerLow()
        && dialogs.ShowMessage(QStringLiteral("Напряжение питания монитора ниже допустимого. Продолжить?"),
               QStringLiteral("Предупреждение"), 3)
        != kMrYes;
}
