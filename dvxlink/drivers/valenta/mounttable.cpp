#include "dvxlink/drivers/valenta/mounttable.h"

#include <fstream>
#include <sstream>
#include <vector>

namespace DVX {

namespace {

// The kernel writes these four characters as a backslash and three octal digits.
std::string unescape(const std::string& field)
{
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        const auto octal = [&](std::size_t k) { return k < field.size() && field[k] >= '0' && field[k] <= '7'; };
        if (field[i] == '\\' && octal(i + 1) && octal(i + 2) && octal(i + 3)) {
            out += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0'));
            i += 3;
        } else {
            out += field[i];
        }
    }
    return out;
}

} // namespace

std::string MountPointOf(const std::string& mountTable, const std::string& devNumbers)
{
    // A virtual file of size 0 to stat: read as a stream, never by its size.
    std::ifstream lines(mountTable);
    if (devNumbers.empty() || !lines)
        return {};
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::vector<std::string> f(5);
        for (auto& field : f)
            fields >> field;
        if (f[2] == devNumbers && f[3] == "/" && !f[4].empty())
            return unescape(f[4]);
    }
    return {};
}

} // namespace DVX
