#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "emias/jsontable.h"

class IVrsLibrary;
class QImage;
class TBpAnalysis;
struct TEcgFragment;
struct TEpisode;
struct TQuantPair;
struct TAppSettings;
class TEcgSource;
class TPatient;
class TRecognize;
class TReportItems;
class TResearch;
struct TDefaults;

// The EMIAS document of a study: one line of JSON text built from fixed templates, with texts,
// graph pictures and tables. Every item ends in a comma ("a run"); whoever wraps a run into a list
// takes the trailing commas off first (RemoveTrailingCommas). Texts are JSON-escaped once, when
// they are taken from the study (JsonEscape); no later step escapes them again.

// The text as JSON string content: \" \\ \r \n \t, any other character below 32 as \u00XX.
std::string JsonEscape(std::string_view text);
// The Russian title of a type key (A-Z compared without case); empty for an unknown key.
std::string JsonTypeTitle(std::string_view key);
// One item of a run: {"type":typeKey,"title":<its title>,"item":{"title":title,field:value}}, with
// its comma; the texts go in as they are.
std::string JsonItem(std::string_view typeKey, std::string_view title, std::string_view field, std::string_view value);
// The text without its trailing commas (only commas go).
std::string RemoveTrailingCommas(std::string_view text);

// What one export works on: the study's objects (not owned; a null object counts as empty), the
// options of the pictures, and the working table and picture that the builders reuse.
struct TJsonBridge
{
    const TResearch* Research = nullptr;
    const TPatient* Patient = nullptr;
    const TRecognize* Recognize = nullptr;
    const TEcgSource* EcgSource = nullptr;
    const TBpAnalysis* BpAnalysis = nullptr;
    const TReportItems* Report = nullptr;
    // What the export works with, named by whoever makes it before it builds anything: the
    // analysis profile (QT formula, variability settings), the variability library of the
    // variability tables and trends, and the display settings of the pictures (amplitudes,
    // speeds, grid).
    const TDefaults* Defaults = nullptr;
    IVrsLibrary* VrsLibrary = nullptr;
    const TAppSettings* Settings = nullptr;
    // The report options of the pictures: titles drawn into them, and the font they are drawn in.
    bool SupressTitle = true;
    std::string GraphFont = "Arial Narrow";

    TJsonTable Table;
    std::unique_ptr<QImage> Picture;

    TJsonBridge();
    // The study's own objects.
    explicit TJsonBridge(const TResearch& research);
    ~TJsonBridge();
    TJsonBridge(const TJsonBridge&) = delete;
    TJsonBridge& operator=(const TJsonBridge&) = delete;

    const TDefaults& Profile() const;
    const TAppSettings& Preferences() const;

    // The study, its beats and its signal are there: the analysis tables can be built.
    bool HasAnalysis() const { return Research != nullptr && Recognize != nullptr && EcgSource != nullptr; }
    // The study holds its own results and signal, which the pictures draw.
    bool HasStudySignal() const;
    // Keeps a copy of `image` as the working picture, in place of the last one, and answers it.
    QImage* KeepPicture(const QImage& image);
    // The signal's samples, clamped to the 32-bit positions of the results; 0 without a signal.
    std::int64_t SignalLength() const;
};

class TJsonCreator : public TJsonBridge
{
public:
    using TJsonBridge::TJsonBridge;

    // Set by Export before any builder runs: the combined study's keys or those of any other.
    std::string EcgCommonType;
    std::string BpCommonType;
    std::string FragmentsType;
    std::string AdditionalInfoType;

    // Builds the document and writes it (SaveToFile); true when the whole file was written.
    bool Export(const std::string& fileName);
    // The document as Export writes it.
    std::string BuildDocument();
    // UTF-8 without a byte-order mark, written under a temporary name in the target's folder and
    // renamed over the target; true only when every byte was written and the rename succeeded.
    static bool SaveToFile(std::string_view document, const std::string& fileName);

    // One text item, or the empty run for an empty description.
    static std::string TextItem(std::string_view typeKey, std::string_view title, std::string_view description);
    // One graph item of the picture as a Base64 PNG, or the empty run without a picture or when it
    // cannot be encoded. With SupressTitle and a title the title is drawn into a 30-pixel band
    // above the picture (the picture is replaced) and the item's own title is empty.
    std::string GraphItem(std::string_view typeKey, std::string_view title, QImage* picture) const;
    // One table item, or the empty run for a table without rows.
    static std::string TableItem(std::string_view typeKey, std::int32_t number, const TJsonTable* table);

    // The builders of the document's sections; each returns a run.
    std::string CommonItems() const;
    std::string HolterFeatures() const;
    std::string HolterGraphs();
    // The pictures of the ECG findings graphs. Each one that has something to draw replaces the
    // context's working picture and returns it; null (the held picture untouched) when there is
    // nothing to draw.
    QImage* PulseTrendPicture();
    QImage* EventTrendPicture(std::int32_t code);
    QImage* StTrendPicture(std::int32_t kind);
    QImage* QtTrendPicture(std::int32_t kind);
    QImage* EpisodePicture(const TEpisode& episode);
    QImage* StPairPicture(const TQuantPair& pair);
    QImage* QtQuantPicture(const TQuantPair& pair);
    QImage* EcgFragmentPicture(const TEcgFragment& fragment);
    std::string HolterTables();
    std::string SmadFeatures() const;
    std::string SmadGraphs();
    std::string SmadTables();

    // The table builders of the ECG findings: each refills the working table and returns it, or
    // returns null (the table left as it was) when the table does not apply to the study.
    TJsonTable* BaseRhythmTable();
    TJsonTable* HourlyRhythmTable();
    TJsonTable* PacingTable();
    TJsonTable* HeartRateTable();
    TJsonTable* HourlySupraventricularTable();
    TJsonTable* HourlyVentricularTable();
    TJsonTable* HourlyPauseTable();
    TJsonTable* StEpisodeTable();
    TJsonTable* QtEpisodeTable();
    TJsonTable* PatientMarkTable();
    TJsonTable* TimeDomainHrvTable();
    TJsonTable* RhythmogramVariationTable();

private:
    bool hasEcg() const;
    bool hasBp() const;
    std::string decisionItem() const;
};

// The "DoctorDecision" description: the escaped conclusion followed by \n.
std::string DoctorDecisionText(const TResearch* research);
