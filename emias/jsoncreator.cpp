/*
 * Puts the study's findings together as one JSON document and writes it to a file. Items are
 * concatenated into runs that end in commas; jsonList strips those commas, wraps a run into a
 * group or section, and adds one comma so that the result is again part of a run. BuildDocument
 * sets the type keys first, then calls the builders one after another, since they share the
 * working table and picture, and Export saves the result. Text passes through the templates
 * unescaped, so it must be escaped when it is taken from the study.
 */
#include "emias/jsoncreator.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <span>
#include <utility>

#include <QImage>

#include "core/fileio.h"
#include "foundation/appsettings.h"
#include "foundation/profile.h"
#include "study/research/research.h"
#include "study/signal/ecgsource.h"

namespace {

// The titles go into the document as they stand, so a new one must not hold a raw quote or
// backslash. The array size has to be raised with each added pair.
constexpr std::array<std::pair<std::string_view, std::string_view>, 23> kJsonTypeTitles { {
    { "Common", "Общее" },
    { "CommonHolter", "Общие данные мониторирования ЭКГ" },
    { "CommonSmad", "Общие данные мониторирования АД" },
    { "Rhythm", "Ритм" },
    { "Pulse", "ЧСС" },
    { "ConductionAbnormality", "Нарушения желудочковой проводимости" },
    { "Supraventricular", "Наджелудочковая эктопическая активность" },
    { "Ventricular", "Желудочковая эктопическая активность" },
    { "BlockadeAndPause", "Паузы (выпадения QRS)" },
    { "PQ", "Динамика интервала PQ" },
    { "ST", "Динамика ST-T" },
    { "QT", "Динамика интервала QT" },
    { "Variability", "Оценка вариабельности ритма" },
    { "HRTanalisys", "Анализ турбулентности ритма сердца" },
    { "BadMarks", "Метки плохого самочувствия" },
    { "ScreeningReportText", "Скрининг" },
    { "DynamicsReport", "Динамика" },
    { "BloodPressure", "АД" },
    { "HeartRate", "ЧСС" },
    { "AdditionalGraphs", "Дополнительные графики" },
    { "AdditionalInfo", "Дополнительные данные" },
    { "AdditionalInformation", "Дополнительные данные" },
    { "DoctorDecision", "Заключение врача" },
} };

// Changes the bytes A to Z alone, so the result does not depend on the locale and UTF-8 bytes stay
// whole.
char jsonAsciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool jsonSameKey(std::string_view a, std::string_view b)
{
    // The length check also keeps a key from matching a longer one that begins with it, such as
    // Common and CommonHolter.
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (jsonAsciiLower(a[i]) != jsonAsciiLower(b[i]))
            return false;
    return true;
}

// {"type":"%s","<list>":[%s]}, with the run's trailing commas taken off.
std::string jsonList(std::string_view type, std::string_view list, std::string_view run)
{
    std::string out = "{\"type\":\"";
    out += type;
    out += "\",\"";
    out += list;
    out += "\":[";
    out += RemoveTrailingCommas(run);
    // The closing comma makes the list an item of the next run out; the outermost caller has to
    // take it off.
    out += "]},";
    return out;
}

std::string jsonSection(std::string_view type, std::string_view run)
{
    return jsonList(type, "features", run);
}

std::string jsonGroup(std::string_view type, std::string_view run)
{
    return jsonList(type, "items", run);
}

// The text group, then the graph and table groups when there are any.
std::string jsonGroups(std::string_view texts, std::string_view graphs, std::string_view tables)
{
    // The text group is written even when it is empty, as an empty items list.
    std::string groups = jsonGroup("text", texts);
    if (!graphs.empty())
        groups += jsonGroup("graph", graphs);
    if (!tables.empty())
        groups += jsonGroup("table", tables);
    return groups;
}

} // namespace

std::string JsonEscape(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            // The cast matters where char is signed: the bytes of Cyrillic UTF-8 letters would be
            // negative there and be escaped as control characters.
            if (static_cast<unsigned char>(c) < 32) {
                char code[8];
                std::snprintf(code, sizeof code, "\\u%04X", static_cast<unsigned>(static_cast<unsigned char>(c)));
                out += code;
            } else {
                out += c;
            }
        }
    }
    return out;
}

std::string JsonTypeTitle(std::string_view key)
{
    for (const auto& [name, title] : kJsonTypeTitles)
        if (jsonSameKey(key, name))
            return std::string(title);
    return {};
}

std::string JsonItem(std::string_view typeKey, std::string_view title, std::string_view field, std::string_view value)
{
    // Nothing is escaped here: a raw quote in title or value would end the JSON string early.
    std::string out = "{\"type\":\"";
    out += typeKey;
    out += "\",\"title\":\"";
    out += JsonTypeTitle(typeKey);
    out += "\",\"item\":{\"title\":\"";
    out += title;
    out += "\",\"";
    out += field;
    out += "\":\"";
    out += value;
    out += "\"}},";
    return out;
}

std::string RemoveTrailingCommas(std::string_view text)
{
    // Commas inside the text stay: "a,b,," becomes "a,b", and a text of commas alone becomes
    // empty.
    while (!text.empty() && text.back() == ',')
        text.remove_suffix(1);
    return std::string(text);
}

TJsonBridge::TJsonBridge() = default;

// The pointers are borrowed, so the study must outlive the bridge and keep these objects in place.
// Defaults, VrsLibrary and Settings stay null until the caller sets them.
TJsonBridge::TJsonBridge(const TResearch& research)
    : Research(&research)
    , Patient(research.Patient.get())
    , Recognize(research.Results.get())
    , EcgSource(research.Signal.get())
    , BpAnalysis(research.Pressure.get())
    , Report(research.Report.get())
{
}

