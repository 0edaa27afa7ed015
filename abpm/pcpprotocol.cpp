/*
 * Owns the flat protocol image and moves data in and out of it by byte offset. LoadFromFile fills
 * it straight from a file, while the three Import methods pass the whole object to a text or dump
 * reader, which writes back through the setters and MeasureBlock. The numeric accessors hand the
 * full span to the core field functions, and the record readings go through a view of the
 * measurement block. The clock is kept beside the image and is not part of its bytes.
 */
#include "abpm/pcpprotocol.h"

#include <algorithm>
#include <array>

#include "abpm/bpmdumpreader.h"
#include "abpm/monitorfile.h"
#include "core/recordfields.h"
#include "abpm/rptreader.h"
#include "abpm/xlareader.h"
#include "core/codepage.h"

using namespace abpm;

// make_unique value-initialises the array, so a new image is already zero without a call to Clear.
TPcpProtocol::TPcpProtocol()
    : m_image(std::make_unique<uint8_t[]>(Size))
    , m_clock(core::Now)
{
}

void TPcpProtocol::Clear()
{
    std::fill_n(m_image.get(), Size, uint8_t(0));
}

bool TPcpProtocol::LoadFromFile(const std::string& fileName)
{
    // Clearing comes before the first check, so a refused file leaves zeros and not the previous
    // protocol.
    Clear();
    core::RegularFile file;
    if (!file.Open(fileName))
        return false;
    if (file.Size() != FileSize)
        return false;

    std::array<uint8_t, MagicSize> head {};
    if (file.Read(head) != head.size())
        return false;
    // With no zero byte the view spans all 47 bytes, one more than the magic text has, and the
    // comparison fails.
    const auto zero = std::find(head.begin(), head.end(), uint8_t(0));
    const std::string_view magic(reinterpret_cast<const char*>(head.data()), size_t(zero - head.begin()));
    if (!core::EqualsNoCase(magic, Magic))
        return false;

    return file.Read(Bytes()) == Size;
}

bool TPcpProtocol::ImportReportText(const std::string& fileName)
{
    return ReadReportText(*this, fileName);
}

bool TPcpProtocol::ImportTableText(const std::string& fileName)
{
    return ReadTableText(*this, fileName);
}

bool TPcpProtocol::ImportMonitorDump(const std::string& fileName)
{
    return ReadMonitorDump(*this, fileName);
}

uint8_t TPcpProtocol::MemoryLayoutKind() const
{
    const std::span<const uint8_t> m = Memory();
    if (std::all_of(m.begin(), m.end(), [](uint8_t b) { return b == 0; }))
        return 1;
    const uint16_t w0 = core::GetU16(m, 0);
    if (w0 == 0xFEFE) {
        const uint16_t w16 = core::GetU16(m, 16);
        if (w16 == 0xFDFD || w16 == 0xFEFE)
            return 2;
        // Reached only when the word at 16 matched neither pattern, so memory filled with 0xFE
        // throughout is kind 2, not 3 or 4.
        const uint32_t d6 = core::GetU32(m, 6);
        if (d6 == 0 || d6 == 0xFEFEFEFE)
            return 3;
    }
    if (w0 == 0xFDFD || (w0 == 0xFEFE && core::GetU16(m, 2) == 0xFEFE))
        return 4;
    if (w0 == 0xFCFC)
        return 5;
    return 0;
}

TPcpMeasureBlock TPcpProtocol::MeasureBlock()
{
    // The offset and size are compile-time constants, so a block reaching past the image would not
    // compile. It ends at 226278 + 747846 = 974124, where Conclusion begins.
    return TPcpMeasureBlock(Bytes().subspan<MeasureBlockOffset, TPcpMeasureBlock::Size>());
}

int TPcpProtocol::RecordCount() const
{
    return TPcpMeasureBlock::CountOf(Bytes().subspan<MeasureBlockOffset, TPcpMeasureBlock::Size>());
}

TBpDeviceRecord TPcpProtocol::Record(int index) const
{
    return TPcpMeasureBlock::RecordOf(Bytes().subspan<MeasureBlockOffset, TPcpMeasureBlock::Size>(), index);
}

TPcpMeasureRow TPcpProtocol::Row(int index) const
{
    return TPcpMeasureBlock::RowOf(Bytes().subspan<MeasureBlockOffset, TPcpMeasureBlock::Size>(), index);
}

uint8_t TPcpProtocol::U8(size_t offset) const
{
    return core::GetU8(Bytes(), offset);
}

uint16_t TPcpProtocol::U16(size_t offset) const
{
    return core::GetU16(Bytes(), offset);
}

double TPcpProtocol::F64(size_t offset) const
{
    return core::GetF64(Bytes(), offset);
}

void TPcpProtocol::SetU8(size_t offset, uint8_t value)
{
    core::PutU8(Bytes(), offset, value);
}

void TPcpProtocol::SetU16(size_t offset, uint16_t value)
{
    core::PutU16(Bytes(), offset, value);
}

void TPcpProtocol::SetF64(size_t offset, double value)
{
    core::PutF64(Bytes(), offset, value);
}

std::string TPcpProtocol::RawText(TPcpTextField field) const
{
    return core::GetText(Bytes(), field.Offset, field.Width);
}

std::string TPcpProtocol::Text(TPcpTextField field) const
{
    return core::Cp1251ToUtf8(TrimBlanks(RawText(field)));
}

void TPcpProtocol::SetRawText(TPcpTextField field, std::string_view cp1251)
{
    core::PutText(Bytes(), field.Offset, field.Width, cp1251);
}

void TPcpProtocol::SetText(TPcpTextField field, std::string_view utf8)
{
    SetRawText(field, core::Utf8ToCp1251(core::CutToCp1251Bytes(utf8, field.Width)));
}

void TPcpProtocol::SetClock(TClock clock)
{
    // An empty function is replaced by core::Now, because CurrentTime calls the clock unchecked
    // and an empty std::function throws when called.
    m_clock = clock ? std::move(clock) : TClock(core::Now);
}

TDateTime TPcpProtocol::CurrentTime() const
{
    return m_clock();
}
