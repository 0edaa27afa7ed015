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
    for (const gui::TextMisfit& misfit : gui::FindTextMisfits(page, page.Dpi))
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
