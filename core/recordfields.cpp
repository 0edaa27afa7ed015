/*
 * Gives bounds-checked access to fixed-offset fields of a byte record. The typed getters take a
 * reader over just their field from readerAt, while the typed setters hand put a lambda that
 * encodes the value into a temporary buffer, copied into the record afterwards. PutBytes and Fill
 * write directly, without a codec. All of them rest on the same range test, and a refused write
 * returns false with the record untouched.
 */
#include "core/recordfields.h"

#include <algorithm>
#include <vector>

#include "core/bytes.h"

namespace core {

namespace {

bool fits(size_t recordSize, size_t offset, size_t count)
{
    // The offset is tested first so that the subtraction cannot wrap, which offset + count could
    // for huge values. With 16 bytes, offset 12 and count 4 fit (4 <= 4), offset 13 does not (4 >
    // 3).
    return offset <= recordSize && count <= recordSize - offset;
}

ByteReader readerAt(std::span<const uint8_t> record, size_t offset, size_t count)
{
    if (!fits(record.size(), offset, count))
        return ByteReader({});
    return ByteReader(record.subspan(offset, count));
}

template <typename Write> bool put(std::span<uint8_t> record, size_t offset, size_t count, Write write)
{
    if (!fits(record.size(), offset, count))
        return false;
    // The writer appends to a vector, so the field is built apart. write must produce exactly
    // count bytes, as the range test covered that many and the copy takes whatever was produced.
    std::vector<uint8_t> field;
    field.reserve(count);
    ByteWriter writer(field);
    write(writer);
    std::copy(field.begin(), field.end(), record.begin() + static_cast<std::ptrdiff_t>(offset));
    return true;
}

} // namespace

uint8_t GetU8(std::span<const uint8_t> record, size_t offset)
{
    return readerAt(record, offset, 1).u8("u8");
}

uint16_t GetU16(std::span<const uint8_t> record, size_t offset)
{
    return readerAt(record, offset, 2).u16("u16");
}

uint32_t GetU32(std::span<const uint8_t> record, size_t offset)
{
    return readerAt(record, offset, 4).u32("u32");
}

int16_t GetI16(std::span<const uint8_t> record, size_t offset)
{
    return readerAt(record, offset, 2).i16("i16");
}

int32_t GetI32(std::span<const uint8_t> record, size_t offset)
{
    return readerAt(record, offset, 4).i32("i32");
}

uint64_t GetU64(std::span<const uint8_t> record, size_t offset)
{
    return readerAt(record, offset, 8).u64("u64");
}

double GetF64(std::span<const uint8_t> record, size_t offset)
{
    return readerAt(record, offset, 8).f64("f64");
}

std::string GetText(std::span<const uint8_t> record, size_t offset, size_t width)
{
    return readerAt(record, offset, width).text(width, "text");
}

bool PutU8(std::span<uint8_t> record, size_t offset, uint8_t value)
{
    return put(record, offset, 1, [&](ByteWriter& w) { w.u8(value); });
}

bool PutU16(std::span<uint8_t> record, size_t offset, uint16_t value)
{
    return put(record, offset, 2, [&](ByteWriter& w) { w.u16(value); });
}

bool PutU32(std::span<uint8_t> record, size_t offset, uint32_t value)
{
    return put(record, offset, 4, [&](ByteWriter& w) { w.u32(value); });
}

bool PutI32(std::span<uint8_t> record, size_t offset, int32_t value)
{
    return put(record, offset, 4, [&](ByteWriter& w) { w.i32(value); });
}

bool PutF64(std::span<uint8_t> record, size_t offset, double value)
{
    return put(record, offset, 8, [&](ByteWriter& w) { w.f64(value); });
}

bool PutText(std::span<uint8_t> record, size_t offset, size_t width, std::string_view bytes)
{
    return put(record, offset, width, [&](ByteWriter& w) { w.text(bytes, width); });
}

bool PutBytes(std::span<uint8_t> record, size_t offset, std::span<const uint8_t> bytes)
{
    // An empty source succeeds wherever the offset is inside the record or at its end, and changes
    // nothing.
    if (!fits(record.size(), offset, bytes.size()))
        return false;
    std::copy(bytes.begin(), bytes.end(), record.begin() + static_cast<std::ptrdiff_t>(offset));
    return true;
}

bool Fill(std::span<uint8_t> record, size_t offset, size_t count, uint8_t value)
{
    if (!fits(record.size(), offset, count))
        return false;
    std::fill_n(record.begin() + static_cast<std::ptrdiff_t>(offset), count, value);
    return true;
}

} // namespace core
