/*
 * Judges the pages of a prepared report form by what they print, not by what the form meant to
 * print. A stored page is replayed into a text recorder, and the recorded texts, with their boxes
 * in page pixels, are compared with the form's heading texts or counted as list items.
 * JudgeFormPages works page by page, adding texts that do not fit to either the heading check or a
 * measurement of the page's picture. HeadingAloneFault and ItemCountFault judge the form as a
 * whole against the study's own list. PreparedFileMisfits writes the pages out, reads them back
 * and compares the two as pictures. Findings come back as described texts, and no finding means an
 * empty result.
 */
#include "tools/gallery/pagecheck.h"

#include <algorithm>
#include <cmath>

#include <QImage>
#include <QPainter>
#include <QRegularExpression>

#include "gui/paint/textrecorder.h"
#include "gui/report/pageimage.h"
#include "gui/report/pagestore.h"
#include "gui/report/preparedreport.h"
#include "gui/report/reportband.h"
#include "gui/report/reportcomponents.h"
#include "gui/report/reportform.h"
#include "gui/report/reportunits.h"
#include "gui/report/textfit.h"

namespace gallery {

std::vector<QString> PageMisfits(const gui::StoredPage& page)
{
    std::vector<QString> described;
    for (const gui::TextMisfit& misfit : gui::FindTextMisfits(page, page.Dpi))
        described.push_back(QStringLiteral("page: ") + gui::DescribeTextMisfit(misfit, page.Dpi));
    return described;
}

namespace {

// The page's body between its header and footer, as the blank test takes it: a fixed share of the
// page height, the same on every form.
bool InBody(const QRectF& box, double height)
{
    // The centre decides, so a text straddling a border belongs to one side only. On a page 1000
    // high the body holds centres strictly between 120 and 880. BodyRegion cuts the same share out
    // of the picture, so the two must change together.
    const double centre = box.center().y();
    return centre > height * 0.12 && centre < height * 0.88;
}

void AddLabelTexts(const gui::ReportBand& band, bool shownOnly, QStringList& texts)
{
    for (const auto& component : band.Components()) {
        if (shownOnly && !component->Shown())
            continue;
        if (const auto* label = dynamic_cast<const gui::ReportLabel*>(component.get()))
            texts.append(label->Text);
        else if (const auto* memo = dynamic_cast<const gui::ReportMemo*>(component.get()))
            texts.append(memo->Lines);
    }
    // A null QString equals an empty one, so both kinds go. An empty title text could never be
    // found on a page, and ReadHeading would list it as missing.
    texts.removeAll(QString());
}

} // namespace

QStringList HeadingTexts(const gui::ReportForm& form)
{
    QStringList texts;
    // Hidden labels are taken too: this list only excuses texts found on a page, whereas
    // LabelTexts keeps to the shown ones, because each title text it yields is then required on
    // the page.
    for (const auto& band : form.Bands())
        if (band->Kind == gui::BandKind::Title || band->Kind == gui::BandKind::ColumnHeader)
            AddLabelTexts(*band, false, texts);
    return texts;
}

QStringList LabelTexts(const gui::ReportBand& band)
{
    QStringList texts;
    AddLabelTexts(band, true, texts);
    return texts;
}

namespace {

// What a page prints of a form's heading and beyond it.
struct HeadingReading
{
    QStringList MissingTitle; // the texts of the title the page does not print
    QStringList Beyond; // the texts printed from the title down to the footer that are none of the heading
};

// The texts a page prints, played as the preview draws the page, which takes the picture's own
// resolution out; its size in those pixels.
struct PageTexts
{
    QSize Pixels;
    std::vector<gui::TextRecorder::Text> Texts;
};

PageTexts ReadPageTexts(const gui::StoredPage& page)
{
    PageTexts read;
    // The page size is in native units; dividing by units per inch and multiplying by the page's
    // dpi gives pixels, the unit of the recorded boxes.
    read.Pixels = QSize(static_cast<int>(std::lround(page.Size.width() * page.Dpi / gui::kNativePerInch)),
        static_cast<int>(std::lround(page.Size.height() * page.Dpi / gui::kNativePerInch)));
    gui::TextRecorder recorder(read.Pixels, page.Dpi);
    {
        // The inner block ends the painter before the recorder's texts are taken.
        QPainter painter(&recorder);
        gui::DrawStoredPage(painter, page, page.Dpi);
    }
    read.Texts = recorder.texts();
    return read;
}

HeadingReading ReadHeading(const gui::StoredPage& page, const QStringList& title, const QStringList& heading)
{
    const PageTexts read = ReadPageTexts(page);
    const QSize& pixels = read.Pixels;
    // A label's text may be drawn in runs (the recorder splits it where its script changes): a run
    // is the heading's when it is part of one of its texts.
    const auto ofHeading = [&](const QString& run) {
        return std::any_of(
            heading.begin(), heading.end(), [&](const QString& text) { return text.contains(run.trimmed()); });
    };
    // Without its white space a title compares alike however it was split: "Отчёт о" and "ЧСС" on
    // two lines join to the same text as "Отчёт о ЧСС".
    const auto joined = [](QString text) {
        text.removeIf([](QChar c) { return c.isSpace(); });
        return text;
    };
    const std::vector<gui::TextRecorder::Text>& texts = read.Texts;
    HeadingReading reading;
    // The heading starts at its title: what the page header prints above it is every page's.
    double top = pixels.height();
    for (const QString& wanted : title) {
        // Its runs in the order drawn, over as many lines as it wraps to.
        const QString whole = joined(wanted);
        bool found = false;
        // Tries each run as the title's start and appends the following runs until they are as
        // long as the title. The search goes on after a match, so that the topmost printing sets
        // where the heading begins.
        for (std::size_t first = 0; first < texts.size() && !whole.isEmpty(); ++first) {
            QString run;
            for (std::size_t next = first; next < texts.size() && run.size() < whole.size(); ++next)
                run += joined(texts[next].text);
            // The last run may reach past the title, hence startsWith. A blank first run is
            // refused: it would add nothing to the joined text, yet its box could pull the top
            // above the real title.
            if (!joined(texts[first].text).isEmpty() && run.startsWith(whole)) {
                found = true;
                top = std::min(top, texts[first].box.top());
            }
        }
        if (!found)
            reading.MissingTitle.append(wanted);
    }
    // With no title asked for, or none found (top still at the page height), reading starts at the
    // body's upper border, the share InBody uses.
    if (title.isEmpty() || top >= pixels.height())
        top = pixels.height() * 0.12;
    for (const gui::TextRecorder::Text& text : texts) {
        // Half a pixel of tolerance keeps texts level with the title in. InBody applies as well,
        // so a title standing above the body does not bring header texts in.
        if (text.text.trimmed().isEmpty() || text.box.top() < top - 0.5 || !InBody(text.box, pixels.height())
            || ofHeading(text.text))
            continue;
        reading.Beyond.append(text.text);
    }
    return reading;
}

} // namespace

std::vector<QString> HeadingOnlyMisfits(
    const gui::StoredPage& page, const QStringList& title, const QStringList& heading)
{
    const HeadingReading reading = ReadHeading(page, title, heading);
    std::vector<QString> described;
    for (const QString& missing : reading.MissingTitle)
        described.push_back(QStringLiteral("page: the title «%1» is not printed").arg(missing));
    for (const QString& text : reading.Beyond)
        described.push_back(QStringLiteral("page: «%1» printed on a page that prints its heading alone").arg(text));
    return described;
}

bool PrintsHeadingAlone(const gui::PageStore& pages, const QStringList& title, const QStringList& heading)
{
    // One page with a text beyond the heading settles it. Missing titles do not count here, and a
    // report without pages passes as heading alone.
    for (int i = 0; i < pages.PageCount(); ++i)
        if (!ReadHeading(pages.Page(i), title, heading).Beyond.isEmpty())
            return false;
    return true;
}

std::optional<QString> HeadingAloneFault(const std::optional<StudyList>& list, int bodyPrints,
    const gui::PageStore& pages, const QStringList& title, const QStringList& heading)
{
    if (list.has_value() && list->Count == 0)
        return std::nullopt;
    // Body bands may have printed without leaving any text, so their count alone does not clear
    // the form. With a count of 0 the pages are not read at all.
    if (bodyPrints > 0 && !PrintsHeadingAlone(pages, title, heading))
        return std::nullopt;
    if (!list.has_value())
        return QStringLiteral("form: prints its heading alone");
    return QStringLiteral("form: prints its heading alone while the study holds %1 %2")
        .arg(list->Count)
        .arg(list->What);
}

namespace {

// The anchors make a pattern match the whole trimmed text, so "10:00:00 - 10:05:00" is a range and
// not also a time alone.
const QRegularExpression kTimeAlone(QStringLiteral("^\\d{2}:\\d{2}:\\d{2}$"));
const QRegularExpression kTimeRange(QStringLiteral("^\\d{2}:\\d{2}:\\d{2} - \\d{2}:\\d{2}:\\d{2}$"));
const QRegularExpression kHeartRate(QStringLiteral("^(Средняя )?ЧСС: \\d+ уд/мин$"));

bool Reads(const gui::TextRecorder::Text& text, const QRegularExpression& pattern)
{
    return pattern.match(text.text.trimmed()).hasMatch();
}

} // namespace

std::optional<int> PrintedItems(const gui::PageStore& pages, ItemMark mark)
{
    if (mark == ItemMark::None)
        return std::nullopt;
    int items = 0;
    std::optional<QRectF> startColumn; // the heading "Начало", as the last page that printed it
    for (int i = 0; i < pages.PageCount(); ++i) {
        const PageTexts read = ReadPageTexts(pages.Page(i));
        // The heading is looked up in a pass of its own, so times drawn before it on the same page
        // still count. A page that does not repeat it uses the box from an earlier page.
        for (const gui::TextRecorder::Text& text : read.Texts)
            if (mark == ItemMark::StartColumn && text.text.trimmed() == QStringLiteral("Начало"))
                startColumn = text.box;
        for (const gui::TextRecorder::Text& text : read.Texts) {
            switch (mark) {
            case ItemMark::TimeAlone:
                items += Reads(text, kTimeAlone) ? 1 : 0;
                break;
            case ItemMark::TimeRange:
                items += Reads(text, kTimeRange) ? 1 : 0;
                // A continuation takes back one repeated range: an item whose range is printed on
                // two pages, the second marked so, counts 1 + 1 - 1 = 1.
                items -= text.text.trimmed() == QStringLiteral("Продолжение") ? 1 : 0;
                break;
            case ItemMark::HeartRate:
                items += Reads(text, kHeartRate) ? 1 : 0;
                break;
            case ItemMark::StartColumn:
                // The time must overlap the heading's box sideways. Under a heading from 100 to
                // 160, a time from 90 to 140 counts and one from 160 to 200 does not. Before any
                // heading has been met, nothing counts.
                items += startColumn.has_value() && Reads(text, kTimeAlone) && text.box.left() < startColumn->right()
                        && text.box.right() > startColumn->left()
                    ? 1
                    : 0;
                break;
            case ItemMark::None:
                break;
            }
        }
    }
    return items;
}

std::optional<QString> ItemCountFault(const StudyList& list, const gui::PageStore& pages)
{
    const std::optional<int> printed = PrintedItems(pages, list.Mark);
    // Continuations can bring the count below zero; it is raised to 0 first, because a negative
    // number cast to std::size_t would become a huge one.
    if (!printed.has_value() || static_cast<std::size_t>(std::max(*printed, 0)) == list.Count)
        return std::nullopt;
    return QStringLiteral("form: prints %1 of the %2 %3").arg(*printed).arg(list.Count).arg(list.What);
}

QRect BodyRegion(const QImage& paper)
{
    // Whole-number arithmetic rounds down: a picture 660 high gives a region starting at 79 and
    // 501 high.
    return QRect(0, paper.height() * 12 / 100, paper.width(), paper.height() * 76 / 100);
}

std::vector<PageVerdict> JudgeFormPages(const gui::PageStore& pages, const FormPageRule& rule)
{
    std::vector<PageVerdict> verdicts;
    for (int i = 0; i < pages.PageCount(); ++i) {
        const gui::StoredPage& page = pages.Page(i);
        PageVerdict verdict;
        verdict.Page = i;
        verdict.Paper = gui::RenderPageImage(page, 60);
        // A page judged as heading alone gets no Content, so the blank test in Faulty cannot fail
        // it for its empty body. When the rule asks for no content, only the fit of the texts is
        // judged.
        if (rule.Content && rule.HeadingOnly)
            verdict.Findings = HeadingOnlyMisfits(page, rule.Title, rule.Heading);
        else if (rule.Content)
            verdict.Content = MeasurePicture(verdict.Paper, BodyRegion(verdict.Paper));
        for (QString& misfit : PageMisfits(page))
            verdict.Findings.push_back(std::move(misfit));
        verdicts.push_back(std::move(verdict));
    }
    return verdicts;
}

std::vector<QString> PreparedFileMisfits(const gui::PageStore& pages)
{
    std::vector<QString> described;
    gui::PageStore read;
    gui::PreparedReportFault fault;
    // A refused file leaves no pages to compare, so the refusal is the only finding.
    if (!gui::ParsePreparedReport(gui::PreparedReportBytes(pages), read, &fault)) {
        described.push_back(QStringLiteral("file: ") + QString::fromStdString(gui::PreparedReportFaultText(fault)));
        return described;
    }
    // The page count is tested first, so a page lost in the file is reported without being asked
    // for. Pages are numbered from 1 in the message.
    for (int i = 0; i < pages.PageCount(); ++i)
        if (i >= read.PageCount()
            || gui::RenderPageImage(read.Page(i), gui::kDesignDpi)
                != gui::RenderPageImage(pages.Page(i), gui::kDesignDpi))
            described.push_back(QStringLiteral("file: page %1 is shown otherwise once read back").arg(i + 1));
    return described;
}

} // namespace gallery
