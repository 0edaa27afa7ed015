/*
 * Produces the seven technical texts of a recording from either of two sources. For a study,
 * TechnoStudyOf first copies the needed figures into a plain struct, which StudyDetailsTexts then
 * formats; DeviceDetailsTexts works directly on the two recorder structs. Both start from a column
 * of dashes and overwrite the rows that apply, sharing the helpers for the ECG, cable and
 * pacemaker rows. The row numbers must match the order of TechnoTitles.
 */
#include "dialogs/recorder/technomodel.h"

#include "abpm/bpanalysis.h"
#include "formats/tdvxdesktopinfo.h"
#include "formats/tdvxdeviceinfo.h"
#include "core/format.h"
#include "study/research/research.h"
#include "study/signal/ecgsource.h"

namespace {

constexpr const char* kNoTechnoValue = "—";

std::string RateText(std::int32_t rate)
{
    return std::to_string(rate) + " Гц";
}

// Rates of 100 Hz and more are whole numbers; below that the one decimal matters (62,5 Гц).
std::string BpRateText(double rate)
{
    // The asterisk takes the number of decimals from the argument list: 125 prints none, 62.5
    // prints one.
    return core::Format("%1.*f Гц", rate >= 100 ? 0 : 1, rate);
}

// Rows 0, 1, 4 and 5: the ECG rate, the ADC and the patient cable.
void FillEcgRows(TTechnoTexts& texts, std::int32_t rate, std::int32_t bits, std::int32_t leads, bool smartCable,
    std::int32_t placements)
{
    texts[0] = RateText(rate == 0 ? 250 : rate);
    texts[1] = std::to_string(bits) + " бит";
    if (smartCable) {
        texts[4] = "Умный кабель " + std::to_string(leads) + LeadWord(leads);
        texts[5] = std::to_string(placements);
    } else {
        texts[4] = "Стандартный " + std::to_string(leads) + LeadWord(leads);
        texts[5] = "Неприменимо";
    }
}

std::string PacemakerRateText(bool hasChannels, std::int32_t rate)
{
    // A rate of 0 with channels present shows as 8000; without channels the rate is ignored and
    // the row is a dash.
    return hasChannels ? RateText(rate != 0 ? rate : 8000) : kNoTechnoValue;
}

} // namespace

const TTechnoTexts& TechnoTitles()
{
    static const TTechnoTexts titles = { "Частота оцифровки ЭКГ", "Разрядность АЦП",
        "Частота оцифровки каналов стимулятора", "Частота оцифровки сигналов АД", "Тип кабеля пациента",
        "Число постановок кабеля пациента", "Дата последней модификации" };
    return titles;
}

std::string LeadWord(std::int32_t count)
{
    if (count == 1)
        return " отведение";
    return count > 4 ? " отведений" : " отведения";
}

TTechnoStudy TechnoStudyOf(const TResearch& study)
{
    TTechnoStudy values;
    values.Kind = study.Kind;
    values.CableAttachments = study.CableAttachments;
    values.PacingChannelRate = study.PacingChannelRate;
    values.ModifiedTime = study.ModifiedTime;
    // Signal and Pressure are both dereferenced here without a check, so the study must have them
    // even if it holds only one kind of recording.
    const TEcgSource& signal = *study.Signal;
    values.SourceSampleRate = signal.GetSourceSampleRate();
    values.AdcBits = signal.AdcBits;
    values.SourceLeadCount = signal.GetSourceLeadCount();
    values.Channels = signal.Channels;
    values.AuxChannels = signal.AuxChannels;
    values.BpSignalRate = study.Pressure->SignalRate();
    return values;
}

TTechnoTexts StudyDetailsTexts(const TTechnoStudy& study)
{
    TTechnoTexts texts;
    texts.fill(kNoTechnoValue);
    if ((study.Kind & StudyKindEcg) != 0) {
        // With no source lead count, 10 channels of which 2 are auxiliary give 8 leads.
        const std::int32_t leads
            = study.SourceLeadCount != 0 ? study.SourceLeadCount : study.Channels - study.AuxChannels;
        FillEcgRows(
            texts, study.SourceSampleRate, study.AdcBits, leads, study.CableAttachments != 0, study.CableAttachments);
    }
    texts[2] = PacemakerRateText(study.AuxChannels > 0, study.PacingChannelRate);
    // Only the low byte counts, and 16 or more means that one of its bits 4 to 7 is set: 0x110
    // passes, 0x10F does not.
    if ((study.Kind & 0xFFu) >= 16)
        texts[3] = BpRateText(study.BpSignalRate);
    texts[6] = core::FormatDateTime("ddddd tt", study.ModifiedTime);
    return texts;
}

TTechnoTexts DeviceDetailsTexts(const TdvxDeviceInfo& device, const TdvxDesktopInfo& desktop)
{
    TTechnoTexts texts;
    texts.fill(kNoTechnoValue);
    if (desktop.EcgRecorded != 0) {
        const std::int32_t leads = std::int32_t { desktop.ChannelCount } - desktop.PacemakerChannels;
        // The cable counts as smart only if the device has one and placements were recorded;
        // otherwise the row names the standard cable and the placement count is not shown.
        FillEcgRows(texts, desktop.EcgRate, device.AdcBits, leads,
            device.SmartCable != 0 && desktop.CablePlacements != 0, desktop.CablePlacements);
    }
    texts[2] = PacemakerRateText(desktop.PacemakerChannels > 0, desktop.PaceRate);
    // Either blood pressure method is enough to fill the row. A stored rate below 100, zero
    // included, is shown as 62.5.
    if (desktop.OscillometricBp != 0 || desktop.AuscultatoryBp != 0)
        texts[3] = BpRateText(desktop.BpSignalRate >= 100 ? desktop.BpSignalRate : 62.5);
    // Row 6, the modification date, keeps its dash, since this path does not set it.
    return texts;
}
