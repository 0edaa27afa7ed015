/*
 * Exports a report as a word-processor document in which each page is one PNG picture filling the
 * sheet. The export entry renders the pages into memory, then builds either an RTF text or, when
 * the instance's flag is set, an OpenDocument zip archive. Both forms are completed in memory
 * before a single atomic file write, so a failed rendering leaves the target untouched. The
 * instance carries nothing but the flag, which must be set before the export it is to affect.
 */
#include "outside/metafold/metafold.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <new>
#include <span>
#include <string>

#include <zip.h>

#include "core/bytes.h"
#include "core/fileio.h"

#define METAFOLD_EXPORT extern "C" __attribute__((visibility("default")))

struct TMetafoldInstance
{
    bool openOffice = false;
};

namespace {

struct Page
{
    double widthMm = 210;
    double heightMm = 297;
    std::uint32_t widthPx = 0;
    std::uint32_t heightPx = 0;
    std::vector<std::uint8_t> png;
};

// The pages as the report renders them; false when one cannot be had.
bool RenderPages(IMetafoldReport& report, std::vector<Page>& pages)
{
    // Prepare comes before the page count is asked for. A count of zero or less fails the export,
    // which is why the writers can call pages.front().
    if (!report.Prepare())
        return false;
    const int count = report.PageCount();
    if (count <= 0)
        return false;
    pages.resize(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        Page& page = pages[static_cast<std::size_t>(i)];
        report.PageSize(i + 1, page.widthMm, page.heightMm);
        if (!report.PagePng(i + 1, MetafoldPictureDpi, page.png))
            return false;
        // The picture's size in pixels, from the PNG's header chunk.
        core::ByteReader header(page.png);
        // A PNG starts with an 8-byte signature, then the first chunk's 4-byte length and 4-byte
        // type, which puts the big-endian width at byte 16 and the height at byte 20.
        header.seek(16, "IHDR width");
        page.widthPx = header.u32be("width");
        page.heightPx = header.u32be("height");
        if (!header.ok() || page.widthPx == 0 || page.heightPx == 0)
            return false;
    }
    return true;
}

long Twips(double mm)
{
    // A twip is 1/1440 inch. An A4 width of 210 mm gives 11905.5, rounded to 11906; RTF measures
    // are whole numbers.
    return std::lround(mm * 1440.0 / 25.4);
}

std::string Millimetres(double mm)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2fmm", mm);
    return text;
}

bool WriteText(const std::string& fileName, const std::string& text)
{
    return core::WriteFileAtomically(
        fileName, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// Each page one PNG picture (\pngblip) filling a page of its size without margins.
bool WriteRtf(const std::vector<Page>& pages, const std::string& fileName)
{
    static const char* hex = "0123456789abcdef";
    const Page& first = pages.front();
    std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}\n";
    // The paper size is set once, from the first page. Later pages of another size keep their own
    // picture size through the goal values below.
    rtf += "\\paperw" + std::to_string(Twips(first.widthMm)) + "\\paperh" + std::to_string(Twips(first.heightMm))
        + "\\margl0\\margr0\\margt0\\margb0\n";
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const Page& page = pages[i];
        // The break goes before every page but the first, so the document does not open with an
        // empty sheet.
        if (i > 0)
            rtf += "\\page\n";
        rtf += "\\pard\\plain\\sl0\\sb0\\sa0{\\pict\\pngblip\\picw" + std::to_string(page.widthPx) + "\\pich"
            + std::to_string(page.heightPx) + "\\picwgoal" + std::to_string(Twips(page.widthMm)) + "\\pichgoal"
            + std::to_string(Twips(page.heightMm)) + "\n";
        // Room for two hex digits per byte, a newline per 64 bytes and the closing text: a
        // 6,400-byte picture takes 12,800 + 100 + 16 beyond the present length.
        rtf.reserve(rtf.size() + page.png.size() * 2 + page.png.size() / 64 + 16);
        for (std::size_t b = 0; b < page.png.size(); ++b) {
            rtf += hex[page.png[b] >> 4];
            rtf += hex[page.png[b] & 15];
            // b counts from 0, so the first newline follows byte 63, after 128 digits. RTF readers
            // skip line ends within picture data.
            if (b % 64 == 63)
                rtf += '\n';
        }
        rtf += "}\\par\n";
    }
    rtf += "}\n";
    return WriteText(fileName, rtf);
}

// Index 0 gives Pictures/page-01.png and index 99 gives Pictures/page-100.png. The content, the
// manifest and the archive entry take the name from here, so they agree.
std::string PictureName(std::size_t index)
{
    char name[48];
    std::snprintf(name, sizeof name, "Pictures/page-%02zu.png", index + 1);
    return name;
}

