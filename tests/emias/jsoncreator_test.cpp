/*
 * Checks the JSON report built from a study, from the text helpers up to the file on disk. A study
 * is filled in and handed to a creator, and the text from BuildDocument is compared both raw and
 * parsed, since parsing alone would hide key order and escaping. Item builders return a fragment
 * ending in a comma, or an empty string when there is nothing to show, so fragments can be joined
 * and the last comma stripped.
 */
#include "emias/jsoncreator.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QPainter>

#include "emiasstudy.h"
#include "support/scratchfolder.h"

namespace {

using emiastest::EmiasCreator;
using emiastest::EmiasStudy;
using emiastest::ParseDocument;

// Binary mode keeps CR and LF as they are on disk, which the line break checks rely on. A file
// that can't be opened gives an empty string.
std::string readText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The "type" of each element of a JSON array.
std::vector<std::string> typesOf(const QJsonArray& array)
{
    std::vector<std::string> types;
    for (const QJsonValue& v : array)
        types.push_back(v.toObject().value("type").toString().toStdString());
    return types;
}

TEST(JsonCreatorTest, TitlesAreFoundWithoutRegardToCase)
{
    // A name must match in full: "Commons" merely begins with a known one and gets an empty title.
    const std::pair<const char*, const char*> cases[] = {
        { "Common", "Общее" },
        { "common", "Общее" },
        { "COMMON", "Общее" },
        { "hrtANALISYS", "Анализ турбулентности ритма сердца" },
        { "AdditionalInfo", "Дополнительные данные" },
        { "DoctorDecision", "Заключение врача" },
        { "Commons", "" },
        { "", "" },
    };
    for (const auto& [type, title] : cases)
        EXPECT_EQ(JsonTypeTitle(type), title) << type;
}

TEST(JsonCreatorTest, OnlyTrailingCommasAreRemoved)
{
    // Stripping stops at the first character from the end that isn't a comma. In "{a}, " that is
    // the space, so the comma before it stays.
    const std::pair<const char*, const char*> cases[] = {
        { "{a},{b},,,", "{a},{b}" },
        { "{a},", "{a}" },
        { "{a}, ", "{a}, " },
        { ",,,", "" },
        { "", "" },
    };
    for (const auto& [text, kept] : cases)
        EXPECT_EQ(RemoveTrailingCommas(text), kept) << text;
}

TEST(JsonCreatorTest, StudyTextsAreEscapedOnce)
{
    EXPECT_EQ(JsonEscape("a\"b\\c\r\nd\te\x01\x1f"), "a\\\"b\\\\c\\r\\nd\\te\\u0001\\u001F");
    EXPECT_EQ(JsonEscape("Иванов / «И»"), "Иванов / «И»");
}

TEST(JsonCreatorTest, ItemsFollowTheirTemplates)
{
    // The description handed in is already escaped: d, backslash, n. It comes out with a single
    // backslash, so escaping again in TextItem would show the reader a backslash instead of a line
    // break.
    EXPECT_EQ(TJsonCreator::TextItem("Rhythm", "t", "d\\n"),
        R"({"type":"Rhythm","title":"Ритм","item":{"title":"t","description":"d\n"}},)");
    EXPECT_EQ(TJsonCreator::TextItem("Rhythm", "t", ""), "");

    TJsonTable table;
    EXPECT_EQ(TJsonCreator::TableItem("Pulse", 3, &table), "");
    EXPECT_EQ(TJsonCreator::TableItem("Pulse", 3, nullptr), "");
    // One row without cells is enough, as Parse creates the cells. The item's "size" counts rows,
    // hence 1 for two cells.
    table.SetSize(1, 0);
    table.Rows[0].Parse("a|b", true);
    EXPECT_EQ(TJsonCreator::TableItem("Pulse", 3, &table),
        R"({"type":"Pulse","title":"ЧСС","number":3,"size":1,"rows":[{"header":true,"cells":[{"cell":"a"},{"cell":"b"}]}]},)");
}

TEST(JsonCreatorTest, ABpStudyGetsOnlyTheDecisionSectionWithItsTextGroup)
{
    EmiasStudy s(StudyKindOscillometric);
    s.AddMeasurements({ 600 });
    EmiasCreator creator(s);
    const std::string text = creator.BuildDocument();
    EXPECT_TRUE(
        text.starts_with(R"({"type":"Decision","features":[{"type":"text","items":[{"type":"Common","title":"Общее",)"))
        << text;
    // The study has no conclusion, yet the description isn't empty: a line break is appended to
    // the text and written as the two characters \n.
    EXPECT_TRUE(text.ends_with(
        R"({"type":"DoctorDecision","title":"Заключение врача","item":{"title":"Заключение врача","description":"\n"}}]}]})"))
        << text;
    const QJsonObject root = ParseDocument(text).object();
    EXPECT_EQ(root.value("type").toString(), "Decision");
    const QJsonArray groups = root.value("features").toArray();
    ASSERT_EQ(groups.size(), 1);
    EXPECT_EQ(typesOf(groups[0].toObject().value("items").toArray()),
        (std::vector<std::string> { "Common", "DoctorDecision" }));
    // The type names depend on the kinds in the study: the fragments are "AdditionalInformation"
    // here but "AdditionalInfo" in the combined study below.
    EXPECT_EQ(creator.EcgCommonType, "Common");
    EXPECT_EQ(creator.FragmentsType, "AdditionalInformation");
}

TEST(JsonCreatorTest, AStudyWithNeitherEcgNorBpGetsTheTextGroupOnly)
{
    EmiasStudy s(0);
    EmiasCreator creator(s);
    const QJsonObject root = ParseDocument(creator.BuildDocument()).object();
    const QJsonArray groups = root.value("features").toArray();
    ASSERT_EQ(groups.size(), 1);
    EXPECT_EQ(groups[0].toObject().value("type").toString(), "text");
    EXPECT_EQ(typesOf(groups[0].toObject().value("items").toArray()),
        (std::vector<std::string> { "Common", "DoctorDecision" }));
}

TEST(JsonCreatorTest, AnEcgStudyAddsItsFindingsBeforeTheDecision)
{
    EmiasStudy s(StudyKindChest);
    EmiasCreator creator(s);
    const QJsonObject root = ParseDocument(creator.BuildDocument()).object();
    // The leading "Common" and the closing "DoctorDecision" are there without an ECG too; the
    // eight types between them, the second "Common" included, come from the ECG.
    EXPECT_EQ(typesOf(root.value("features").toArray()[0].toObject().value("items").toArray()),
        (std::vector<std::string> { "Common", "Common", "Rhythm", "Pulse", "Supraventricular", "Ventricular",
            "BlockadeAndPause", "ST", "QT", "DoctorDecision" }));
}

TEST(JsonCreatorTest, ACombinedStudyHasThreeSectionsUnderItsRoot)
{
    EmiasStudy s(StudyKindChest | StudyKindOscillometric);
    // Quotes and a CR LF pair expose missing or doubled escaping: the raw check looks for single
    // backslashes, the parsed one for the original characters plus one appended line feed.
    s.Study->Conclusion = "Ритм \"синусовый\".\r\nЧСС 72.";
    EmiasCreator creator(s);
    const std::string text = creator.BuildDocument();
    EXPECT_TRUE(text.starts_with(R"({"ResearchData":[{"type":"Decision","features":[{"type":"text","items":[)"))
        << text;
    EXPECT_TRUE(text.ends_with(R"({"type":"SmadDecision","features":[{"type":"text","items":[]}]}]})")) << text;
    EXPECT_NE(text.find(R"("description":"Ритм \"синусовый\".\r\nЧСС 72.\n")"), std::string::npos);

    const QJsonObject root = ParseDocument(text).object();
    const QJsonArray sections = root.value("ResearchData").toArray();
    EXPECT_EQ(typesOf(sections), (std::vector<std::string> { "Decision", "HolterDecision", "SmadDecision" }));
    EXPECT_EQ(typesOf(sections[0].toObject().value("features").toArray()[0].toObject().value("items").toArray()),
        (std::vector<std::string> { "Common", "DoctorDecision" }));
    // With both kinds present the ECG items sit in a section of their own, and the opening one has
    // its own type and title.
    const QJsonArray holter = sections[1].toObject().value("features").toArray()[0].toObject().value("items").toArray();
    EXPECT_EQ(holter[0].toObject().value("type").toString(), "CommonHolter");
    EXPECT_EQ(holter[0].toObject().value("title").toString(), "Общие данные мониторирования ЭКГ");
    EXPECT_EQ(creator.FragmentsType, "AdditionalInfo");
    EXPECT_EQ(creator.BpCommonType, "CommonSmad");
    const QJsonObject decision
        = sections[0].toObject().value("features").toArray()[0].toObject().value("items").toArray()[1].toObject();
    EXPECT_EQ(decision.value("item").toObject().value("description").toString(),
        QString::fromUtf8("Ритм \"синусовый\".\r\nЧСС 72.\n"));
}

// A picture of two colours whose PNG comes back as the same pixels.
QImage twoColourPicture()
{
    QImage picture(40, 20, QImage::Format_RGB32);
    picture.fill(QColor(10, 200, 30));
    QPainter painter(&picture);
    // The rectangle fills x 0 to 6 and y 0 to 2, so (3, 1) lies inside it and (39, 19) in the
    // background.
    painter.fillRect(0, 0, 7, 3, QColor(250, 5, 128));
    return picture;
}

// Strips the trailing comma, without which the item isn't a valid document, then decodes the
// Base64 picture. A wrong signature is reported but doesn't stop the test; undecodable bytes give
// a null image, which the callers' size checks catch.
QImage decodedPicture(const std::string& item)
{
    const QJsonObject object = ParseDocument(RemoveTrailingCommas(item)).object();
    const QByteArray png = QByteArray::fromBase64(object.value("item").toObject().value("data").toString().toLatin1());
    EXPECT_TRUE(png.startsWith("\x89PNG"));
    return QImage::fromData(png, "PNG");
}

TEST(JsonCreatorTest, AGraphCarriesItsPictureAsPng)
{
    EmiasStudy s(StudyKindChest);
    EmiasCreator creator(s);
    creator.SupressTitle = false;
    QImage picture = twoColourPicture();
    const std::string item = creator.GraphItem("Pulse", "ЧСС за сутки", &picture);
    const QJsonObject object = ParseDocument(RemoveTrailingCommas(item)).object();
    EXPECT_EQ(object.value("title").toString(), "ЧСС");
    EXPECT_EQ(object.value("item").toObject().value("title").toString(), "ЧСС за сутки");
    const QImage decoded = decodedPicture(item);
    ASSERT_EQ(decoded.size(), QSize(40, 20));
    EXPECT_EQ(decoded.pixelColor(3, 1), QColor(250, 5, 128));
    EXPECT_EQ(decoded.pixelColor(39, 19), QColor(10, 200, 30));
    EXPECT_EQ(creator.GraphItem("Pulse", "x", nullptr), "");
}

TEST(JsonCreatorTest, ASuppressedTitleIsDrawnIntoABandAboveThePicture)
{
    EmiasStudy s(StudyKindChest);
    EmiasCreator creator(s);
    creator.SupressTitle = true;
    // The title must still be drawn when the family isn't installed, with whatever font Qt
    // substitutes.
    creator.GraphFont = "No Such Font Family";
    QImage picture = twoColourPicture();
    picture.setDotsPerMeterX(20000);
    picture.setDotsPerMeterY(20000);
    const std::string item = creator.GraphItem("Pulse", "ЧСС за сутки", &picture);
    // GraphItem changes the caller's picture: it grows from 20 to 50 rows, so using it for a
    // second item would start from the enlarged one.
    EXPECT_EQ(picture.size(), QSize(40, 50));
    const QJsonObject object = ParseDocument(RemoveTrailingCommas(item)).object();
    EXPECT_EQ(object.value("item").toObject().value("title").toString(), "");
    const QImage decoded = decodedPicture(item);
    ASSERT_EQ(decoded.size(), QSize(40, 50));
    // The rectangle has moved down by the 30 rows of the band, so the old (3, 1) is now (3, 31).
    EXPECT_EQ(decoded.pixelColor(3, 31), QColor(250, 5, 128));
    EXPECT_EQ(decoded.pixelColor(0, 0), QColor(Qt::white));
    // The glyphs depend on the font, so one pixel darker than mid-grey in the white band is
    // enough.
    bool dark = false;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            dark = dark || decoded.pixelColor(x, y).lightness() < 128;
    EXPECT_TRUE(dark) << "the title is drawn in the band";

    // An empty title adds no band, even while titles are suppressed.
    QImage untitled = twoColourPicture();
    const std::string plain = creator.GraphItem("Pulse", "", &untitled);
    EXPECT_EQ(untitled.size(), QSize(40, 20));
    EXPECT_EQ(decodedPicture(plain).size(), QSize(40, 20));
}

class JsonFileTest : public ScratchFolderTest
{
};

TEST_F(JsonFileTest, TheDocumentIsOneLineOfUtf8WrittenOverTheTarget)
{
    EmiasStudy s(StudyKindChest | StudyKindOscillometric);
    s.Study->Patient->SetName("Иванов Иван");
    s.Study->Patient->SetNote("строка 1\nстрока 2\t\"x\"");
    s.Study->Conclusion = "Заключение\r\nвторая строка";
    const std::string target = path("отчёт.json");
    // If Export wrote into this old file without cutting it off, leftover bytes could follow the
    // document and the comparison below would fail.
    writeFile("отчёт.json", std::vector<std::uint8_t>(100000, 'x'));
    EmiasCreator creator(s);
    ASSERT_TRUE(creator.Export(target));
    const std::string written = readText(target);
    // The second build on the same creator has to give the same text, so BuildDocument must not
    // leave state that alters the next run.
    EXPECT_EQ(written, creator.BuildDocument());
    EXPECT_EQ(written.find('\n'), std::string::npos);
    EXPECT_EQ(written.find('\r'), std::string::npos);
    EXPECT_FALSE(written.starts_with("\xEF\xBB\xBF"));
    // Decoding replaces invalid UTF-8 by U+FFFD, so the bytes survive the round trip only if they
    // were valid.
    EXPECT_TRUE(
        QString::fromUtf8(written.data(), static_cast<qsizetype>(written.size())).toUtf8().toStdString() == written);
    ParseDocument(written);
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(m_dir))
        files += entry.is_regular_file();
    EXPECT_EQ(files, 1U) << "no temporary file is left";
}

TEST_F(JsonFileTest, AMissingFolderGivesFalseAndNoFile)
{
    const std::string target = path("missing/report.json");
    EXPECT_FALSE(TJsonCreator::SaveToFile("{}", target));
    EXPECT_FALSE(std::filesystem::exists(target));
}

} // namespace
