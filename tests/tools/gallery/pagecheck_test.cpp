// The gallery's judgement of printed pages: every page of a form, the page of a form that prints its
// heading alone, and the values a quantum form prints beside a picture without a quantum.
#include "tools/gallery/pagecheck.h"

#include <QPainter>
#include <QPicture>

#include <gtest/gtest.h>

#include "gui/report/pagestore.h"
#include "tools/gallery/quantcheck.h"

namespace {

constexpr double kDpi = 96;

// One line of text on a page, in the page's pixels at kDpi.
struct Line
{
    int x, y;
    QString text;
};

// An A4 page at kDpi printing `lines`, with a header and a footer line as every form prints them.
gui::StoredPage Page(const std::vector<Line>& lines)
{
    gui::StoredPage page;
    page.Size = QSizeF(2100, 2970);
    page.Dpi = kDpi;
    QPainter painter(&page.Picture);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(13);
    painter.setFont(font);
    painter.drawText(40, 40, QStringLiteral("Больница №1, Иванов И. И."));
    painter.drawText(40, 1090, QStringLiteral("Страница 1"));
    for (const Line& line : lines)
        painter.drawText(line.x, line.y, line.text);
    painter.end();
    return page;
}

std::string Joined(const std::vector<QString>& texts)
{
    std::string joined;
    for (const QString& text : texts)
        joined += text.toStdString() + "\n";
    return joined;
}

} // namespace

// A text that runs into another on the third page of a form is found there, as on the first: no
// page of a form goes unjudged.
TEST(PageCheck, EveryPageOfAFormIsJudged)
{
    gui::PageStore pages;
    pages.Add(Page({ { 60, 200, QStringLiteral("Фрагмент 1") } }));
    pages.Add(Page({ { 60, 200, QStringLiteral("Фрагмент 2") } }));
    pages.Add(Page({ { 60, 200, QStringLiteral("Скорость 25 мм/с") }, { 120, 200, QStringLiteral("1000мс") } }));
    pages.Add(Page({ { 60, 200, QStringLiteral("Фрагмент 4") } }));
    const std::vector<gallery::PageVerdict> verdicts = gallery::JudgeFormPages(pages, gallery::FormPageRule {});
    ASSERT_EQ(verdicts.size(), 4u);
    for (const gallery::PageVerdict& verdict : verdicts) {
        EXPECT_EQ(verdict.Faulty(), verdict.Page == 2) << verdict.Page << ": " << Joined(verdict.Findings);
        EXPECT_FALSE(verdict.Paper.isNull());
    }
    // Asked for content, each page is measured, a caption alone counting as blank.
    gallery::FormPageRule content;
    content.Content = true;
    for (const gallery::PageVerdict& verdict : gallery::JudgeFormPages(pages, content)) {
        ASSERT_TRUE(verdict.Content.has_value());
        EXPECT_TRUE(gallery::IsBlank(*verdict.Content)) << verdict.Page;
    }
    EXPECT_NE(Joined(verdicts[2].Findings).find("1000мс"), std::string::npos) << Joined(verdicts[2].Findings);
}

// A form whose list came out empty prints its title and its table's empty header: that exactly, and
// a page that prints more, or not its title, is at fault. Its page is not asked to show more.
TEST(PageCheck, AHeadingAlonePrintsItsHeadingAndNothingElse)
{
    gallery::FormPageRule rule;
    rule.Content = true;
    rule.HeadingOnly = true;
    rule.Title = { QStringLiteral("Эпизоды нарушений ритма") };
    rule.Heading = { QStringLiteral("Эпизоды нарушений ритма"), QStringLiteral("№"), QStringLiteral("Начало эпизода") };
    const Line title { 60, 200, QStringLiteral("Эпизоды нарушений ритма") };
    const Line header { 60, 230, QStringLiteral("Начало эпизода") };
    struct Case
    {
        const char* what;
        std::vector<Line> lines;
        const char* finding; // nullptr: none
    };
    for (const Case& c : {
             Case { "the heading alone", { title, header }, nullptr },
             Case { "a row under it", { title, header, { 60, 400, QStringLiteral("Пароксизм ЖТ") } }, "Пароксизм ЖТ" },
             Case { "no title", { header }, "is not printed" },
         }) {
        gui::PageStore pages;
        pages.Add(Page(c.lines));
        const std::vector<gallery::PageVerdict> verdicts = gallery::JudgeFormPages(pages, rule);
        ASSERT_EQ(verdicts.size(), 1u);
        EXPECT_FALSE(verdicts[0].Content.has_value()) << c.what;
        const std::string found = Joined(verdicts[0].Findings);
        if (c.finding == nullptr)
            EXPECT_EQ(found, "") << c.what;
        else
            EXPECT_NE(found.find(c.finding), std::string::npos) << c.what << ": " << found;
    }
}

