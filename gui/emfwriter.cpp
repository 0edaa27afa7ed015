/*
 * Records drawing calls into an enhanced metafile through libEMF, in a part file committed only
 * when the whole file was written. Begin opens the part file, a stream on it and a device context;
 * the drawing calls then go to that context, and do nothing while there is none. Pens, brushes,
 * fonts and text colour are remembered in the shared State, so choosing the same one again adds no
 * record. Finish must close the context first, then flush, correct the header, put the images in
 * their places and commit. Discard abandons the recording at any stage.
 */
#include "gui/emfwriter.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include <QImage>
#include <QPainter>

#include "core/bytes.h"
#include "core/fileio.h"

// libEMF's Windows types stay in this file.
#define NOMINMAX
#include <libEMF/emf.h>

namespace gui {

namespace {

constexpr uint32_t kStretchDibitsRecord = 81; // EMR_STRETCHDIBITS
constexpr uint32_t kPolylineRecord = 4; // EMR_POLYLINE (32-bit points)
constexpr uint32_t kEofRecord = 14;
// Twenty fields of four bytes come before the bitmap header, as StretchDibitsRecord writes them.
constexpr std::size_t kStretchDibitsFixed = 80;
constexpr std::size_t kBitmapInfoHeader = 40;
constexpr std::size_t kPolylineFixed = 28; // type, size, bounds, count
// libEMF takes StretchDIBits but records nothing, so an image goes in first as a polyline of the
// size of its record, marked by a first point no drawing reaches, and its record is put in that
// place once libEMF has written the file.
constexpr LONG kImageMark = std::numeric_limits<int32_t>::min();

COLORREF ToColorRef(const QColor& color)
{
    return RGB(color.red(), color.green(), color.blue());
}

POINT ToPoint(QPoint p)
{
    return POINT { p.x(), p.y() };
}

// A pen of style None returns PS_NULL alone, with no geometric, cap or join bits. Otherwise one
// dash style, one cap and one join are combined into a single value for ExtCreatePen.
DWORD PenStyleBits(const EmfPen& pen)
{
    DWORD bits = PS_GEOMETRIC;
    switch (pen.PenStyle) {
    case EmfPen::Style::None:
        return PS_NULL;
    case EmfPen::Style::Solid:
        bits |= PS_SOLID;
        break;
    case EmfPen::Style::Dash:
        bits |= PS_DASH;
        break;
    case EmfPen::Style::Dot:
        bits |= PS_DOT;
        break;
    case EmfPen::Style::DashDot:
        bits |= PS_DASHDOT;
        break;
    case EmfPen::Style::DashDotDot:
        bits |= PS_DASHDOTDOT;
        break;
    }
    switch (pen.PenCap) {
    case EmfPen::Cap::Flat:
        bits |= PS_ENDCAP_FLAT;
        break;
    case EmfPen::Cap::Square:
        bits |= PS_ENDCAP_SQUARE;
        break;
    case EmfPen::Cap::Round:
        bits |= PS_ENDCAP_ROUND;
        break;
    }
    switch (pen.PenJoin) {
    case EmfPen::Join::Miter:
        bits |= PS_JOIN_MITER;
        break;
    case EmfPen::Join::Bevel:
        bits |= PS_JOIN_BEVEL;
        break;
    case EmfPen::Join::Round:
        bits |= PS_JOIN_ROUND;
        break;
    }
    return bits;
}

// lbHatch counts only for the hatched styles and stays zero for the other two. A style not named
// in the chain comes out as the diagonal cross.
LOGBRUSH ToLogBrush(const EmfBrush& brush)
{
    LOGBRUSH out {};
    out.lbColor = ToColorRef(brush.Color);
    switch (brush.BrushStyle) {
    case EmfBrush::Style::None:
        out.lbStyle = BS_NULL;
        break;
    case EmfBrush::Style::Solid:
        out.lbStyle = BS_SOLID;
        break;
    default:
        out.lbStyle = BS_HATCHED;
        out.lbHatch = brush.BrushStyle == EmfBrush::Style::Horizontal ? HS_HORIZONTAL
            : brush.BrushStyle == EmfBrush::Style::Vertical           ? HS_VERTICAL
            : brush.BrushStyle == EmfBrush::Style::Cross              ? HS_CROSS
            : brush.BrushStyle == EmfBrush::Style::BDiagonal          ? HS_BDIAGONAL
            : brush.BrushStyle == EmfBrush::Style::FDiagonal          ? HS_FDIAGONAL
                                                                      : HS_DIAGCROSS;
        break;
    }
    return out;
}

// The record that draws `image` (already cut to what shows) over `target`: a bottom-up 24-bit
// DIB, padded with zeros to `recordSize`.
std::vector<uint8_t> StretchDibitsRecord(const QRect& target, const QImage& image, std::size_t recordSize)
{
    const int width = image.width();
    const int height = image.height();
    // Rows of a DIB fill whole groups of four bytes: 5 pixels take 15 bytes and are stored in 16.
    const std::size_t stride = (static_cast<std::size_t>(width) * 3 + 3) & ~std::size_t { 3 };
    const std::size_t bitsSize = stride * static_cast<std::size_t>(height);
    std::vector<uint8_t> out;
    out.reserve(recordSize);
    core::ByteWriter w(out);
    w.u32(kStretchDibitsRecord);
    w.u32(static_cast<uint32_t>(recordSize));
    // The bounds are inclusive, which is what QRect's right() and bottom() give: x 10 with width 5
    // ends at 14. The destination size further down is the plain width and height.
    w.i32(target.left());
    w.i32(target.top());
    w.i32(target.right());
    w.i32(target.bottom());
    w.i32(target.x()); // destination
    w.i32(target.y());
    w.i32(0); // source
    w.i32(0);
    w.i32(width);
    w.i32(height);
    // Offsets count from the start of the record: the bitmap header is at 80 and, being 40 bytes
    // long, is followed by the pixels at 120.
    w.u32(static_cast<uint32_t>(kStretchDibitsFixed));
    w.u32(static_cast<uint32_t>(kBitmapInfoHeader));
    w.u32(static_cast<uint32_t>(kStretchDibitsFixed + kBitmapInfoHeader));
    w.u32(static_cast<uint32_t>(bitsSize));
    w.u32(DIB_RGB_COLORS);
    w.u32(SRCCOPY);
    w.i32(target.width());
    w.i32(target.height());
    w.u32(static_cast<uint32_t>(kBitmapInfoHeader));
    w.i32(width);
    w.i32(height); // positive: the last row first
    w.u16(1);
    w.u16(24);
    w.u32(BI_RGB);
    w.u32(static_cast<uint32_t>(bitsSize));
    w.i32(0);
    w.i32(0);
    w.u32(0);
    w.u32(0);
    const std::size_t bitsAt = out.size();
    // Growing with zeros first leaves the padding at the end of each row clear, since the loop
    // copies only the pixel bytes.
    out.resize(bitsAt + bitsSize, 0);
    for (int y = 0; y < height; ++y) {
        // With a height of 3, the first row stored is row 2 of the image and the last is row 0.
        const uint8_t* row = image.constScanLine(height - 1 - y); // BGR888
        std::copy_n(row, static_cast<std::size_t>(width) * 3,
            out.begin() + static_cast<std::ptrdiff_t>(bitsAt + stride * static_cast<std::size_t>(y)));
    }
    // recordSize must be no smaller than what is written so far, or this would cut off pixels;
    // Image rounds its size up to ensure that.
    out.resize(recordSize, 0);
    return out;
}

} // namespace

// What one recording needs, from Begin to Finish or Discard. The context, the stream and the three
// object handles are owned here and released by hand.
struct EmfWriter::State
{
    explicit State(std::string fileName)
        : part(std::move(fileName))
    {
    }

