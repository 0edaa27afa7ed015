/*
 * Checks how a short text specification becomes a table row and how rows become JSON. Fields are
 * split at "|", and codes after "^" set the highlight (H), column span (C) and row span (R) of a
 * cell. Results are compared as exact text, so key order counts.
 */
#include "emias/jsontable.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

std::string rowJson(const char* spec, bool header = false)
{
    TJsonTableRow row;
    row.Parse(spec, header);
    return row.ToJson();
}

// A row's specification and the JSON it gives.
struct RowCase
{
    const char* spec;
    const char* json;
};

void expectRows(const std::vector<RowCase>& cases)
{
    for (const RowCase& c : cases)
        EXPECT_EQ(rowJson(c.spec), c.json) << c.spec;
}

TEST(JsonTableTest, CodesGiveHighlightAndSpansInTheirOrder)
{
    // Attributes without effect are left out: a span of 0, a C without a number, an unknown X. H
    // takes no number, so in "HC13" the C follows directly. A number too large for 32 bits is held
    // at 2147483647.
    expectRows({
        { "Статистика базового ритма^HC13",
            R"({"cells":[{"highlight":true,"colspan":13,"cell":"Статистика базового ритма"}]})" },
        { "Время^R2|ЧСС, уд/мин^C3", R"({"cells":[{"rowspan":2,"cell":"Время"},{"colspan":3,"cell":"ЧСС, уд/мин"}]})" },
        { "a^C0", R"({"cells":[{"cell":"a"}]})" },
        { "a^C2^R3", R"({"cells":[{"colspan":2,"rowspan":3,"cell":"a"}]})" },
        // The letter after a number is its marker, so the 3 is read as a code and ignored.
        { "a^C2R3", R"({"cells":[{"colspan":2,"cell":"a"}]})" },
        { "a^X^H", R"({"cells":[{"highlight":true,"cell":"a"}]})" },
        { "a^C", R"({"cells":[{"cell":"a"}]})" },
        { "a^", R"({"cells":[{"cell":"a"}]})" },
        { "a^R99999999999", R"({"cells":[{"rowspan":2147483647,"cell":"a"}]})" },
    });
}

TEST(JsonTableTest, FieldsFollowTheSplittingRules)
{
    // An empty field is dropped, but one holding a space stays as an empty cell. Quotes around a
    // field are removed, while the spaces around 12 are kept.
    expectRows({
        { "a||b", R"({"cells":[{"cell":"a"},{"cell":"b"}]})" },
        { "a| |b", R"({"cells":[{"cell":"a"},{"cell":""},{"cell":"b"}]})" },
        { "|a|", R"({"cells":[{"cell":"a"}]})" },
        { "", R"({"cells":[]})" },
        { "   12   ", R"({"cells":[{"cell":"   12   "}]})" },
        { "'x y'|\"z\"", R"({"cells":[{"cell":"x y"},{"cell":"z"}]})" },
    });
}

TEST(JsonTableTest, AHeaderRowOpensWithItsFlag)
{
    EXPECT_EQ(rowJson("a|b", true), R"({"header":true,"cells":[{"cell":"a"},{"cell":"b"}]})");
    EXPECT_EQ(rowJson("a|b", false), R"({"cells":[{"cell":"a"},{"cell":"b"}]})");
}

TEST(JsonTableTest, TablesAreSizedClearedAndJoined)
{
    TJsonTable table;
    EXPECT_EQ(table.ToJson(), "");
    table.SetSize(2, 3);
    ASSERT_EQ(table.Count, 2);
    EXPECT_EQ(table.Rows[1].Count, 3);
    // Parse replaces the three cells made by SetSize; two remain.
    table.Rows[0].Parse("Время^R2|ЧСС", true);
    table.Rows[1].Cells[2].SetText("x").Highlight = true;
    const std::string json = table.ToJson();
    EXPECT_EQ(json,
        R"({"header":true,"cells":[{"rowspan":2,"cell":"Время"},{"cell":"ЧСС"}]},)"
        R"({"cells":[{"cell":""},{"cell":""},{"highlight":true,"cell":"x"}]})");
    // Rows are joined by commas without brackets, so the caller supplies them.
    const QJsonDocument parsed = QJsonDocument::fromJson(QByteArray::fromStdString("[" + json + "]"));
    ASSERT_TRUE(parsed.isArray());
    EXPECT_EQ(parsed.array().size(), 2);

    // Resizing drops the old contents: the first row loses its header flag too.
    table.SetSize(1, 0);
    EXPECT_EQ(table.ToJson(), R"({"cells":[]})");
    table.Clear();
    table.Clear();
    EXPECT_EQ(table.Count, 0);
    EXPECT_EQ(table.ToJson(), "");

    TJsonTableRow row;
    row.Parse("a", true);
    row.Clear();
    row.Clear();
    EXPECT_EQ(row.ToJson(), R"({"cells":[]})");
}

} // namespace
