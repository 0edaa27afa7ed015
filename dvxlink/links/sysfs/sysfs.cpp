/*
 * Reads single attributes and links of the device tree and orders device names. Numbers are parsed
 * from the text that SysfsAttribute returns, so an unreadable file ends up as empty text and then
 * as -1.
 */
#include "dvxlink/links/sysfs/sysfs.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>

namespace DVX {

std::string SysfsAttribute(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return {};
    std::string text(4096, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    // The explicit length 3 makes the zero byte one of the characters searched for; as a plain C
    // string the set would end before it.
    if (const auto end = text.find_first_of("\r\n\0", 0, 3); end != std::string::npos)
        text.resize(end);
    return text;
}

long long SysfsNumber(const std::filesystem::path& file, int base)
{
    const std::string text = SysfsAttribute(file);
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return -1;
    const char* begin = text.c_str() + first;
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(begin, &end, base);
    // Blanks around the number are accepted, but other trailing text, a negative value or an
    // overflow is refused: "12 " gives 12 and "12x" gives -1.
    if (end == begin || errno != 0 || v < 0
        || text.find_first_not_of(" \t", static_cast<std::size_t>(end - text.c_str())) != std::string::npos)
        return -1;
    return v;
}

std::string SysfsSubsystem(const std::filesystem::path& device)
{
    std::error_code ec;
    const auto link = std::filesystem::read_symlink(device / "subsystem", ec);
    return ec ? std::string() : link.filename().string();
}

bool NaturalNameLess(std::string_view a, std::string_view b)
{
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        if (digit(a[i]) && digit(b[j])) {
            std::size_t ei = i;
            std::size_t ej = j;
            while (ei < a.size() && digit(a[ei]))
                ++ei;
            while (ej < b.size() && digit(b[ej]))
                ++ej;
            // Leading zeros do not count; then the longer run is the larger number.
            std::string_view x = a.substr(i, ei - i);
            std::string_view y = b.substr(j, ej - j);
            // A run of zeros alone has no other digit, so the search returns npos; the min turns
            // that into the whole run and leaves it empty, making "0" equal to "00".
            x.remove_prefix(std::min(x.find_first_not_of('0'), x.size()));
            y.remove_prefix(std::min(y.find_first_not_of('0'), y.size()));
            // For "ttyS2" and "ttyS10" the runs are "2" and "10": length 1 against 2 settles it
            // without converting, so long runs cannot overflow.
            if (x.size() != y.size())
                return x.size() < y.size();
            if (x != y)
                return x < y;
            i = ei;
            j = ej;
            continue;
        }
        if (a[i] != b[j])
            return a[i] < b[j];
        ++i;
        ++j;
    }
    // One name is used up, so the one with less left sorts first: "sdb" leaves 0 and "sdb1" leaves
    // 1.
    return a.size() - i < b.size() - j;
}

} // namespace DVX
