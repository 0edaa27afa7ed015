// The gallery: its blank-picture check, its settling, its command line and index, and a run over a
// short synthetic study in which one page and the rhythmogram are made to draw nothing.
#include "tools/gallery/gallerycommand.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "formats/quantpicture.h"
#include "pages/hrv/varframe.h"
#include "pages/hrv/varrhythmpage.h"
#include "pages/rootframe.h"
#include "render/complex/avgcomplexpaint.h"
#include "tools/gallery/galleryindex.h"
#include "tools/gallery/galleryrun.h"
#include "tools/gallery/gallerystudies.h"
#include "tools/gallery/picturecheck.h"
#include "widgets/controls/paintbox.h"

namespace {

QImage Surface(QColor colour = Qt::white)
{
    QImage picture(400, 300, QImage::Format_RGB32);
    picture.fill(colour);
    return picture;
}

// An ECG-like trace drawn antialiased, as the views draw theirs.
void DrawTrace(QImage& picture, QRect area)
{
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::darkGreen, 1.5));
    QPainterPath path;
    path.moveTo(area.left(), area.center().y());
    for (int x = area.left(); x < area.right(); x += 2) {
        const double phase = (x % 80) / 80.0;
        const double y = area.center().y() - (phase > 0.45 && phase < 0.5 ? 60 : 8 * std::sin(phase * 12));
        path.lineTo(x, y);
    }
    painter.drawPath(path);
    painter.setPen(Qt::black);
    painter.drawText(area.adjusted(4, 4, 0, 0), Qt::AlignLeft | Qt::AlignTop, QStringLiteral("II  25 мм/с"));
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

TEST(PictureCheck, PlainSurfacesAreBlankAndDrawingIsNot)
{
    QImage plain = Surface();
    QImage framed = Surface(QColor(240, 240, 240));
    {
        QPainter painter(&framed);
        painter.setPen(Qt::gray);
        painter.drawRect(framed.rect().adjusted(0, 0, -1, -1));
        painter.fillRect(10, 10, 100, 20, Qt::white); // an empty edit box
    }
    QImage drawn = Surface();
    DrawTrace(drawn, drawn.rect());
    QImage dot = Surface();
    dot.setPixel(5, 5, qRgb(255, 0, 0));

    EXPECT_TRUE(gallery::IsBlank(gallery::MeasurePicture(plain)));
    EXPECT_TRUE(gallery::IsBlank(gallery::MeasurePicture(framed)));
    EXPECT_TRUE(gallery::IsBlank(gallery::MeasurePicture(dot)));
    const gallery::PictureContent content = gallery::MeasurePicture(drawn);
    EXPECT_FALSE(gallery::IsBlank(content)) << content.Colours << " colours, " << content.Drawn;
    EXPECT_GT(content.Drawn, 0.01);
}

TEST(PictureCheck, OnlyTheRegionCounts)
{
    QImage picture = Surface();
    DrawTrace(picture, QRect(0, 0, 400, 100));
    EXPECT_FALSE(gallery::IsBlank(gallery::MeasurePicture(picture, QRect(0, 0, 400, 100))));
    EXPECT_TRUE(gallery::IsBlank(gallery::MeasurePicture(picture, QRect(0, 150, 400, 150))));
    // A region off the picture holds nothing.
    EXPECT_EQ(gallery::MeasurePicture(picture, QRect(500, 500, 10, 10)).Colours, 0);
}

