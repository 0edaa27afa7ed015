#pragma once

#include <optional>
#include <vector>

#include <QImage>
#include <QString>
#include <QStringList>

#include "tools/gallery/picturecheck.h"
#include "tools/gallery/studylists.h"

namespace gui {
class PageStore;
class ReportBand;
class ReportForm;
struct StoredPage;
} // namespace gui

namespace gallery {

// The texts of a prepared report page that do not fit where they are printed (gui::FindTextMisfits
// at the page's own resolution), described for the index.
std::vector<QString> PageMisfits(const gui::StoredPage& page);

// A form whose list came out empty prints its heading alone: its title and the texts of its
// heading bands (a table's empty header), nothing else. The texts printed on `page` from its title
// down to its footer that are none of `heading`, and each text of `title` the page does not print.
std::vector<QString> HeadingOnlyMisfits(
    const gui::StoredPage& page, const QStringList& title, const QStringList& heading);

// Whether no page of `pages` prints a text under its heading (from its title down to its footer)
// that is none of the heading's: a form that prints its heading alone, whatever its list holds.
bool PrintsHeadingAlone(const gui::PageStore& pages, const QStringList& title, const QStringList& heading);

// The fault of a titled form that printed its heading alone (none of its body bands printed, as
// `bodyPrints` counts them, or nothing on its pages under its heading) where it must print more:
// while the study's own list for it holds items, or, for a form that prints no list of the study
// (`list` empty), whatever the study holds. Nothing where it printed more, and nothing where the
// study's list is empty: its pages are then judged as a heading alone.
std::optional<QString> HeadingAloneFault(const std::optional<StudyList>& list, int bodyPrints,
    const gui::PageStore& pages, const QStringList& title, const QStringList& heading);

// The items a form of one of the study's lists printed on `pages`, counted by how it marks each
// item (`mark`) in the texts of every page as the preview draws them, never by what the form made
// of its list; nothing for ItemMark::None.
std::optional<int> PrintedItems(const gui::PageStore& pages, ItemMark mark);

// The fault of a form that printed another number of items than the study's list holds; nothing
// where it printed them all, or where its items are not counted.
std::optional<QString> ItemCountFault(const StudyList& list, const gui::PageStore& pages);

// The texts of the labels of `form`'s heading bands (its title and column-header bands, as they
// stand after its last preparation); the texts of the labels `band` shows.
QStringList HeadingTexts(const gui::ReportForm& form);
QStringList LabelTexts(const gui::ReportBand& band);

// How the pages of one report form are judged.
struct FormPageRule
{
    bool Content = false; // the form must print something of the study on each page
    bool HeadingOnly = false; // its list came out empty: it prints its heading alone
    QStringList Title; // with HeadingOnly: the texts its title band shows
    QStringList Heading; // with HeadingOnly: every text its heading bands hold
};

// The verdict on one page of a form: what its body holds (measured where the rule asks for content
// beyond a heading) and what is wrong with it, described.
struct PageVerdict
{
    int Page = 0; // from 0
    QImage Paper; // the page at a low resolution, as the blank test sees it
    std::optional<PictureContent> Content;
    std::vector<QString> Findings;

    bool Faulty() const { return !Findings.empty() || (Content.has_value() && IsBlank(*Content)); }
};

// Every page of `pages`, each judged by `rule` and for texts that do not fit where they print.
std::vector<PageVerdict> JudgeFormPages(const gui::PageStore& pages, const FormPageRule& rule);

// A page's body between its header and footer, on its picture: a fixed share of its height, the
// same on every form (the header and footer show on every page, drawn or not).
QRect BodyRegion(const QImage& paper);

// What keeps the pages of a prepared report from coming back from a prepared-report file as they
// were prepared: the file's refusal, or each page that the preview shows otherwise, pixel for
// pixel, than the page prepared.
std::vector<QString> PreparedFileMisfits(const gui::PageStore& pages);

} // namespace gallery
