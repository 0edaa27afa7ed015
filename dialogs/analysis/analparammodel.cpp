/*
 * Keeps the choices of the analysis start dialog consistent as the user clicks. Show derives the
 * control state from the caller's fields and the facts of the study, each click method changes one
 * choice and recomputes what depends on it, and Ok writes the result back into the fields. Choice
 * is meant to be read after Ok, because until then some fields still hold what Show left in them.
 */
#include "dialogs/analysis/analparammodel.h"

#include <algorithm>

#include "core/format.h"
#include "formats/signalview.h"

// The position in this list is the value kept in the lead quality fields, so the order must not
// change; 0 leaves the quality to the patient data.
const std::array<const char*, 4> TAnalParamModel::QualityTexts = {
    "В соответствии с Данными пациента",
    "Удовлетворительное качество записи",
    "Шумы или резкие перепады базовой линии",
    "Низкая амплитуда сигнала",
};

// ChooseMain recognises a lead by its digit, so each name must contain its own digit and neither
// of the other two.
const std::array<const char*, 3> TAnalParamModel::LeadNames = {
    "Отведение № 1 (канал X)",
    "Отведение № 2 (канал Y)",
    "Отведение № 3 (канал Z)",
};

const std::array<const char*, 3> TAnalParamModel::LeadBoxCaptions = {
    " Отведение № 1  (канал X)",
    " Отведение № 2  (канал Y)",
    " Отведение № 3  (канал Z)",
};

std::string TAnalParamModel::DurationText(std::int32_t start, std::int32_t end)
{
    // Both end samples count, hence the + 1, and the widening to 64 bits keeps the subtraction
    // from overflowing. Samples 0 to 15249 are 15250 / 250 = 61 seconds, shown as " 0:01:01"; a
    // part of a second is dropped.
    const std::int64_t n = (static_cast<std::int64_t>(end) - start + 1) / kSamplesPerSecond;
    return core::CFormat(
        "%2d:%2.2d:%2.2d", static_cast<int>(n / 3600), static_cast<int>((n % 3600) / 60), static_cast<int>(n % 60));
}

void TAnalParamModel::Show()
{
    const std::array<bool, 3> used = { Lead1Used, Lead2Used, Lead3Used };
    std::array<std::int32_t*, 3> quality = { &Lead1Quality, &Lead2Quality, &Lead3Quality };
    for (int i = 0; i < 3; ++i) {
        LeadEnabled[i] = LeadCount > i;
        LeadChecked[i] = used[i] && LeadEnabled[i];
        *quality[i] = std::clamp(*quality[i], 0, 3);
        // -1 leaves the list of an absent lead without a choice; Ok turns it back into 0.
        QualityIndex[i] = LeadCount > i ? *quality[i] : -1;
        RowAbsent[i] = i >= LeadCount;
    }
    // -1 names no clicked box, so the dialog may open with no lead checked.
    leadsChanged(-1);

    const bool valid = SelectionValid();
    FragmentChecked = AnalyseFragment && valid;
    FragmentEnabled = valid;
    // From here until Ok, Supplement says whether supplementing can be offered at all; Ok replaces
    // it with the user's decision.
    Supplement = HasAnalysis && valid;
    PartialChecked = Supplement;
    PartialEnabled = Supplement && FragmentChecked;

    if (valid) {
        BeginText = core::DateTimeToStr(SelectionStartTime);
        DelayText = DurationText(SelectionStart, SelectionEnd);
    } else {
        BeginText = "Нет";
        DelayText = "Нет";
    }

    WarnVisible = HasAnalysis || Screening;
    // The warning adds 59 pixels to both the button position and the form height.
    ButtonTop = WarnVisible ? 316 : 257;
    ClientHeight = WarnVisible ? 347 : 288;
    // Comes last because it reads the fragment, partial and warning state set above.
    partialChanged();
}

