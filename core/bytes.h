#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Bounded reading and writing of little-endian binary layouts, field by field.
//
// ByteReader never reads outside its span. A read that does not fit fails: it returns zero (or an
// empty text, or a zero-filled buffer), consumes nothing, and makes the reader fail for good. The
// first failure is kept as the reader's fault: a code, the byte offset where the failed field
// starts and the field name the caller gave. So a record can be read field by field and checked
// once at the end:
//
//     ByteReader r(bytes);
//     h.version = r.i32("version");
//     h.name = r.text(23, "patient name");
//     if (!r.ok()) return reportFault(r.fault());
//
// Texts are returned as the raw bytes of the file (code-page conversion is the caller's step).
namespace core {

enum class ByteError : uint8_t
{
    None = 0,
    Truncated, // the field reaches past the end of the bytes
    TooLong, // a stored length exceeds the caller's limit
    BadOffset, // a seek beyond the end
    Invalid, // the caller found the field's value unacceptable (ByteReader::fail)
};

struct ByteFault
{
    ByteError code = ByteError::None;
    size_t offset = 0; // where the failing field starts
    std::string field; // the caller's name of that field
};

class ByteReader
{
public:
    explicit ByteReader(std::span<const uint8_t> bytes) noexcept
        : m_bytes(bytes)
    {
    }

    uint8_t u8(std::string_view field) { return static_cast<uint8_t>(load(1, false, field)); }
    int8_t i8(std::string_view field) { return static_cast<int8_t>(u8(field)); }
    uint16_t u16(std::string_view field) { return static_cast<uint16_t>(load(2, false, field)); }
    int16_t i16(std::string_view field) { return static_cast<int16_t>(u16(field)); }
    uint32_t u32(std::string_view field) { return static_cast<uint32_t>(load(4, false, field)); }
    int32_t i32(std::string_view field) { return static_cast<int32_t>(u32(field)); }
    uint64_t u64(std::string_view field) { return load(8, false, field); }
    int64_t i64(std::string_view field) { return static_cast<int64_t>(u64(field)); }
    float f32(std::string_view field) { return std::bit_cast<float>(u32(field)); }
    double f64(std::string_view field) { return std::bit_cast<double>(u64(field)); }

    // Big-endian fields, for the formats that store them so.
    uint16_t u16be(std::string_view field) { return static_cast<uint16_t>(load(2, true, field)); }
    int16_t i16be(std::string_view field) { return static_cast<int16_t>(u16be(field)); }
    uint32_t u32be(std::string_view field) { return static_cast<uint32_t>(load(4, true, field)); }
    int32_t i32be(std::string_view field) { return static_cast<int32_t>(u32be(field)); }

    // Copies out.size() bytes; on failure out is zero-filled.
    bool bytes(std::span<uint8_t> out, std::string_view field);

    // A fixed-size text field of `size` bytes: the bytes up to the first zero (all of them when
    // there is none). Consumes the whole field.
    std::string text(size_t size, std::string_view field);

    // A 32-bit byte count followed by that many bytes. The count must fit in the bytes that remain
    // (else Truncated) and must not exceed maxLength (else TooLong); on failure nothing is consumed.
    std::string lengthText(size_t maxLength, std::string_view field);

    bool skip(size_t count, std::string_view field);
    bool seek(size_t offset, std::string_view field); // offset == size() is allowed

    // Records a fault found by the caller (a bad signature, a value out of range) at the current
    // position, unless the reader has already failed.
    void fail(ByteError code, std::string_view field);

    size_t position() const noexcept { return m_pos; }
    size_t remaining() const noexcept { return m_bytes.size() - m_pos; }
    size_t size() const noexcept { return m_bytes.size(); }
    bool ok() const noexcept { return m_fault.code == ByteError::None; }
    const ByteFault& fault() const noexcept { return m_fault; }

private:
    // The next `count` bytes, or null (and the fault recorded) when they are not all there.
    const uint8_t* take(size_t count, std::string_view field);
    // An unsigned integer of `count` (at most 8) bytes in the given byte order; 0 when it is not
    // all there.
    uint64_t load(size_t count, bool bigEndian, std::string_view field);

    std::span<const uint8_t> m_bytes;
    size_t m_pos = 0;
    ByteFault m_fault;
};

// Appends little-endian fields to a caller's buffer (whatever it already holds stays in front).
// Offsets (size, patchU32) count from the start of that buffer.
class ByteWriter
{
public:
    explicit ByteWriter(std::vector<uint8_t>& out) noexcept
        : m_out(out)
    {
    }

    void u8(uint8_t v) { store(v, 1); }
    void i8(int8_t v) { store(static_cast<uint8_t>(v), 1); }
    void u16(uint16_t v) { store(v, 2); }
    void i16(int16_t v) { store(static_cast<uint16_t>(v), 2); }
    void u32(uint32_t v) { store(v, 4); }
    void i32(int32_t v) { store(static_cast<uint32_t>(v), 4); }
    void u64(uint64_t v) { store(v, 8); }
    void i64(int64_t v) { store(static_cast<uint64_t>(v), 8); }
    void f32(float v) { store(std::bit_cast<uint32_t>(v), 4); }
    void f64(double v) { store(std::bit_cast<uint64_t>(v), 8); }

    void bytes(std::span<const uint8_t> data);

    // A fixed-size text field: the text's bytes cut to `size`, then zero bytes up to `size`. A text
    // as long as the field has no terminator. The caller passes the file's code page.
    void text(std::string_view text, size_t size);

    // A 32-bit byte count followed by the bytes (a text over 4 GiB - 1 is cut to that).
    void lengthText(std::string_view text);

    void zeros(size_t count);

    // Overwrites four bytes written earlier; false (nothing written) when they are not all there.
    bool patchU32(size_t offset, uint32_t v);

    size_t size() const noexcept { return m_out.size(); }

private:
    // Appends the low `count` bytes of v, least significant first.
    void store(uint64_t v, size_t count);

    std::vector<uint8_t>& m_out;
};

// One record of `size` bytes at the front of `bytes`, read with `read`; false, and `out` left as
// it was, when the bytes are short or the record does not read.
template <typename T> bool ReadRecord(std::span<const uint8_t> bytes, size_t size, T (*read)(ByteReader&), T& out)
{
    if (bytes.size() < size)
        return false;
    ByteReader r(bytes.first(size));
    const T value = read(r);
    if (!r.ok())
        return false;
    out = value;
    return true;
}

// A stored record of exactly `size` bytes, read field by field by `read`: false for bytes of
// another size or a read that failed; what `read` filled before a failure is left for the caller
// to discard.
template <typename Read> bool DecodeFixedRecord(std::span<const uint8_t> bytes, size_t size, Read read)
{
    if (bytes.size() != size)
        return false;
    ByteReader r(bytes);
    read(r);
    return r.ok();
}

// The record written with `write` over the front of `out`; false, and nothing written, when `out`
// is shorter than `size`.
template <typename T>
bool WriteRecord(std::span<uint8_t> out, size_t size, void (*write)(ByteWriter&, const T&), const T& value)
{
    if (out.size() < size)
        return false;
    std::vector<uint8_t> buffer;
    buffer.reserve(size);
    ByteWriter w(buffer);
    write(w, value);
    if (buffer.size() != size)
        return false; // a writer that strays from its record's size must not run past `out`
    std::copy(buffer.begin(), buffer.end(), out.begin());
    return true;
}

} // namespace core