// Defined here because destroying the unique_ptr needs the full QImage type, which the header only
// declares.
TJsonBridge::~TJsonBridge() = default;

const TDefaults& TJsonBridge::Profile() const
{
    // Defaults must be set before this is called; there is no fallback profile.
    return *Defaults;
}

bool TJsonBridge::HasStudySignal() const
{
    return Research != nullptr && Research->Results != nullptr && Research->Signal != nullptr;
}

QImage* TJsonBridge::KeepPicture(const QImage& image)
{
    // The copy is complete before the old picture is freed, so `image` may be the held picture
    // itself. Pointers from earlier calls dangle afterwards.
    Picture = std::make_unique<QImage>(image.copy());
    return Picture.get();
}

std::int64_t TJsonBridge::SignalLength() const
{
    // A negative count becomes 0 and one of 3,000,000,000 becomes 2,147,483,647, so callers can
    // narrow the result.
    return EcgSource != nullptr ? std::clamp<std::int64_t>(EcgSource->SampleCount, 0, INT32_MAX) : 0;
}

const TAppSettings& TJsonBridge::Preferences() const
{
    // Settings must be set first, as with Profile.
    return *Settings;
}

bool TJsonCreator::hasEcg() const
{
    // Kind is a set of bits, so one study can be both ECG and BP.
    return Research != nullptr && (Research->Kind & StudyKindEcg) != 0;
}

bool TJsonCreator::hasBp() const
{
    return Research != nullptr && (Research->Kind & StudyKindBp) != 0;
}

std::string TJsonCreator::decisionItem() const
{
    // The description holds at least the closing \n, so TextItem does not drop the item even when
    // there is no conclusion.
    return TextItem("DoctorDecision", "Заключение врача", DoctorDecisionText(Research));
}

std::string TJsonCreator::BuildDocument()
{
    // The keys depend on this choice and the builders may read them, so they are set before the
    // first builder runs.
    const bool combined = hasEcg() && hasBp();
    EcgCommonType = combined ? "CommonHolter" : "Common";
    BpCommonType = combined ? "CommonSmad" : "Common";
    FragmentsType = combined ? "AdditionalInfo" : "AdditionalInformation";
    AdditionalInfoType = "AdditionalInformation";

    if (combined) {
        std::string items = CommonItems() + decisionItem();
        std::string sections = jsonSection("Decision", jsonGroup("text", items));
        // Built one after another: the builders share the working table and picture.
        std::string texts = HolterFeatures();
        std::string graphs = HolterGraphs();
        // The tables can be built inside the call because texts and graphs are finished strings by
        // now. Moving those calls in as well would leave their order to the compiler.
        sections += jsonSection("HolterDecision", jsonGroups(texts, graphs, HolterTables()));
        texts = SmadFeatures();
        graphs = SmadGraphs();
        sections += jsonSection("SmadDecision", jsonGroups(texts, graphs, SmadTables()));

        // A combined study is wrapped in ResearchData with three sections; any other returns its
        // single Decision section as the bare object.
        return "{\"ResearchData\":[" + RemoveTrailingCommas(sections) + "]}";
    }

    std::string items = CommonItems();
    if (hasEcg())
        items += HolterFeatures();
    if (hasBp())
        items += SmadFeatures();
    // The doctor's conclusion comes last among the texts, after the findings.
    items += decisionItem();
    // At most one of the two kinds is present here, so testing ECG first hides no BP graphs.
    const std::string graphs = hasEcg() ? HolterGraphs() : hasBp() ? SmadGraphs() : std::string();
    const std::string tables = hasEcg() ? HolterTables() : hasBp() ? SmadTables() : std::string();
    const std::string groups = jsonGroups(items, graphs, tables);
    return RemoveTrailingCommas(jsonSection("Decision", groups));
}

bool TJsonCreator::Export(const std::string& fileName)
{
    // The temporary document lives until SaveToFile returns, so the view of it stays valid.
    return SaveToFile(BuildDocument(), fileName);
}

bool TJsonCreator::SaveToFile(std::string_view document, const std::string& fileName)
{
    // Our texts are UTF-8 throughout, so the document's bytes are the file's bytes.
    const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(document.data()), document.size());
    return core::WriteFileAtomically(fileName, bytes);
}

std::string TJsonCreator::TextItem(std::string_view typeKey, std::string_view title, std::string_view description)
{
    if (description.empty())
        return {};
    return JsonItem(typeKey, title, "description", description);
}

std::string TJsonCreator::TableItem(std::string_view typeKey, std::int32_t number, const TJsonTable* table)
{
    // A null table is a builder's answer that it does not apply; testing it first also protects
    // the access to Rows.
    if (table == nullptr || table->Rows.empty())
        return {};
    std::string out = "{\"type\":\"";
    out += typeKey;
    out += "\",\"title\":\"";
    out += JsonTypeTitle(typeKey);
    out += "\",\"number\":";
    out += std::to_string(number);
    out += ",\"size\":";
    // The size counts the header rows too, since they are rows of the same table.
    out += std::to_string(table->Rows.size());
    out += ",\"rows\":[";
    out += table->ToJson();
    out += "]},";
    return out;
}

// The builders of the BP findings come later: until then their runs are empty, and the document
// stays well-formed without them.
std::string TJsonCreator::SmadFeatures() const
{
    return {};
}

std::string TJsonCreator::SmadGraphs()
{
    return {};
}

std::string TJsonCreator::SmadTables()
{
    return {};
}

std::string DoctorDecisionText(const TResearch* research)
{
    // The added \n is the two-character JSON escape, appended after JsonEscape so that its
    // backslash is not doubled.
    return (research != nullptr ? JsonEscape(research->Conclusion) : std::string()) + "\\n";
}