// Whether a form may print its heading alone is the study's to say, not the form's: a form that
// printed no row, or rows with nothing in them, while the study's list holds items is at fault and
// names the list; a form of no list of the study must print more than its heading whatever the
// study holds; with the study's list empty the heading alone is right.
TEST(PageCheck, AHeadingAloneIsAFaultWhereTheStudyHoldsTheFormsItems)
{
    const QStringList title { QStringLiteral("Эпизоды нарушений ритма") };
    const QStringList heading { QStringLiteral("Эпизоды нарушений ритма"), QStringLiteral("10 мм/мВ, 25 мм/сек") };
    const Line titleLine { 60, 200, QStringLiteral("Эпизоды нарушений ритма") };
    const Line scale { 600, 200, QStringLiteral("10 мм/мВ, 25 мм/сек") };
    const Line row { 60, 400, QStringLiteral("Пароксизм ЖТ, ЧСС: 180") };
    const gallery::StudyList six { 6, QStringLiteral("episodes in the report") };
    const gallery::StudyList none { 0, QStringLiteral("episodes in the report") };
    struct Case
    {
        const char* what;
        std::optional<gallery::StudyList> list;
        int bodyPrints;
        std::vector<Line> lines;
        const char* fault; // nullptr: none
    };
    for (const Case& c : {
             Case { "rows printed", six, 4, { titleLine, scale, row }, nullptr },
             Case { "no row printed", six, 0, { titleLine, scale }, "while the study holds 6 episodes in the report" },
             Case {
                 "rows printed empty", six, 4, { titleLine, scale }, "while the study holds 6 episodes in the report" },
             Case { "an empty list", none, 0, { titleLine, scale }, nullptr },
             Case { "a table of no list, printed", std::nullopt, 3, { titleLine, row }, nullptr },
             Case { "a table of no list, empty", std::nullopt, 0, { titleLine }, "prints its heading alone" },
         }) {
        gui::PageStore pages;
        pages.Add(Page(c.lines));
        const std::optional<QString> fault = gallery::HeadingAloneFault(c.list, c.bodyPrints, pages, title, heading);
        if (c.fault == nullptr) {
            EXPECT_FALSE(fault.has_value()) << c.what << ": " << fault.value_or(QString()).toStdString();
        } else {
            ASSERT_TRUE(fault.has_value()) << c.what;
            EXPECT_TRUE(fault->contains(QString::fromUtf8(c.fault))) << c.what << ": " << fault->toStdString();
        }
    }
}

// A form of one of the study's lists prints each of its items: counted on its pages by the mark
// each item prints (an episode's time, a rhythmogram site's range less its continuations, a
// fragment's heart rate, a table row's start under "Начало"), never by the page header's date,
// the footer's print time, a strip's second marks or a table's other times. One printed of six
// is a fault that names both counts.
TEST(PageCheck, AFormThatPrintsPartOfItsListIsAFault)
{
    using gallery::ItemMark;
    const auto list = [](std::size_t count, ItemMark mark) {
        return gallery::StudyList { count, QStringLiteral("items"), mark };
    };
    const Line header { 600, 60, QStringLiteral("04.03.2024 09:00:00") };
    const Line footer { 300, 1090, QStringLiteral("Дата печати: 17.12.2026 13:12:13") };
    const auto episodes = [&](int count) {
        std::vector<Line> lines { header, footer, { 60, 130, QStringLiteral("Эпизоды нарушений ритма") } };
        for (int i = 0; i < count; ++i) {
            const int y = 170 + (i / 2) * 200;
            lines.push_back({ 60 + (i % 2) * 380, y, QStringLiteral("09:0%1:12").arg(i) });
            lines.push_back({ 60 + (i % 2) * 380, y + 160, QStringLiteral("Желудочковый куплет") });
        }
        return lines;
    };
    const std::vector<Line> sites { header, footer, { 80, 200, QStringLiteral("09:01:12 - 09:09:59") },
        { 90, 300, QStringLiteral("09:01:37") }, { 170, 300, QStringLiteral("09:02:10") },
        { 80, 360, QStringLiteral("09:01:12 - 09:09:59") }, { 600, 360, QStringLiteral("Продолжение") },
        { 80, 560, QStringLiteral("09:04:52 - 09:09:59") } };
    const std::vector<Line> fragments { header, footer, { 80, 200, QStringLiteral("09:00:49 - 09:03:46") },
        { 80, 640, QStringLiteral("ЧСС: 90 уд/мин") }, { 90, 1030, QStringLiteral("09:02:08") },
        { 80, 900, QStringLiteral("Средняя ЧСС: 98 уд/мин") } };
    const std::vector<Line> table { header, footer, { 300, 170, QStringLiteral("Начало") },
        { 300, 200, QStringLiteral("09:02:49") }, { 380, 200, QStringLiteral("0:01:29") },
        { 460, 200, QStringLiteral("09:04:08") }, { 300, 220, QStringLiteral("10:15:00") },
        { 380, 220, QStringLiteral("12:00:00") }, { 460, 220, QStringLiteral("11:40:00") },
        { 60, 260, QStringLiteral("Продолжительность эпизодов:") }, { 460, 260, QStringLiteral("12:01:29") } };
    struct Case
    {
        const char* what;
        gallery::StudyList list;
        std::vector<std::vector<Line>> pages;
        const char* fault; // nullptr: none
    };
    for (const Case& c : {
             Case { "one episode of six", list(6, ItemMark::TimeAlone), { episodes(1) }, "prints 1 of the 6 items" },
             Case { "six episodes over two pages", list(6, ItemMark::TimeAlone), { episodes(4), episodes(2) }, nullptr },
             Case { "no episode of none", list(0, ItemMark::TimeAlone), { episodes(0) }, nullptr },
             Case { "two sites, one continued", list(2, ItemMark::TimeRange), { sites }, nullptr },
             Case { "two sites of three", list(3, ItemMark::TimeRange), { sites }, "prints 2 of the 3 items" },
             Case { "two fragments", list(2, ItemMark::HeartRate), { fragments }, nullptr },
             Case { "two table rows", list(2, ItemMark::StartColumn), { table }, nullptr },
             Case { "two table rows of three", list(3, ItemMark::StartColumn), { table }, "prints 2 of the 3 items" },
             Case { "a list not counted", list(5, ItemMark::None), { episodes(1) }, nullptr },
         }) {
        gui::PageStore pages;
        for (const std::vector<Line>& lines : c.pages)
            pages.Add(Page(lines));
        const std::optional<QString> fault = gallery::ItemCountFault(c.list, pages);
        if (c.fault == nullptr) {
            EXPECT_FALSE(fault.has_value()) << c.what << ": " << fault.value_or(QString()).toStdString();
        } else {
            ASSERT_TRUE(fault.has_value()) << c.what;
            EXPECT_TRUE(fault->contains(QString::fromUtf8(c.fault))) << c.what << ": " << fault->toStdString();
        }
    }
    // The form's heading-alone check passes the one episode of six: rows were printed.
    gui::PageStore one;
    one.Add(Page(episodes(1)));
    EXPECT_FALSE(gallery::HeadingAloneFault(list(6, ItemMark::TimeAlone), 1, one,
        { QStringLiteral("Эпизоды нарушений ритма") }, { QStringLiteral("Эпизоды нарушений ритма") })
                     .has_value());
}

