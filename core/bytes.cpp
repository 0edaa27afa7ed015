#include "core/bytes.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

namespace core {

namespace {

template <typename T> T LoadLe(const uint8_t* p)
{
    using U = std::make_unsigned_t<T>;
    U v = 0;
    for (size_t i = 0; i < sizeof(T); ++i)
        v = static_cast<U>(v | static_cast<U>(static_cast<U>(p[i]) << (8 * i)));
    return static_cast<T>(v);
}

template <typename T> T LoadBe(const uint8_t* p)
{
    using U = std::make_unsigned_t<T>;
    U v = 0;
    for (size_t i = 0; i < sizeof(T); ++i)
        v = static_cast<U>(static_cast<U>(v << 8) | p[i]);
    return static_cast<T>(v);
}

template <typename T> void StoreLe(std::vector<uint8_t>& out, T value)
{
    using U = std::make_unsigned_t<T>;
    const auto v = static_cast<U>(value);
    for (size_t i = 0; i < sizeof(T); ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

} // namespace

const uint8_t* ByteReader::take(size_t count, std::string_view field)
{
    if (!ok())
        return nullptr;
    if (count > remaining()) {
        fail(ByteError::Truncated, field);
        return nullptr;
    }
    const uint8_t* p = m_bytes.data() + m_pos;
    m_pos += count;
    return p;
}

uint8_t ByteReader::u8(std::string_view field)
{
    const uint8_t* p = take(1, field);
    return p ? *p : 0;
}

int8_t ByteReader::i8(std::string_view field)
{
    return static_cast<int8_t>(u8(field));
}

uint16_t ByteReader::u16(std::string_view field)
{
    const uint8_t* p = take(2, field);
    return p ? LoadLe<uint16_t>(p) : 0;
}

int16_t ByteReader::i16(std::string_view field)
{
    return static_cast<int16_t>(u16(field));
}

uint32_t ByteReader::u32(std::string_view field)
{
    const uint8_t* p = take(4, field);
    return p ? LoadLe<uint32_t>(p) : 0;
}

int32_t ByteReader::i32(std::string_view field)
{
    return static_cast<int32_t>(u32(field));
}

uint64_t ByteReader::u64(std::string_view field)
{
    const uint8_t* p = take(8, field);
    return p ? LoadLe<uint64_t>(p) : 0;
}

int64_t ByteReader::i64(std::string_view field)
{
    return static_cast<int64_t>(u64(field));
}

float ByteReader::f32(std::string_view field)
{
    return std::bit_cast<float>(u32(field));
}

double ByteReader::f64(std::string_view field)
{
    return std::bit_cast<double>(u64(field));
}

uint16_t ByteReader::u16be(std::string_view field)
{
    const uint8_t* p = take(2, field);
    return p ? LoadBe<uint16_t>(p) : 0;
}

int16_t ByteReader::i16be(std::string_view field)
{
    return static_cast<int16_t>(u16be(field));
}

uint32_t ByteReader::u32be(std::string_view field)
{
    const uint8_t* p = take(4, field);
    return p ? LoadBe<uint32_t>(p) : 0;
}

int32_t ByteReader::i32be(std::string_view field)
{
    return static_cast<int32_t>(u32be(field));
}

bool ByteReader::bytes(std::span<uint8_t> out, std::string_view field)
{
    const uint8_t* p = take(out.size(), field);
    if (!p) {
        std::fill(out.begin(), out.end(), uint8_t { 0 });
        return false;
    }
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

void ByteWriter::u8(uint8_t v)
{
    m_out.push_back(v);
}

void ByteWriter::i8(int8_t v)
{
    m_out.push_back(static_cast<uint8_t>(v));
}

void ByteWriter::u16(uint16_t v)
{
    StoreLe(m_out, v);
}

void ByteWriter::i16(int16_t v)
{
    StoreLe(m_out, v);
}

void ByteWriter::u32(uint32_t v)
{
    StoreLe(m_out, v);
}

void ByteWriter::i32(int32_t v)
{
    StoreLe(m_out, v);
}

void ByteWriter::u64(uint64_t v)
{
    StoreLe(m_out, v);
}

void ByteWriter::i64(int64_t v)
{
    StoreLe(m_out, v);
}

void ByteWriter::f32(float v)
{
    StoreLe(m_out, std::bit_cast<uint32_t>(v));
}

void ByteWriter::f64(double v)
{
    StoreLe(m_out, std::bit_cast<uint64_t>(v));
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
    if (offset > m_out.size() || m_out.size() - offset < 4)
        return false;
    for (size_t i = 0; i < 4; ++i)
        m_out[offset + i] = static_cast<uint8_t>(v >> (8 * i));
    return true;
}

} // namespace core
