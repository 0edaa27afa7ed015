/*
 * Writes a PDF through a QPdfWriter into the descriptor of a part file, with one painter running
 * across the pages. A handle goes through creation, options, pages and closing in that order; the
 * first page starts the painter, and closing ends it before the file is flushed and committed.
 * When no page was started, closing discards the part file and returns 0.
 */
#include "outside/leafora/leafora.h"

#include <cmath>
#include <memory>
#include <string>

#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPicture>

#include "core/fileio.h"

#define LEAFORA_EXPORT extern "C" __attribute__((visibility("default")))

struct TPdfDocument
{
    explicit TPdfDocument(std::string fileName)
        : part(std::move(fileName))
    {
    }

    // Members are destroyed in reverse order: the painter goes before the writer it paints on, the
    // writer before the file it writes to, and the file before the part file that supplied its
    // descriptor.
    core::PartFile part;
    QFile file;
    std::unique_ptr<QPdfWriter> writer;
    QPainter painter;
    bool pages = false;
};

namespace {

void PlayPage(QPainter& painter, const TPdfPage& page)
{
    painter.save();
    // Playing a picture scales it by the device's resolution over the picture's own; the page
    // was drawn in pixels at page.Dpi and the writer's pixels are of its resolution.
    const double deviceDpi = painter.device()->logicalDpiX();
    // With a page drawn at 300, a picture resolution of 96 and a device of 150, this gives 0.32;
    // playback adds 150 / 96, so the net factor is 0.5.
    const double scale = deviceDpi / page.Dpi * page.Picture->logicalDpiX() / deviceDpi;
    painter.scale(scale, scale);
    painter.drawPicture(0, 0, *page.Picture);
    painter.restore();
}

} // namespace

LEAFORA_EXPORT TPdfDocument* CreatePdf(const char* fileName)
{
    if (fileName == nullptr || *fileName == '\0')
        return nullptr;
    auto document = std::make_unique<TPdfDocument>(fileName);
    const int fd = document->part.Create();
    if (fd < 0 || !document->file.open(fd, QIODevice::WriteOnly, QFileDevice::DontCloseHandle))
        return nullptr;
    document->writer = std::make_unique<QPdfWriter>(&document->file);
    return document.release();
}

LEAFORA_EXPORT void SetPdfOptions(TPdfDocument* document, const TPdfOptions* options)
{
    if (document == nullptr || options == nullptr)
        return;
    if (options->Creator != nullptr)
        document->writer->setCreator(QString::fromUtf8(options->Creator));
    if (options->Title != nullptr)
        document->writer->setTitle(QString::fromUtf8(options->Title));
}

LEAFORA_EXPORT void AddPdfPage(TPdfDocument* document, const TPdfPage* page)
{
    if (document == nullptr || page == nullptr || page->Picture == nullptr || page->Dpi <= 0)
        return;
    QPdfWriter& writer = *document->writer;
    const int dpi = static_cast<int>(std::lround(page->Dpi));
    const QPageLayout layout(
        QPageSize(QSizeF(page->WidthMm, page->HeightMm), QPageSize::Millimeter), QPageLayout::Portrait, QMarginsF());
    // The first page fixes the resolution for the whole document; a later page with another Dpi is
    // fitted by the scale in PlayPage.
    if (!document->pages) {
        writer.setResolution(dpi);
        writer.setPageLayout(layout);
        if (!document->painter.begin(&writer))
            return;
        document->pages = true;
    } else {
        // The layout applies to the page that newPage starts, so it is set first.
        writer.setPageLayout(layout);
        writer.newPage();
    }
    PlayPage(document->painter, *page);
}

LEAFORA_EXPORT std::int32_t ClosePdf(TPdfDocument* document)
{
    if (document == nullptr)
        return 0;
    std::unique_ptr<TPdfDocument> owned(document);
    // Ending the painter writes the rest of the PDF, so the flush comes after it; the flush runs
    // even when ok is already false.
    bool ok = document->pages && document->painter.end();
    document->writer.reset();
    ok = document->file.flush() && ok;
    document->file.close();
    if (!ok) {
        document->part.Discard();
        return 0;
    }
    return document->part.Commit(true) ? 1 : 0;
}

LEAFORA_EXPORT TPdfDocument* CreatePdfDecorated(const char*) __asm__("_CreatePdf") __attribute__((alias("CreatePdf")));
LEAFORA_EXPORT void SetPdfOptionsDecorated(TPdfDocument*, const TPdfOptions*) __asm__("_SetPdfOptions")
    __attribute__((alias("SetPdfOptions")));
LEAFORA_EXPORT void AddPdfPageDecorated(TPdfDocument*, const TPdfPage*) __asm__("_AddPdfPage")
    __attribute__((alias("AddPdfPage")));
LEAFORA_EXPORT std::int32_t ClosePdfDecorated(TPdfDocument*) __asm__("_ClosePdf") __attribute__((alias("ClosePdf")));