    core::PartFile part;
    // Runs on a duplicate of the part file's descriptor and outlives dc, because the header is
    // corrected after libEMF is done.
    FILE* stream = nullptr;
    // Nonzero exactly while a recording is open; the methods test it before drawing.
    HDC dc = 0;
    QSize pixels;
    QSizeF millimetres;
    // This and the next three hold what was last selected in dc. They are empty at the start of a
    // recording, so the first choice always reaches libEMF.
    std::optional<EmfPen> pen;
    std::optional<EmfBrush> brush;
    std::optional<EmfFont> font;
    std::optional<QRgb> textColor;
    HGDIOBJ penHandle = 0;
    HGDIOBJ brushHandle = 0;
    HGDIOBJ fontHandle = 0;
    std::vector<std::vector<uint8_t>> images; // records waiting for their places

    // The new object goes in before the old one is deleted, as GDI objects must not be deleted
    // while selected. `current` is the handle of the matching kind, and takes over ownership of
    // `object`.
    void select(HGDIOBJ object, HGDIOBJ& current)
    {
        SelectObject(dc, object);
        if (current != 0)
            DeleteObject(current);
        current = object;
    }
    bool patch();
    bool placeImages(int fd, int reader);
    void close();
};

EmfWriter::EmfWriter(std::string fileName)
    : m_state(std::make_unique<State>(std::move(fileName)))
{
}

EmfWriter::~EmfWriter()
{
    Discard();
}

bool EmfWriter::Active() const
{
    return m_state->dc != 0;
}

// A recording still open is abandoned first. On failure nothing stays open and Active() remains
// false.
bool EmfWriter::Begin(QSize pixels, QSizeF millimetres)
{
    Discard();
    State& s = *m_state;
    const int fd = s.part.Create();
    if (fd < 0)
        return false;
    // fclose closes the descriptor it was given, so the stream gets a duplicate and the part file
    // keeps its own.
    const int own = ::dup(fd);
    s.stream = own >= 0 ? ::fdopen(own, "wb") : nullptr;
    if (s.stream == nullptr) {
        if (own >= 0)
            ::close(own);
        s.part.Discard();
        return false;
    }
    // The frame in hundredths of a millimetre.
    const RECT frame { 0, 0, static_cast<LONG>(std::lround(millimetres.width() * 100)),
        static_cast<LONG>(std::lround(millimetres.height() * 100)) };
    // The stream must stay open until this context is closed. A page 210 mm wide has a frame
    // ending at 21000.
    s.dc = CreateEnhMetaFileWithFILEW(0, s.stream, &frame, nullptr);
    if (s.dc == 0) {
        Discard();
        return false;
    }
    s.pixels = pixels;
    s.millimetres = millimetres;
    // One logical unit is one pixel, so the drawing methods pass their coordinates on unscaled.
    SetMapMode(s.dc, MM_TEXT);
    SetBkMode(s.dc, TRANSPARENT);
    // Text places its origin at the left end of the baseline, and each call gives its own position
    // instead of continuing from the last.
    SetTextAlign(s.dc, TA_BASELINE | TA_LEFT | TA_NOUPDATECP);
    return true;
}

// Ends libEMF's part of the work but leaves the stream and the waiting images alone, since Finish
// still needs both. Forgetting the selections matters as much as deleting the handles: a
// remembered pen would otherwise keep the next recording from selecting its own.
void EmfWriter::State::close()
{
    if (dc != 0) {
        for (HGDIOBJ* handle : { &penHandle, &brushHandle, &fontHandle }) {
            if (*handle != 0)
                DeleteObject(*handle);
            *handle = 0;
        }
        if (HENHMETAFILE metafile = CloseEnhMetaFileWithFILE(dc); metafile != 0)
            DeleteEnhMetaFile(metafile);
        dc = 0;
    }
    pen.reset();
    brush.reset();
    font.reset();
    textColor.reset();
}

// libEMF's header describes its own fixed reference screen; ours is the page at the drawing's
// resolution, so that a pixel keeps its size on paper. Then each image takes its place.
bool EmfWriter::State::patch()
{
    const int fd = ::fileno(stream);
    std::vector<uint8_t> header;
    core::ByteWriter w(header);
    w.i32(0); // bounds, inclusive device pixels
    w.i32(0);
    // Inclusive, so 800 pixels end at 799. The four values replace the bounds at byte 8 of the
    // header record.
    w.i32(pixels.width() - 1);
    w.i32(pixels.height() - 1);
    if (::pwrite(fd, header.data(), header.size(), 8) != static_cast<ssize_t>(header.size()))
        return false;
    header.clear();
    w.i32(pixels.width()); // the reference device
    w.i32(pixels.height());
    w.i32(static_cast<int32_t>(std::lround(millimetres.width())));
    w.i32(static_cast<int32_t>(std::lround(millimetres.height())));
    if (::pwrite(fd, header.data(), header.size(), 72) != static_cast<ssize_t>(header.size()))
        return false;
    header.clear();
    // The same size in micrometres, at byte 100, keeps what the whole millimetres lose: 210.4 mm
    // is 210 there and 210400 here.
    w.i32(static_cast<int32_t>(std::lround(millimetres.width() * 1000)));
    w.i32(static_cast<int32_t>(std::lround(millimetres.height() * 1000)));
    if (::pwrite(fd, header.data(), header.size(), 100) != static_cast<ssize_t>(header.size()))
        return false;

    if (images.empty())
        return true;
    // The part file is open for writing only: its records are read through a descriptor of
    // their own.
    const int reader = ::open(part.PartName().c_str(), O_RDONLY | O_CLOEXEC);
    if (reader < 0)
        return false;
    const bool placed = placeImages(fd, reader);
    ::close(reader);
    return placed;
}

// Walks the file record by record from the header on, using each record's size to reach the next,
// and stops once the last image is placed. Images were queued in the order their marks were drawn,
// so the next mark found belongs to the next image.
bool EmfWriter::State::placeImages(int fd, int reader)
{
    std::size_t next = 0;
    off_t offset = 0;
    std::array<uint8_t, 8> head {};
    while (next < images.size()) {
        if (::pread(reader, head.data(), head.size(), offset) != static_cast<ssize_t>(head.size()))
            return false;
        core::ByteReader r(head);
        const uint32_t type = r.u32("type");
        const uint32_t size = r.u32("size");
        // A size below 8 could not even hold type and size, and zero would keep the loop in place
        // forever. Meeting the end record here means an image found no mark, which fails the file.
        if (!r.ok() || size < 8 || size % 4 != 0 || type == kEofRecord)
            return false;
        // There must be room for at least one point, whose x sits right after the fixed part, at
        // byte 28.
        if (type == kPolylineRecord && size >= kPolylineFixed + 8) {
            std::array<uint8_t, 4> first {};
            if (::pread(reader, first.data(), first.size(), offset + static_cast<off_t>(kPolylineFixed)) != 4)
                return false;
            core::ByteReader x(first);
            if (x.i32("x") == kImageMark) {
                const std::vector<uint8_t>& record = images[next++];
                // The sizes must be equal, since the records behind this one do not move. One
                // record replaces another of the same length, so the file's length and its number
                // of records stay as libEMF wrote them.
                if (record.size() != size
                    || ::pwrite(fd, record.data(), record.size(), offset) != static_cast<ssize_t>(record.size()))
                    return false;
            }
        }
        offset += size;
    }
    return true;
}

// Returns false when no recording is open, and so also on a second call. After a failure the part
// file is discarded, not committed.
bool EmfWriter::Finish()
{
    State& s = *m_state;
    if (s.dc == 0)
        return false;
    s.close();
    // The flush has to come before patch(), or buffered bytes written later could overwrite the
    // corrected header.
    bool ok = std::fflush(s.stream) == 0 && std::ferror(s.stream) == 0 && s.patch();
    // fclose stands first in the condition so that it runs even after an earlier failure; its own
    // error fails the file too.
    ok = std::fclose(s.stream) == 0 && ok;
    s.stream = nullptr;
    s.images.clear();
    if (!ok) {
        s.part.Discard();
        return false;
    }
    return s.part.Commit(true);
}

// Begin and the destructor also come through here, with or without an open recording. The context
// is closed before the stream, because libEMF may still write to it.
void EmfWriter::Discard()
{
    State& s = *m_state;
    s.close();
    if (s.stream != nullptr)
        std::fclose(s.stream);
    s.stream = nullptr;
    s.images.clear();
    s.part.Discard();
}

void EmfWriter::SelectPen(const EmfPen& pen)
{
    State& s = *m_state;
    if (s.dc == 0 || s.pen == pen)
        return;
    LOGBRUSH stroke { BS_SOLID, ToColorRef(pen.Color), 0 };
    // Zero or negative widths become one pixel; only the pen that draws nothing has width 0.
    const DWORD width = pen.PenStyle == EmfPen::Style::None ? 0 : static_cast<DWORD>(std::max(1, pen.Width));
    s.select(ExtCreatePen(PenStyleBits(pen), width, &stroke, 0, nullptr), s.penHandle);
    s.pen = pen;
}

void EmfWriter::SelectBrush(const EmfBrush& brush)
{
    State& s = *m_state;
    if (s.dc == 0 || s.brush == brush)
        return;
    const LOGBRUSH fill = ToLogBrush(brush);
    s.select(CreateBrushIndirect(&fill), s.brushHandle);
    s.brush = brush;
}

void EmfWriter::SelectFont(const EmfFont& font)
{
    State& s = *m_state;
    if (s.dc == 0 || s.font == font)
        return;
    LOGFONTW face {};
    face.lfHeight = -std::max(1, font.Height); // negative: the em height, not the cell's
    // Tenths of a degree, counterclockwise, so 900 makes text run upwards. Both fields take the
    // same angle, so the letters turn with their baseline.
    face.lfEscapement = font.Escapement;
    face.lfOrientation = font.Escapement;
    face.lfWeight = font.Weight;
    face.lfItalic = font.Italic ? 1 : 0;
    face.lfUnderline = font.Underline ? 1 : 0;
    face.lfStrikeOut = font.StrikeOut ? 1 : 0;
    face.lfCharSet = DEFAULT_CHARSET;
    // At most 31 UTF-16 units are copied, which leaves the last of the 32 places as the
    // terminating zero set by the initialiser.
    const QString family = font.Family.left(LF_FACESIZE - 1);
    for (int i = 0; i < family.size(); ++i)
        face.lfFaceName[i] = family.at(i).unicode();
    s.select(CreateFontIndirectW(&face), s.fontHandle);
    s.font = font;
}

void EmfWriter::SetTextColor(const QColor& color)
{
    State& s = *m_state;
    // rgb() ignores the alpha, as does ToColorRef, so colours that differ only in opacity count as
    // the same.
    if (s.dc == 0 || s.textColor == color.rgb())
        return;
    ::SetTextColor(s.dc, ToColorRef(color));
    s.textColor = color.rgb();
}

void EmfWriter::Polyline(std::span<const QPoint> points)
{
    State& s = *m_state;
    if (s.dc == 0 || points.size() < 2)
        return;
    std::vector<POINT> out(points.size());
    std::transform(points.begin(), points.end(), out.begin(), ToPoint);
    ::Polyline(s.dc, out.data(), static_cast<INT>(out.size()));
}

// `points` holds the polygons one after another and `counts` the length of each: counts of 4 and 3
// split seven points into a quadrilateral and a triangle. The counts must not add up to more than
// there are points.
void EmfWriter::PolyPolygon(std::span<const QPoint> points, std::span<const int> counts, bool winding)
{
    State& s = *m_state;
    if (s.dc == 0 || counts.empty())
        return;
    std::vector<POINT> out(points.size());
    std::transform(points.begin(), points.end(), out.begin(), ToPoint);
    // Set on every call because the fill mode, unlike the pen and the brush, is not remembered in
    // State.
    SetPolyFillMode(s.dc, winding ? WINDING : ALTERNATE);
    if (counts.size() == 1)
        ::Polygon(s.dc, out.data(), counts[0]);
    else
        ::PolyPolygon(s.dc, out.data(), counts.data(), static_cast<UINT>(counts.size()));
}

void EmfWriter::Rectangle(const QRect& rect)
{
    // GDI takes the right and bottom edges as exclusive, so they are computed from the size: x 10
    // with width 5 passes 15, where QRect::right() would give 14.
    if (m_state->dc != 0)
        ::Rectangle(m_state->dc, rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height());
}

void EmfWriter::Ellipse(const QRect& rect)
{
    if (m_state->dc != 0)
        ::Ellipse(m_state->dc, rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height());
}

// Draws with the font and colour chosen beforehand. Advances are used only when there is one for
// each UTF-16 unit, so a character outside the basic plane needs two; with any other number the
// spacing is left to the font.
void EmfWriter::Text(QPoint origin, const QString& text, std::span<const int> advances)
{
    State& s = *m_state;
    if (s.dc == 0 || text.isEmpty())
        return;
    std::vector<INT> dx;
    if (advances.size() == static_cast<std::size_t>(text.size()))
        dx.assign(advances.begin(), advances.end());
    ExtTextOutW(s.dc, origin.x(), origin.y(), 0, nullptr, reinterpret_cast<LPCWSTR>(text.utf16()),
        static_cast<UINT>(text.size()), dx.empty() ? nullptr : dx.data());
}

void EmfWriter::Image(const QRect& target, const QImage& image, const QRect& source)
{
    State& s = *m_state;
    const QRect shown = source.intersected(image.rect());
    if (s.dc == 0 || target.isEmpty() || shown.isEmpty())
        return;
    // The record's 24-bit pixels have no alpha, so an image that has it is painted over white. The
    // painter ends with its block, before the pixels are read.
    QImage bgr(shown.size(), QImage::Format_BGR888);
    if (image.hasAlphaChannel()) {
        bgr.fill(Qt::white);
        QPainter painter(&bgr);
        painter.drawImage(QPoint(0, 0), image, shown);
    } else {
        bgr = image.copy(shown).convertToFormat(QImage::Format_BGR888);
    }
    // Must agree with the stride in StretchDibitsRecord, as the space reserved in the file is
    // worked out from it.
    const std::size_t stride = (static_cast<std::size_t>(bgr.width()) * 3 + 3) & ~std::size_t { 3 };
    const std::size_t needed
        = kStretchDibitsFixed + kBitmapInfoHeader + stride * static_cast<std::size_t>(bgr.height());
    // Points take 8 bytes each, so the count is rounded up. An image of 2 by 1 pixels needs 128
    // bytes: (128 - 28 + 7) / 8 gives 13 points and a record of 132, the last 4 bytes being
    // padding.
    const std::size_t count = (std::max(needed, kPolylineFixed + 16) - kPolylineFixed + 7) / 8;
    std::vector<POINT> mark(count, POINT { kImageMark, 0 });
    ::Polyline(s.dc, mark.data(), static_cast<INT>(mark.size()));
    // Each mark needs exactly one queued record of the same size, added in the same order, or
    // placeImages fails.
    s.images.push_back(StretchDibitsRecord(target, bgr, kPolylineFixed + 8 * count));
}

} // namespace gui
