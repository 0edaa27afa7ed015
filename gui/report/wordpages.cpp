/*
 * Adapts a composite report to the page interface of the word-processor export, translating its
 * pages counted from 1 into the page store's indexes from 0. Sizes and pictures are read from the
 * store at each call, so they follow what the last Prepare left there.
 */
#include "gui/report/wordpages.h"

#include "gui/report/compositereport.h"
#include "gui/report/pageimage.h"

namespace gui {

WordExportPages::WordExportPages(
    const CompositeReport& composite, std::function<bool()> prepare, std::function<bool(int page, int count)> pageDone)
    : m_composite(composite)
    , m_prepare(std::move(prepare))
    , m_pageDone(std::move(pageDone))
{
}

bool WordExportPages::Prepare()
{
    return m_prepare && m_prepare();
}

int WordExportPages::PageCount() const
{
    return m_composite.Pages().PageCount();
}

void WordExportPages::PageSize(int page, double& widthMm, double& heightMm) const
{
    if (page < 1 || page > PageCount())
        return;
    const QSizeF size = m_composite.Pages().Page(page - 1).Size;
    widthMm = size.width() / 10.0;
    heightMm = size.height() / 10.0;
}

bool WordExportPages::PagePng(int page, double dpi, std::vector<std::uint8_t>& png) const
{
    if (page < 1 || page > PageCount())
        return false;
    const QByteArray bytes = gui::PagePng(m_composite.Pages().Page(page - 1), dpi);
    png.assign(bytes.begin(), bytes.end());
    // An empty picture fails the page without reaching the callback.
    return !png.empty() && (!m_pageDone || m_pageDone(page, PageCount()));
}

} // namespace gui
