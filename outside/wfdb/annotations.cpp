#include "outside/wfdb/wfdb.h"

#include <array>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include "core/bytes.h"
#include "core/mappedfile.h"

namespace wfdb {
namespace {

// Pseudo-annotation codes of the MIT format (the 6-bit code field of a 16-bit word).
constexpr int CodeSkip = 59;
constexpr int CodeNum = 60;
constexpr int CodeSub = 61;
constexpr int CodeChn = 62;
constexpr int CodeAux = 63;

int signedByte(int v)
{
    return static_cast<std::int8_t>(static_cast<std::uint8_t>(v & 0xFF));
}

void putWord(std::vector<std::uint8_t>& out, unsigned word)
{
    out.push_back(static_cast<std::uint8_t>(word & 0xFF));
    out.push_back(static_cast<std::uint8_t>((word >> 8) & 0xFF));
}

// Writers of the WFDB package open an annotation file with a NOTE at time 0 whose text records the
// time resolution of the annotations; it annotates nothing, and WFDB's own reader hides it.
bool isTimeResolutionNote(const Annotation& a)
{
    constexpr std::string_view marker = "## time resolution: ";
    return a.Type == Note && a.Time == 0 && a.Aux.starts_with(marker);
}

// The stream as it is written, every annotation kept.
Status parseStream(std::span<const std::uint8_t> bytes, std::vector<Annotation>& out)
{
    out.clear();
    core::ByteReader in(bytes);
    std::int64_t time = 0;
    int channel = 0;
    int number = 0;
    bool haveCurrent = false;

    while (in.remaining() >= 2) {
        const auto pos = static_cast<std::int64_t>(in.position());
        const unsigned w = in.u16("annotation word");
        const int code = static_cast<int>(w >> 10);
        const int low = static_cast<int>(w & 0x3FF);
        if (w == 0)
            return Status {}; // end marker
        if (code == CodeSkip) {
            if (in.remaining() < 4)
                return Status::Fail(StatusCode::Truncated, pos, "SKIP cut short");
            // The 32-bit interval is stored as two 16-bit words, high word first.
            const std::uint32_t hi = in.u16("SKIP interval");
            const std::uint32_t lo = in.u16("SKIP interval");
            time += static_cast<std::int32_t>((hi << 16) | lo);
            continue;
        }
        if (code == CodeNum || code == CodeSub || code == CodeChn || code == CodeAux) {
            if (!haveCurrent)
                return Status::Fail(StatusCode::BadAnnotation, pos, "modifier before any annotation");
            Annotation& a = out.back();
            if (code == CodeNum) {
                a.Number = number = signedByte(low);
            } else if (code == CodeSub) {
                a.Subtype = signedByte(low);
            } else if (code == CodeChn) {
                a.Channel = channel = low & 0xFF;
            } else {
                const auto len = static_cast<std::size_t>(low);
                const std::size_t padded = len + (len & 1);
                if (in.remaining() < padded)
                    return Status::Fail(
                        StatusCode::Truncated, static_cast<std::int64_t>(in.position()), "AUX cut short");
                a.Aux.assign(len, '\0');
                in.bytes(std::span(reinterpret_cast<std::uint8_t*>(a.Aux.data()), len), "AUX text");
                in.skip(padded - len, "AUX padding");
            }
            continue;
        }
        if (code == 0) {
            // Code 0 with a time step moves the time without an annotation (writers use it after
            // the negative SKIP that follows their leading time-resolution note).
            time += low;
            continue;
        }
        if (code > MaxAnnotationCode) // codes 50-58 are not assigned
            return Status::Fail(StatusCode::BadAnnotation, pos, "unknown annotation code");
        time += low;
        Annotation a;
        a.Time = time;
        a.Type = code;
        a.Channel = channel;
        a.Number = number;
        out.push_back(std::move(a));
        haveCurrent = true;
    }
    if (in.remaining() != 0)
        return Status::Fail(StatusCode::Truncated, static_cast<std::int64_t>(in.position()), "odd byte at the end");
    return Status {}; // no end marker: the stream simply ends
}

} // namespace

Status ParseAnnotations(std::span<const std::uint8_t> bytes, std::vector<Annotation>& out)
{
    Status status = parseStream(bytes, out);
    std::erase_if(out, isTimeResolutionNote);
    return status;
}

Status ReadAnnotationFile(const std::string& path, std::vector<Annotation>& out)
{
    out.clear();
    core::MappedFile file;
    if (file.Open(path) != 0)
        return Status::Fail(StatusCode::CannotOpen, 0, "cannot open " + path);
    return ParseAnnotations(file.Data(), out);
}

std::vector<std::uint8_t> EncodeAnnotations(std::span<const Annotation> annotations)
{
    std::vector<std::uint8_t> out;
    out.reserve(annotations.size() * 2 + 2);
    std::int64_t time = 0;
    int channel = 0;
    int number = 0;
    for (const Annotation& a : annotations) {
        if (a.Type < 1 || a.Type > MaxAnnotationCode)
            continue;
        std::int64_t delta = a.Time - time;
        if (delta < 0 || delta > 1023) {
            const auto d = static_cast<std::uint32_t>(static_cast<std::int32_t>(delta));
            putWord(out, CodeSkip << 10);
            putWord(out, (d >> 16) & 0xFFFF);
            putWord(out, d & 0xFFFF);
            delta = 0;
        }
        putWord(out, (static_cast<unsigned>(a.Type) << 10) | static_cast<unsigned>(delta));
        time = a.Time;
        if (a.Subtype != 0)
            putWord(out, (CodeSub << 10) | (static_cast<unsigned>(a.Subtype) & 0xFF));
        if ((a.Channel & 0xFF) != channel) {
            channel = a.Channel & 0xFF;
            putWord(out, (CodeChn << 10) | static_cast<unsigned>(channel));
        }
        if (signedByte(a.Number) != number) {
            number = signedByte(a.Number);
            putWord(out, (CodeNum << 10) | (static_cast<unsigned>(number) & 0xFF));
        }
        if (!a.Aux.empty()) {
            const std::size_t len = std::min(a.Aux.size(), MaxAuxBytes);
            putWord(out, (CodeAux << 10) | static_cast<unsigned>(len));
            out.insert(out.end(), a.Aux.begin(), a.Aux.begin() + static_cast<std::ptrdiff_t>(len));
            if (len & 1)
                out.push_back(0);
        }
    }
    putWord(out, 0);
    return out;
}

Status WriteAnnotationFile(const std::string& path, std::span<const Annotation> annotations)
{
    const std::vector<std::uint8_t> bytes = EncodeAnnotations(annotations);
    const std::string temp = path + ".tmp" + std::to_string(::getpid());
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return Status::Fail(StatusCode::WriteFailed, 0, "cannot create " + temp);
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t r = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (r <= 0)
            break;
        written += static_cast<std::size_t>(r);
    }
    const bool ok = written == bytes.size() && ::fsync(fd) == 0;
    if (::close(fd) != 0 || !ok || std::rename(temp.c_str(), path.c_str()) != 0) {
        ::unlink(temp.c_str());
        return Status::Fail(StatusCode::WriteFailed, static_cast<std::int64_t>(written), "cannot write " + path);
    }
    return Status {};
}