// A rhythmogram whose beats are gone still draws its frame, grid, axis labels and cursor, more
// than a blank view would: what tells it from one with its beats is the columns that show a beat,
// one to each beat in view. Its grid, drawn in the colour of a bar, holds no column.
TEST(PictureCheck, ARhythmogramWithoutItsBeatsIsMissingItsSeries)
{
    const std::vector<QRgb> series = gallery::RhythmogramColours();
    ASSERT_EQ(series.size(), 3u);
    const QRect plot(40, 10, 350, 260);
    const auto rhythmogram = [&](int beats) {
        QImage picture = Surface();
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(12);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(4, 8, QStringLiteral("Ритмограмма"));
        painter.drawRect(plot);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(QColor::fromRgb(series[2])); // the grid, in the colour of an aberrant bar
        for (int y = plot.top() + 40; y < plot.bottom(); y += 40)
            painter.drawLine(plot.left(), y, plot.right(), y);
        painter.setPen(QColor(70, 130, 220));
        for (int y = plot.top() + 40; y < plot.bottom(); y += 40)
            painter.drawText(4, y + 4, QString::number(2000 - 5 * y));
        painter.drawText(plot.left(), plot.bottom() + 20, QStringLiteral("09:00:30   09:01:11   09:01:51"));
        for (int x = 0; x < beats; ++x) {
            painter.setPen(QColor::fromRgb(series[x % 17 == 0 ? 1 : 0]));
            painter.drawLine(plot.left() + 1 + x, plot.bottom(), plot.left() + 1 + x, plot.bottom() - 80 - (x * 7) % 60);
        }
        painter.setPen(Qt::black); // the cursor
        painter.drawLine(plot.left() + 120, plot.top(), plot.left() + 120, plot.bottom());
        return picture;
    };
    const int inView = 300;
    const QImage without = rhythmogram(0);
    EXPECT_FALSE(gallery::IsBlank(gallery::MeasurePicture(without, plot))) << "not blank: the old check passes it";
    const int heldWithout = gallery::ColumnsHolding(without, plot, series);
    EXPECT_TRUE(gallery::SeriesMissing(heldWithout, inView)) << heldWithout;
    const int held = gallery::ColumnsHolding(rhythmogram(inView), plot, series);
    EXPECT_GE(held, inView - 1) << "all but the column under the cursor";
    EXPECT_FALSE(gallery::SeriesMissing(held, inView));
    EXPECT_TRUE(gallery::SeriesMissing(inView / 2 - 1, inView)) << "fewer than half";
    EXPECT_FALSE(gallery::SeriesMissing(0, 0)) << "no beat in view";
}

// A quantum view draws its paper and captions whatever it holds: only what it holds tells a
// picture of a quantum from one of "Нет кванта".
TEST(PictureCheck, AQuantumViewWithoutAQuantumIsEmpty)
{
    render::TQuantOptions view;
    EXPECT_TRUE(gallery::QuantumViewEmpty(view)) << "no quantum";
    TQuantPicture picture;
    view.Quantum = &picture;
    EXPECT_TRUE(gallery::QuantumViewEmpty(view)) << "a quantum of no beats";
    picture.Count = 200;
    EXPECT_FALSE(gallery::QuantumViewEmpty(view));
}

// A window that comes to rest is judged as it stands; one still laying itself out when the settling
// runs out is at fault, named by the widget that keeps changing and its window.
TEST(GallerySettle, AWindowStillChangingAtTheLimitIsNamed)
{
    QWidget window;
    window.setWindowTitle(QStringLiteral("Окно"));
    auto* outer = new QVBoxLayout(&window);
    auto* restless = new QWidget(&window);
    restless->setObjectName(QStringLiteral("Restless"));
    auto* inner = new QVBoxLayout(restless);
    auto* growing = new QLabel(QStringLiteral("Ритмограмма"), restless);
    inner->addWidget(growing);
    outer->addWidget(restless);
    window.show();
    EXPECT_EQ(gallery::Settle(nullptr), std::nullopt);

    // On every pass of the event loop its content asks for another height.
    QTimer flip;
    QObject::connect(
        &flip, &QTimer::timeout, [growing] { growing->setMinimumHeight(growing->minimumHeight() == 20 ? 21 : 20); });
    flip.start(0);
    const std::optional<QString> changing = gallery::Settle(nullptr, 300);
    flip.stop();
    ASSERT_TRUE(changing.has_value());
    for (const char* part : { "«Restless»", "«Окно»", "laid out again" })
        EXPECT_TRUE(changing->contains(QString::fromUtf8(part))) << part << " in " << changing->toStdString();
}

TEST(GalleryCommandLine, OptionsAndTheirFaults)
{
    struct Case
    {
        std::vector<const char*> args;
        int status;
    };
    for (const Case& c : {
             Case { { "--help" }, 0 },
             Case { { "-h" }, 0 },
             Case { { "--study", "nothing" }, 2 },
             Case { { "--duration", "0" }, 2 },
             Case { { "--duration", "49h" }, 2 },
             Case { { "--duration", "10x" }, 2 },
             Case { { "--out" }, 2 },
             Case { { "--frobnicate" }, 2 },
             Case { { "--duration", "10m", "--check" }, -1 },
         }) {
        std::vector<char*> argv { const_cast<char*>("gallery") };
        for (const char* a : c.args)
            argv.push_back(const_cast<char*>(a));
        gallery::GalleryCommand command;
        std::string message;
        EXPECT_EQ(gallery::ParseGalleryCommand(static_cast<int>(argv.size()), argv.data(), command, message), c.status)
            << c.args.front();
        if (c.status == 0) {
            EXPECT_NE(message.find("index.html"), std::string::npos) << "the help says where the pictures go";
        }
    }

    const char* argv[]
        = { "gallery", "--study", "none", "--study", "synthetic", "--duration", "10m", "--out", "/tmp/g" };
    gallery::GalleryCommand command;
    std::string message;
    ASSERT_EQ(gallery::ParseGalleryCommand(9, const_cast<char**>(argv), command, message), -1);
    EXPECT_EQ(command.Studies, (std::vector<std::string> { "synthetic", "none" })) << "in the gallery's order";
    EXPECT_EQ(command.Seconds, 600);
    EXPECT_EQ(command.Out, QStringLiteral("/tmp/g"));
    EXPECT_FALSE(command.Check);
}

