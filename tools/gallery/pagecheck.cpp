#include "tools/gallery/pagecheck.h"

#include <algorithm>

#include <QImage>

#include "gui/report/pageimage.h"
#include "gui/report/pagestore.h"
#include "gui/report/preparedreport.h"
#include "gui/report/reportunits.h"
#include "gui/report/textfit.h"

namespace gallery {

std::vector<QString> PageMisfits(const gui::StoredPage& page)
{
    std::vector<QString> described;
    const auto excused = [](const QString& text) {
        return std::any_of(kExcusedPageTexts.begin(), kExcusedPageTexts.end(), [&](const QString& entry) {
            return entry.endsWith(QLatin1Char('*')) ? text.startsWith(entry.chopped(1)) : text == entry;
        });
    };
    for (const gui::TextMisfit& misfit : gui::FindTextMisfits(page, page.Dpi))
        if (!excused(misfit.Text))
            described.push_back(QStringLiteral("page: ") + gui::DescribeTextMisfit(misfit, page.Dpi));
    return described;
}

std::vector<QString> PreparedFileMisfits(const gui::PageStore& pages)
{
    std::vector<QString> described;
    gui::PageStore read;
    gui::PreparedReportFault fault;
    if (!gui::ParsePreparedReport(gui::PreparedReportBytes(pages), read, &fault)) {
        described.push_back(QStringLiteral("file: ") + QString::fromStdString(gui::PreparedReportFaultText(fault)));
        return described;
    }
    for (int i = 0; i < pages.PageCount(); ++i)
        if (i >= read.PageCount()
            || gui::RenderPageImage(read.Page(i), gui::kDesignDpi)
                != gui::RenderPageImage(pages.Page(i), gui::kDesignDpi))
            described.push_back(QStringLiteral("file: page %1 is shown otherwise once read back").arg(i + 1));
    return described;
}

} // namespace gallery
