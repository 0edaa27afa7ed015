#pragma once

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <QFile>
#include <QStringList>

#include <gtest/gtest.h>

#include "gui/report/compositereport.h"
#include "picturetestkit.h"
#include "printtestkit.h"
#include "reports/engine/report.h"
#include "reports/engine/reportforms.h"
#include "reports/engine/rootreport.h"

namespace printtest {

// The forms of the report's pages that the options' switches `pages` name, made as the report
// makes them.
inline std::vector<std::unique_ptr<TRootReport>> FormsOfPages(
    std::initializer_list<bool TReportOptions::*> pages, TReportEnvironment& environment)
{
    std::vector<std::unique_ptr<TRootReport>> forms;
    for (bool TReportOptions::*page : pages)
        forms.push_back(CreateReportForm(ReportForms[static_cast<std::size_t>(ReportFormRow(page))], environment));
    return forms;
}

// Each text on the printed page its row names.
inline void ExpectOnPages(const QStringList& pages, std::initializer_list<std::pair<int, const char*>> texts)
{
    for (const auto& [page, text] : texts)
        EXPECT_TRUE(pages.value(page).contains(QString::fromUtf8(text))) << "page " << page << ": " << text;
}

// `forms` printed together as one job into `printers.pdf`, as the report prints them, with every
// page's footer checked for its number and the job's total. The text of each printed page (none
// when the job failed); the PDF is kept beside the page pictures as `keptName` for people to read.
inline QStringList PrintFormsTogether(std::vector<std::unique_ptr<TRootReport>>& forms,
    TReportEnvironment& environment, Printers& printers, Messages& messages, const std::string& keptName)
{
    TReportRunState& run = *environment.Run;
    gui::CompositeReport composite;
    composite.AddReports = [&](gui::CompositeReport& c) {
        for (auto& f : forms)
            c.Add(*f);
        run.Cancelled = false;
        run.FormCount = static_cast<int>(forms.size());
    };
    if (!PrintComposite(composite, environment, printers, messages.make(), QStringLiteral("job"))) {
        ADD_FAILURE() << "the print job failed";
        return {};
    }
    EXPECT_TRUE(messages.errors.isEmpty()) << messages.errors.join(QLatin1Char('\n')).toStdString();
    const int total = run.TotalPages;
    QStringList pages = pdfText(printers.pdf).split(QLatin1Char('\f'));
    EXPECT_GE(pages.size(), total);
    if (pages.size() > total)
        pages = pages.mid(0, total);
    for (int p = 0; p < pages.size(); ++p)
        EXPECT_TRUE(pages[p].contains(QStringLiteral("Стр %1 из %2").arg(p + 1).arg(total))) << "page " << p;
    const QString kept = QString::fromStdString(picturetest::PicturePath(keptName));
    QFile::remove(kept);
    EXPECT_TRUE(QFile::copy(printers.pdf, kept));
    return pages;
}

} // namespace printtest
