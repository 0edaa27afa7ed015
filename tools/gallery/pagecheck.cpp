#include "tools/gallery/pagecheck.h"

#include <algorithm>

#include "gui/report/pagestore.h"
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

} // namespace gallery