// A quantum whose picture reads "Нет кванта" measured nothing: any value printed beside it is a
// fault, the dash is not; a quantum drawn, and the zero etalon (no picture by design), print theirs.
TEST(QuantCheck, AValueBesideAnEmptyQuantumIsFound)
{
    TQuantPicture drawn;
    drawn.Count = 200;
    const TQuantPicture empty;

    TQuantPairPrint measured;
    measured.Etalon.Time = "Нулевой";
    measured.Etalon.HeartRate = "—";
    measured.Etalon.Shift = measured.Etalon.Slope = { "0,00 мВ", "0,00 мВ", "—" };
    measured.Quant.Present = true;
    measured.Quant.Time = "03:41:43";
    measured.Quant.HeartRate = "60 уд/мин";
    measured.Quant.Shift = measured.Quant.Slope = { "0,00 мВ", "0,00 мВ", "—" };
    measured.Dynamics = { "Нет значимой динамики", "Нет значимой динамики", "—" };
    TQuantPairPrint dashed = measured;
    dashed.Quant.HeartRate = "—";
    dashed.Quant.Shift = dashed.Quant.Slope = dashed.Dynamics = { "—", "—", "—" };

    EXPECT_TRUE(gallery::EmptyQuantumValues(measured, empty, drawn, QStringLiteral("пара")).empty());
    EXPECT_TRUE(gallery::EmptyQuantumValues(dashed, empty, empty, QStringLiteral("пара")).empty());
    const std::vector<QString> found = gallery::EmptyQuantumValues(measured, empty, empty, QStringLiteral("пара"));
    EXPECT_EQ(found.size(), 7u) << Joined(found); // heart rate, two shifts, two slopes, two dynamics
    EXPECT_NE(Joined(found).find("Средняя ЧСС 60 уд/мин» printed beside «Нет кванта»"), std::string::npos);
    // An etalon quantum drawn empty is judged as the quantum.
    TQuantPairPrint etalon = dashed;
    etalon.Etalon.Present = true;
    EXPECT_EQ(gallery::EmptyQuantumValues(etalon, empty, empty, QStringLiteral("пара")).size(), 4u);

    TQtQuantPrint qt;
    qt.HasQuant = true;
    qt.Values.fill("—");
    TQtQuantPicture none;
    EXPECT_TRUE(gallery::EmptyQuantumValues(qt, none, QStringLiteral("QT")).empty());
    qt.Values[0] = "60 уд/мин";
    EXPECT_EQ(gallery::EmptyQuantumValues(qt, none, QStringLiteral("QT")).size(), 1u);
    TQtQuantPicture marked;
    marked.Picture.Count = 200;
    EXPECT_TRUE(gallery::EmptyQuantumValues(qt, marked, QStringLiteral("QT")).empty());
}