namespace {

// Per-code tables of the WFDB library for codes 0..49.
constexpr std::array<std::uint8_t, 50> QrsTable = {
    0,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    1,
    0,
    0,
    0,
    0,
    1,
    1,
    0,
    0,
    1,
    1,
    0,
    0,
    1,
    0,
    0,
    1,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
};

constexpr int N = Normal, V = Pvc, F = Fusion, L = Learn, S = Svpb, O = NotQrs;
constexpr std::array<std::uint8_t, 50> Map1Table = {
    O,
    N,
    N,
    N,
    N,
    V,
    F,
    N,
    N,
    N,
    V,
    N,
    N,
    N,
    O,
    O,
    O,
    O,
    O,
    O,
    O,
    O,
    O,
    O,
    O,
    N,
    O,
    O,
    O,
    O,
    L,
    V,
    O,
    O,
    N,
    N,
    O,
    O,
    N,
    O,
    O,
    V,
    O,
    O,
    O,
    O,
    O,
    O,
    O,
    O,
};
constexpr std::array<std::uint8_t, 50> Map2Table = {
    O,
    N,
    N,
    N,
    S,
    V,
    F,
    S,
    S,
    S,
    V,
    N,
    N,
    N,
    O,
    O,
    O,
    O,
    O,
    O,
    O,
    O,
    O,
    O,
    O,
    N,
    O,
    O,
    O,
    O,
    L,
    V,
    O,
    O,
    N,
    N,
    O,
    O,
    N,
    O,
    O,
    V,
    O,
    O,
    O,
    O,
    O,
    O,
    O,
    O,
};
constexpr std::array<std::string_view, 42> Mnemonics = {
    "",
    "N",
    "L",
    "R",
    "a",
    "V",
    "F",
    "J",
    "A",
    "S",
    "E",
    "j",
    "/",
    "Q",
    "~",
    "",
    "|",
    "",
    "s",
    "T",
    "*",
    "D",
    "\"",
    "=",
    "p",
    "B",
    "^",
    "t",
    "+",
    "u",
    "?",
    "!",
    "[",
    "]",
    "e",
    "n",
    "@",
    "x",
    "f",
    "(",
    ")",
    "r",
};

} // namespace

bool IsQrs(int code)
{
    return code >= 0 && code <= MaxAnnotationCode && QrsTable[static_cast<std::size_t>(code)] != 0;
}
int Map1(int code)
{
    return code >= 0 && code <= MaxAnnotationCode ? static_cast<int>(Map1Table[static_cast<std::size_t>(code)])
                                                  : static_cast<int>(NotQrs);
}
int Map2(int code)
{
    return code >= 0 && code <= MaxAnnotationCode ? static_cast<int>(Map2Table[static_cast<std::size_t>(code)])
                                                  : static_cast<int>(NotQrs);
}
std::string_view Mnemonic(int code)
{
    return code >= 0 && code < static_cast<int>(Mnemonics.size()) ? Mnemonics[static_cast<std::size_t>(code)]
                                                                  : std::string_view();
}

int AhaToMit(int ahaCode)
{
    switch (ahaCode) {
    case 'N':
        return Normal;
    case 'V':
        return Pvc;
    case 'E':
        return Vesc;
    case 'R':
        return Ront;
    case 'F':
        return Fusion;
    case 'P':
        return Pace;
    case 'Q':
        return Unknown;
    case 'U':
        return Noise;
    default:
        return NotQrs;
    }
}

} // namespace wfdb