TEST(GalleryIndex, ListsEveryPictureUnderItsStudyAndMarksTheBlankOnes)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    std::vector<gallery::Shot> shots {
        { QStringLiteral("Синтетика"), QStringLiteral("Страница «Навигатор»"), QStringLiteral("a-page-001.png"),
            gallery::ShotKind::Page, true, false, {} },
        { QStringLiteral("Синтетика"), QStringLiteral("Отчет <1>"), QStringLiteral("a-report-002.png"),
            gallery::ShotKind::Report, true, true, {} },
        { QStringLiteral("Без исследования"), QStringLiteral("О программе"), QStringLiteral("b-dialog-001.png"),
            gallery::ShotKind::Dialog, false, false, {} },
    };
    ASSERT_TRUE(gallery::WriteIndex(folder.path(), shots));
    const std::string html = ReadFile(folder.filePath(QStringLiteral("index.html")).toStdString());
    for (const char* part : { "<h2>Синтетика</h2>", "<h2>Без исследования</h2>", "src=\"a-page-001.png\"",
             "src=\"b-dialog-001.png\"", "Страница «Навигатор»", "Отчет &lt;1&gt;" })
        EXPECT_NE(html.find(part), std::string::npos) << part;
    EXPECT_EQ(std::count(html.begin(), html.end(), '\n') > 0, true);
    // Only the blank picture is marked.
    const auto blank = html.find("class=\"blank\"");
    ASSERT_NE(blank, std::string::npos);
    EXPECT_LT(blank, html.find("a-report-002.png"));
    EXPECT_GT(blank, html.find("a-page-001.png"));
    EXPECT_EQ(html.find("class=\"blank\"", blank + 1), std::string::npos);
}

namespace {

// A page that draws nothing where the trends page draws its trends, and a variability page whose
// rhythmogram draws nothing above its base-rhythm strip and scroll bar.
class SilentPage : public TRootFrame
{
public:
    using TRootFrame::TRootFrame;
};

// A page that shows a caption the program has shortened with an ellipsis.
class ShortenedPage : public TRootFrame
{
public:
    explicit ShortenedPage(QWidget* parent)
        : TRootFrame(parent)
    {
        auto* caption = new QLabel(QStringLiteral("Наджел. экстра…"), ViewPanel);
        caption->setGeometry(8, 8, 300, 20);
    }
};

} // namespace