void TAnalParamModel::leadsChanged(int sender)
{
    // Unchecking the last checked lead checks it again.
    if (sender >= 0 && sender < 3 && !LeadChecked[0] && !LeadChecked[1] && !LeadChecked[2])
        LeadChecked[sender] = true;
    Lead1Used = LeadChecked[0];
    Lead2Used = LeadChecked[1];
    Lead3Used = LeadChecked[2];
    // Unchecked leads are left out, so positions shift: with leads 1 and 3 checked and MainLead 2,
    // the list has three entries and MainIndex becomes 2.
    MainItems.assign(1, "Не задано");
    MainIndex = 0;
    for (int i = 0; i < 3; ++i) {
        if (!LeadChecked[i])
            continue;
        MainItems.emplace_back(LeadNames[static_cast<std::size_t>(i)]);
        if (i == MainLead)
            MainIndex = static_cast<int>(MainItems.size()) - 1;
    }
    if (MainIndex == 0)
        MainLead = 255;
    for (int i = 0; i < 3; ++i)
        QualityEnabled[i] = LeadChecked[i] && LeadCount > i;
}

void TAnalParamModel::ClickLead(int lead, bool checked)
{
    if (lead < 0 || lead > 2 || !LeadEnabled[lead])
        return;
    LeadChecked[lead] = checked;
    leadsChanged(lead);
}

void TAnalParamModel::ChooseMain(int index)
{
    // An index past the end keeps the present choice; 0 or a negative one clears the main lead to
    // 255.
    if (index <= 0 || index >= static_cast<int>(MainItems.size())) {
        MainIndex = index >= static_cast<int>(MainItems.size()) ? MainIndex : 0;
        if (index <= 0)
            MainLead = 255;
        return;
    }
    MainIndex = index;
    // The position does not give the lead, since unchecked leads are missing from the list; the
    // digit in the text does.
    const std::string& text = MainItems[static_cast<std::size_t>(index)];
    if (text.find('1') != std::string::npos)
        MainLead = 0;
    if (text.find('2') != std::string::npos)
        MainLead = 1;
    if (text.find('3') != std::string::npos)
        MainLead = 2;
}

void TAnalParamModel::ChooseFragment(bool fragment)
{
    FragmentChecked = fragment && FragmentEnabled;
    // PartialChecked is left alone, so the tick returns when the fragment is chosen again.
    PartialEnabled = Supplement && FragmentChecked;
    partialChanged();
}

void TAnalParamModel::ClickPartial(bool checked)
{
    PartialChecked = checked;
    partialChanged();
}

void TAnalParamModel::ClickPace(bool checked)
{
    PaceChecked = checked;
}

void TAnalParamModel::ChooseQuality(int lead, int index)
{
    if (lead >= 0 && lead < 3 && QualityEnabled[lead])
        QualityIndex[lead] = std::clamp(index, 0, 3);
}

void TAnalParamModel::partialChanged()
{
    // PaceChecked survives while the box is disabled; Ok counts it only when the box is enabled.
    PaceEnabled = FragmentChecked && PacingType != 0;
    if (!WarnVisible)
        return;
    // Lost screening results take precedence over the other two warnings.
    if (Screening)
        WarnText = "При автоматическом анализе ЭКГ будут потеряны результаты скрининг-диагностики и корректировки, "
                   "внесенные врачом";
    else if (PartialChecked && PartialEnabled)
        WarnText = "При повторном анализе выделенного участка ЭКГ на данном участке будут потеряны все корректировки, "
                   "внесенные врачом";
    else
        WarnText = "При повторном анализе ЭКГ будут потеряны все корректировки, внесенные врачом, и удалены элементы, "
                   "включенные в отчет";
}

void TAnalParamModel::Ok()
{
    AnalyseFragment = FragmentChecked;
    Supplement = HasAnalysis && FragmentChecked && PartialChecked;
    Lead1Quality = LeadCount > 0 ? std::max(QualityIndex[0], 0) : 0;
    Lead2Quality = LeadCount >= 2 ? std::max(QualityIndex[1], 0) : 0;
    Lead3Quality = LeadCount >= 3 ? std::max(QualityIndex[2], 0) : 0;
    SkipPacemaker = PaceChecked && PaceEnabled;
}

TAnalysisChoice TAnalParamModel::Choice() const
{
    // Copies only the TAnalysisChoice base, without the control state.
    return *this;
}
