/*
 * Turns the stored settings of a study's last automatic analysis into display texts.
 * AnalysisInfoTexts fills the session rows and then one quality row per lead, using
 * AnalysedLeadsText for the list of leads. Values outside the expected ranges become a fallback
 * text or are clamped before they index a table.
 */
#include "dialogs/analysis/analinfomodel.h"

#include <algorithm>
#include <functional>

#include "core/format.h"
#include "study/research/research.h"
#include "study/research/studytexts.h"

const std::array<const char*, 6> TAnalInfoTexts::InfoTitles = {
    "Дата выполнения",
    "Анализ по отведениям",
    "Ведущее отведение",
    "Область анализа",
    "Кардиостимулятор",
    "Фильтр базовой линии",
};

const std::array<const char*, 3> TAnalInfoTexts::QualTitles = {
    "Отведение № 1",
    "Отведение № 2",
    "Отведение № 3",
};

namespace {

const std::array<const char*, 3> ChannelLetters = { "X", "Y", "Z" };
const std::array<const char*, 3> QualityTexts = {
    "Удовлетворительное качество записи",
    "Шумы или резкие перепады базовой линии",
    "Низкая амплитуда сигнала",
};

// The names of the used leads, each after a space, separated by commas.
std::string UsedLeadList(const bool (&used)[3], const std::function<std::string(std::size_t lead)>& name)
{
    // With leads 1 and 3 used, the number list becomes " 1, 3" and the letter list " X, Z"; with
    // none used it stays empty.
    std::string text;
    for (std::size_t i = 0; i < 3; ++i) {
        if (!used[i])
            continue;
        if (!text.empty())
            text += ",";
        text += " " + name(i);
    }
    return text;
}

} // namespace

std::string AnalysedLeadsText(bool lead1, bool lead2, bool lead3, std::int32_t analysedCount)
{
    const bool used[3] = { lead1, lead2, lead3 };
    // Singular or plural follows the count passed in, not the three flags; a count of 0 also takes
    // the singular, and with no flag set the result is "№ (канал)".
    const bool single = analysedCount < 2;
    std::string text = single ? "№" : "№№";
    text += UsedLeadList(used, [](std::size_t lead) { return std::to_string(lead + 1); });
    text += single ? " (канал" : " (каналы";
    text += UsedLeadList(used, [](std::size_t lead) { return std::string(ChannelLetters[lead]); });
    text += ")";
    return text;
}

TAnalInfoTexts AnalysisInfoTexts(const TResearch& study, TDateTime now)
{
    TAnalInfoTexts t;
    // A run time is shown only from the start of 2005 up to now, both ends included.
    const TDateTime earliest = core::EncodeDateTime(2005, 1, 1, 0, 0, 0, 0);
    t.Info[0] = study.AnalysisTime >= earliest && study.AnalysisTime <= now ? core::DateTimeToStr(study.AnalysisTime)
                                                                            : "Неизвестно";
    t.Info[1] = AnalysedLeadsText(study.Lead1Used, study.Lead2Used, study.Lead3Used, study.GetAnalysedLeadCount());
    // The leading lead is counted from 0, so 1 reads "№ 2 (канал Y)". The limit of 3 keeps the
    // index inside ChannelLetters, and values such as 255 fall through to "Не задано".
    const std::int32_t main = study.LeadingLead;
    t.Info[2] = main >= 0 && main < std::min(study.EcgLeadCount(), 3)
        ? "№ " + std::to_string(main + 1) + " (канал " + ChannelLetters[static_cast<std::size_t>(main)] + ")"
        : "Не задано";
    t.Info[3] = study.PartialAnalysis ? "Выделенный участок ЭКГ" : "Весь файл ЭКГ";
    t.Info[4]
        = study.SkipPacing != 0 && study.PacingType != 0 ? "Есть, не анализировался" : PacingTypeName(study.PacingType);
    t.Info[5] = (study.SignalFlags & 1) != 0 ? "Включен" : "Выключен";

    const bool used[3] = { study.Lead1Used, study.Lead2Used, study.Lead3Used };
    const std::int32_t quality[3] = { study.Lead1Quality, study.Lead2Quality, study.Lead3Quality };
    for (int i = 0; i < 3; ++i) {
        if (!used[i]) {
            t.Qual[static_cast<std::size_t>(i)] = "—";
            continue;
        }
        // A lead's own quality is stored one higher than its index in QualityTexts, with 0 meaning
        // none was given: 2 selects index 1, the noise text. The study's general quality is used
        // unshifted.
        std::int32_t q = quality[i] != 0 ? quality[i] - 1 : study.EcgQuality;
        // Keeps an unexpected stored value from indexing past the three texts.
        q = std::clamp(q, 0, 2);
        t.Qual[static_cast<std::size_t>(i)] = QualityTexts[static_cast<std::size_t>(q)];
    }
    return t;
}