const char* kOdfNamespaces = " xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\""
                             " xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\""
                             " xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\""
                             " xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\""
                             " xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\""
                             " xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\""
                             " xmlns:xlink=\"http://www.w3.org/1999/xlink\" office:version=\"1.2\"";

std::string ContentXml(const std::vector<Page>& pages)
{
    std::string xml = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-content")
        + kOdfNamespaces
        + "><office:automatic-styles>"
          "<style:style style:name=\"First\" style:family=\"paragraph\" style:master-page-name=\"Page\">"
          "<style:paragraph-properties fo:margin-top=\"0mm\" fo:margin-bottom=\"0mm\"/></style:style>"
          "<style:style style:name=\"Next\" style:family=\"paragraph\">"
          "<style:paragraph-properties fo:break-before=\"page\" fo:margin-top=\"0mm\" fo:margin-bottom=\"0mm\"/>"
          "</style:style></office:automatic-styles><office:body><office:text>\n";
    for (std::size_t i = 0; i < pages.size(); ++i) {
        // The First style names the master page Page, defined in styles.xml, which brings the
        // zero-margin layout; Next adds a page break before its paragraph. The frame is anchored
        // as a character, so it moves with its paragraph.
        xml += std::string("<text:p text:style-name=\"") + (i == 0 ? "First" : "Next")
            + "\"><draw:frame draw:name=\"Page" + std::to_string(i + 1) + "\" text:anchor-type=\"as-char\" svg:width=\""
            + Millimetres(pages[i].widthMm) + "\" svg:height=\"" + Millimetres(pages[i].heightMm)
            + "\"><draw:image xlink:href=\"" + PictureName(i)
            + "\" xlink:type=\"simple\" xlink:show=\"embed\" xlink:actuate=\"onLoad\"/></draw:frame></text:p>\n";
    }
    xml += "</office:text></office:body></office:document-content>\n";
    return xml;
}

// The layout takes the first page's size and holds for the whole document, since the Next style
// names no master page of its own.
std::string StylesXml(const Page& first)
{
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-styles") + kOdfNamespaces
        + "><office:automatic-styles><style:page-layout style:name=\"Layout\"><style:page-layout-properties"
          " fo:page-width=\""
        + Millimetres(first.widthMm) + "\" fo:page-height=\"" + Millimetres(first.heightMm)
        + "\" fo:margin-top=\"0mm\" fo:margin-bottom=\"0mm\" fo:margin-left=\"0mm\" fo:margin-right=\"0mm\"/>"
          "</style:page-layout></office:automatic-styles><office:master-styles>"
          "<style:master-page style:name=\"Page\" style:page-layout-name=\"Layout\"/>"
          "</office:master-styles></office:document-styles>\n";
}

std::string ManifestXml(const std::vector<Page>& pages)
{
    // The paths must match the names given to ZipBuilder::Add, and the root entry's media type the
    // text of the mimetype entry.
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" "
                      "manifest:version=\"1.2\">\n"
                      "<manifest:file-entry manifest:full-path=\"/\" manifest:version=\"1.2\" "
                      "manifest:media-type=\"application/vnd.oasis.opendocument.text\"/>\n"
                      "<manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"/>\n"
                      "<manifest:file-entry manifest:full-path=\"styles.xml\" manifest:media-type=\"text/xml\"/>\n";
    for (std::size_t i = 0; i < pages.size(); ++i)
        xml += "<manifest:file-entry manifest:full-path=\"" + PictureName(i)
            + "\" manifest:media-type=\"image/png\"/>\n";
    xml += "</manifest:manifest>\n";
    return xml;
}

// An archive built in memory, then written through a part file.
class ZipBuilder
{
public:
    ZipBuilder()
    {
        zip_error_t error;
        zip_error_init(&error);
        m_source = zip_source_buffer_create(nullptr, 0, 0, &error);
        if (m_source != nullptr) {
            // zip_open_from_source takes over one reference to the source and zip_close releases
            // it. The extra one kept here lets Finish read the finished archive back from the same
            // buffer.
            zip_source_keep(m_source);
            m_archive = zip_open_from_source(m_source, ZIP_TRUNCATE, &error);
        }
        zip_error_fini(&error);
    }
    ~ZipBuilder()
    {
        // Still set when Finish was not reached or zip_close failed; discarding drops the entries
        // without writing them.
        if (m_archive != nullptr)
            zip_discard(m_archive);
        if (m_source != nullptr)
            zip_source_free(m_source);
    }
    ZipBuilder(const ZipBuilder&) = delete;
    ZipBuilder& operator=(const ZipBuilder&) = delete;