TEST(GalleryRun, APageThatDrawsNothingIsTheOneFoundBlank)
{
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    gallery::GalleryCommand command;
    command.Out = QString::fromStdString((std::filesystem::current_path() / "blanked").string());
    command.Work = work.path();
    command.Studies = { "synthetic" };
    command.Seconds = gallery::ShortestFullDay;
    const gallery::PageMaker program = gallery::ProgramPages();
    const gallery::GalleryResult result = gallery::RunGallery(
        command, [program](TAppMainWnd::TPage page, const TPageContext& context, QWidget* parent) -> TRootFrame* {
            if (page == TAppMainWnd::TrendPage)
                return new SilentPage(parent);
            if (page == TAppMainWnd::QtPage)
                return new ShortenedPage(parent);
            if (page == TAppMainWnd::NotePage)
                return new TRootFrame(parent); // a page the program would not build
            TRootFrame* built = program(page, context, parent);
            if (auto* variability = dynamic_cast<TVarFrame*>(built))
                variability->Rhythm().RhythmPaint->Paint = nullptr; // its box's plain background
            return built;
        });
    EXPECT_TRUE(result.Notes.empty()) << result.Notes.front();
    ASSERT_TRUE(result.IndexWritten);

    std::vector<QString> checkedPages, reports;
    for (const gallery::Shot& shot : result.Shots) {
        EXPECT_TRUE(std::filesystem::exists((command.Out + QLatin1Char('/') + shot.File).toStdString()))
            << shot.File.toStdString();
        if (shot.Checked && shot.Kind == gallery::ShotKind::Page)
            checkedPages.push_back(shot.Name);
        if (shot.Checked && shot.Kind == gallery::ShotKind::Report)
            reports.push_back(shot.Name);
    }
    // The program's pages and its report forms are all checked: the navigator, complexes,
    // violations, episodes, trends and ECG pages; the conclusion page here is a stand-in, which
    // the check names, while the pages and forms not built yet are expected stand-ins.
    EXPECT_GE(checkedPages.size(), 6u);
    EXPECT_EQ(result.StandIns, (std::vector<QString> { QStringLiteral("Заключение") }));
    EXPECT_GE(reports.size(), 1u);
    // The trends page is pictured twice, the second time with the upper pane expanded over the
    // window, and found blank both times; so is the variability page, shown with its rhythmogram,
    // which the strip and scroll bar under it do not make drawn. Nothing else is blank.
    std::vector<QString> trends, rhythmograms;
    for (const gallery::Shot& blank : result.Blank) {
        EXPECT_EQ(blank.Kind, gallery::ShotKind::Page);
        if (blank.Name.contains(QStringLiteral("Тренды")))
            trends.push_back(blank.Name);
        else if (blank.Name.contains(QStringLiteral("Вариабельность")))
            rhythmograms.push_back(blank.Name);
        else
            ADD_FAILURE() << "blank: " << blank.Name.toStdString();
    }
    ASSERT_EQ(trends.size(), 2u);
    EXPECT_EQ(trends[0].contains(QStringLiteral("развернута")), !trends[1].contains(QStringLiteral("развернута")));
    for (const QString& page :
        { QStringLiteral("Страница «Вариабельность»"), QStringLiteral("Страница «Вариабельность», развернута") })
        EXPECT_NE(std::find(rhythmograms.begin(), rhythmograms.end(), page), rhythmograms.end()) << page.toStdString();

    // The caption drawn shortened is a cut text of the page, in either pane's size.
    int shortened = 0;
    for (const gallery::Shot& shot : result.Clipped)
        for (const QString& cut : shot.Clipped)
            if (cut.contains(QStringLiteral("«Наджел. экстра…» is drawn shortened")))
                ++shortened;
    EXPECT_EQ(shortened, 2);

    // The tool ends with a failure for it only when asked to check.
    EXPECT_EQ(gallery::GalleryExitStatus(command, result), 0);
    command.Check = true;
    EXPECT_EQ(gallery::GalleryExitStatus(command, result), 1);
}

TEST(GalleryExit, ACheckFailsOnABlankPictureACutTextAStudyLeftOutOrNothingChecked)
{
    gallery::GalleryCommand command;
    command.Check = true;
    const gallery::Shot drawn { QStringLiteral("s"), QStringLiteral("p"), QStringLiteral("p.png"),
        gallery::ShotKind::Page, true, false, {} };
    gallery::Shot blank = drawn;
    blank.Blank = true;
    gallery::Shot unchecked = drawn;
    unchecked.Checked = false;
    gallery::Shot cut = unchecked;
    cut.Clipped = { QStringLiteral("QCheckBox: «Кардиостимулятор» needs 120 px, has 110") };
    struct Case
    {
        const char* what;
        gallery::GalleryResult result;
        int status;
    };
    for (const Case& c : {
             Case { "all drawn", { { drawn, unchecked }, {}, {}, true, {}, {} }, 0 },
             Case { "a blank page", { { drawn, blank }, { blank }, {}, true, {}, {} }, 1 },
             Case { "a study left out", { { drawn }, {}, { "mitdb100: missing" }, true, {}, {} }, 1 },
             Case { "nothing checked", { { unchecked }, {}, {}, true, {}, {} }, 1 },
             Case { "no index", { { drawn }, {}, {}, false, {}, {} }, 1 },
             Case { "a page not built", { { drawn }, {}, {}, true, { QStringLiteral("Заключение") }, {} }, 1 },
             Case { "a window that cuts a text", { { drawn, cut }, {}, {}, true, {}, { cut } }, 1 },
         }) {
        EXPECT_EQ(gallery::GalleryExitStatus(command, c.result), c.status) << c.what;
    }
    command.Check = false;
    EXPECT_EQ(gallery::GalleryExitStatus(command, { { blank }, { blank }, {}, true, {}, {} }), 0)
        << "only asked to check";
}
