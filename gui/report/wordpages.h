#pragma once

#include <functional>

#include "outside/metafold/metafold.h"

namespace gui {

class CompositeReport;

// The pages of a prepared composite report as the word-processor library renders them: `prepare`
// prepares the composite once more (the caller keeps the run's counters right), the pages are
// those of the composite's page store. `pageDone` (may be empty) hears of each page's picture as
// it is made, (page from 1, page count); its false stops the export.
class WordExportPages : public IMetafoldReport
{
public:
    WordExportPages(const CompositeReport& composite, std::function<bool()> prepare,
        std::function<bool(int page, int count)> pageDone = {});

    bool Prepare() override;
    int PageCount() const override;
    void PageSize(int page, double& widthMm, double& heightMm) const override;
    bool PagePng(int page, double dpi, std::vector<std::uint8_t>& png) const override;

private:
    const CompositeReport& m_composite;
    std::function<bool()> m_prepare;
    std::function<bool(int page, int count)> m_pageDone;
};

} // namespace gui
