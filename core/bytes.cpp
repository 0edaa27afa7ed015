/*
 * Bounded binary reading and growing-buffer writing. On the reading side every access to the bytes
 * goes through take, which checks the length and moves the position; load, bytes, text, lengthText
 * and skip build on it. The first failure is latched by fail, after which take and seek refuse to
 * move. The writer keeps no position of its own: it appends to the caller's vector, and patchU32
 * can fill in a value once it is known.
 */
#include "core/bytes.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace core {

const uint8_t* ByteReader::take(size_t count, std::string_view field)
{
    if (!ok())
        return nullptr;
    // Compared with what is left, not as m_pos + count, which could wrap for a huge count.
    if (count > remaining()) {
        fail(ByteError::Truncated, field);
        return nullptr;
    }
    const uint8_t* p = m_bytes.data() + m_pos;
    m_pos += count;
    return p;
}

uint64_t ByteReader::load(size_t count, bool bigEndian, std::string_view field)
{
    const uint8_t* p = take(count, field);
    if (!p)
        return 0;
    uint64_t v = 0;
    for (size_t i = 0; i < count; ++i) {
        // Bytes 01 02 give 0x0201 with shifts 0 and 8, or 0x0102 big-endian with shifts 8 and 0.
        const size_t shift = 8 * (bigEndian ? count - 1 - i : i);
        v |= static_cast<uint64_t>(p[i]) << shift;
    }
    return v;
}

bool ByteReader::bytes(std::span<uint8_t> out, std::string_view field)
{
    const uint8_t* p = take(out.size(), field);
    if (!p) {
        std::fill(out.begin(), out.end(), uint8_t { 0 });
        return false;
    }
    // An empty span may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (!out.empty())
        std::memcpy(out.data(), p, out.size());
    return true;
}

std::string ByteReader::text(size_t size, std::string_view field)
{
    const uint8_t* p = take(size, field);
    if (!p)
        return {};
    const uint8_t* end = std::find(p, p + size, uint8_t { 0 });
    return std::string(reinterpret_cast<const char*>(p), static_cast<size_t>(end - p));
}

std::string ByteReader::lengthText(size_t maxLength, std::string_view field)
{
    if (!ok())
        return {};
    const size_t start = m_pos;
    const uint32_t count = u32(field);
    if (!ok())
        return {};
    if (count > maxLength || count > remaining()) {
        const ByteError code = count > remaining() ? ByteError::Truncated : ByteError::TooLong;
        // Rewind before fail, which records m_pos, so that the fault points at the count and not
        // past it.
        m_pos = start;
        fail(code, field);
        return {};
    }
    const uint8_t* p = take(count, field);
    return std::string(reinterpret_cast<const char*>(p), count);
}

bool ByteReader::skip(size_t count, std::string_view field)
{
    return take(count, field) != nullptr;
}

bool ByteReader::seek(size_t offset, std::string_view field)
{
    if (!ok())
        return false;
    // Keeps m_pos within the size, without which the subtraction in remaining() would wrap.
    if (offset > m_bytes.size()) {
        fail(ByteError::BadOffset, field);
        return false;
    }
    m_pos = offset;
    return true;
}

void ByteReader::fail(ByteError code, std::string_view field)
{
    if (!ok() || code == ByteError::None)
        return;
    m_fault.code = code;
    m_fault.offset = m_pos;
    m_fault.field.assign(field);
}

void ByteWriter::store(uint64_t v, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        m_out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void ByteWriter::bytes(std::span<const uint8_t> data)
{
    m_out.insert(m_out.end(), data.begin(), data.end());
}

void ByteWriter::text(std::string_view text, size_t size)
{
    const size_t n = std::min(text.size(), size);
    m_out.insert(m_out.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n));
    m_out.insert(m_out.end(), size - n, uint8_t { 0 });
}

void ByteWriter::lengthText(std::string_view text)
{
    // Clamped before the count is written, so that the count and the bytes appended agree.
    const size_t n = std::min<size_t>(text.size(), std::numeric_limits<uint32_t>::max());
    u32(static_cast<uint32_t>(n));
    m_out.insert(m_out.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n));
}

void ByteWriter::zeros(size_t count)
{
    m_out.insert(m_out.end(), count, uint8_t { 0 });
}

bool ByteWriter::patchU32(size_t offset, uint32_t v)
{
    // The first test keeps the subtraction from wrapping. With 10 bytes, offset 6 fits and offset
    // 7 leaves only 3.
    if (offset > m_out.size() || m_out.size() - offset < 4)
        return false;
    for (size_t i = 0; i < 4; ++i)
        m_out[offset + i] = static_cast<uint8_t>(v >> (8 * i));
    return true;
}

} // namespace core