    // The bytes must live until Finish.
    bool Add(const std::string& name, std::span<const std::uint8_t> bytes, bool store)
    {
        if (m_archive == nullptr)
            return false;
        // The last argument 0 leaves the bytes with the caller: libzip neither copies nor frees
        // them and reads them during zip_close.
        zip_source_t* data = zip_source_buffer(m_archive, bytes.data(), bytes.size(), 0);
        if (data == nullptr)
            return false;
        const zip_int64_t index = zip_file_add(m_archive, name.c_str(), data, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            // The archive owns the data source once zip_file_add succeeds; after a failure it must
            // be freed here.
            zip_source_free(data);
            return false;
        }
        return zip_set_file_compression(
                   m_archive, static_cast<zip_uint64_t>(index), store ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0)
            == 0;
    }

    bool Finish(std::vector<std::uint8_t>& out)
    {
        if (m_archive == nullptr || zip_close(m_archive) != 0)
            return false;
        // zip_close has freed the handle, so the destructor must not discard it again.
        m_archive = nullptr;
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_source_stat(m_source, &stat) != 0 || zip_source_open(m_source) != 0)
            return false;
        out.resize(static_cast<std::size_t>(stat.size));
        const zip_int64_t read = zip_source_read(m_source, out.data(), out.size());
        zip_source_close(m_source);
        return read == static_cast<zip_int64_t>(out.size());
    }

private:
    zip_source_t* m_source = nullptr;
    zip_t* m_archive = nullptr;
};

std::span<const std::uint8_t> Bytes(const std::string& text)
{
    return std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

bool WriteOdt(const std::vector<Page>& pages, const std::string& fileName)
{
    // These strings are named locals declared before the builder, so they outlive it. Bytes only
    // views their storage, and a temporary would be gone before Finish reads it.
    const std::string mimetype = "application/vnd.oasis.opendocument.text";
    const std::string manifest = ManifestXml(pages);
    const std::string content = ContentXml(pages);
    const std::string styles = StylesXml(pages.front());
    ZipBuilder zip;
    // OpenDocument wants mimetype as the first entry and uncompressed, so that the type can be
    // read near the start of the file. PNG data is already deflated, so the pictures are stored
    // too.
    bool ok = zip.Add("mimetype", Bytes(mimetype), true) && zip.Add("META-INF/manifest.xml", Bytes(manifest), false)
        && zip.Add("content.xml", Bytes(content), false) && zip.Add("styles.xml", Bytes(styles), false);
    for (std::size_t i = 0; ok && i < pages.size(); ++i)
        ok = zip.Add(PictureName(i), pages[i].png, true);
    std::vector<std::uint8_t> archive;
    return ok && zip.Finish(archive) && core::WriteFileAtomically(fileName, archive);
}

} // namespace

METAFOLD_EXPORT TMetafoldInstance* CreateMFPInstance(std::int32_t)
{
    return new (std::nothrow) TMetafoldInstance;
}

METAFOLD_EXPORT void MFP_setOOCompatibleFlag(TMetafoldInstance* instance, std::int32_t flag)
{
    if (instance != nullptr)
        instance->openOffice = flag != 0;
}

METAFOLD_EXPORT std::uint8_t MFP_doWordExport(
    TMetafoldInstance* instance, IMetafoldReport* report, const char* fileName)
{
    if (instance == nullptr || report == nullptr || fileName == nullptr || *fileName == '\0')
        return 0;
    // Building the vectors and strings can run out of memory. No exception may pass through this C
    // entry, so it becomes the failure result 0.
    try {
        std::vector<Page> pages;
        if (!RenderPages(*report, pages))
            return 0;
        return (instance->openOffice ? WriteOdt(pages, fileName) : WriteRtf(pages, fileName)) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

METAFOLD_EXPORT void DeleteMFPInstance(TMetafoldInstance* instance)
{
    delete instance;
}

// The alias attribute gives the same code a second symbol name. It needs its target defined in
// this source file, under the unmangled name that extern "C" provides.
METAFOLD_EXPORT TMetafoldInstance* CreateMFPInstanceDecorated(std::int32_t) __asm__("_CreateMFPInstance")
    __attribute__((alias("CreateMFPInstance")));
METAFOLD_EXPORT void MFPSetOOCompatibleFlagDecorated(TMetafoldInstance*, std::int32_t) __asm__(
    "_MFP_setOOCompatibleFlag") __attribute__((alias("MFP_setOOCompatibleFlag")));
METAFOLD_EXPORT std::uint8_t MFPDoWordExportDecorated(TMetafoldInstance*, IMetafoldReport*, const char*) __asm__(
    "_MFP_doWordExport") __attribute__((alias("MFP_doWordExport")));
METAFOLD_EXPORT void DeleteMFPInstanceDecorated(TMetafoldInstance*) __asm__("_DeleteMFPInstance")
    __attribute__((alias("DeleteMFPInstance")));
