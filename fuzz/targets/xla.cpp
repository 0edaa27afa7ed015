// A BP monitor protocol's text table (".xla"): read into a protocol image, which is then made into
// the program's study as the file opening's import route does.
#include <string>
#include <vector>

#include "abpm/pcpprotocol.h"
#include "fuzz/bpstudy.h"
#include "fuzz/fuzztarget.h"
#include "tests/abpm/pcpbuilders.h"

HOLTER_FUZZ_TARGET(xla)
{
    fuzzbp::FuzzTextProtocol(input, "xla", "table.xla", &TPcpProtocol::ImportTableText);
}

HOLTER_FUZZ_SEEDS(xla)
{
    auto table = [](const std::vector<std::string>& measurements, std::string_view eol) {
        std::vector<std::string> lines { "Монитор ПРВ-11", "Врач Сидоров А.А.", "Фамилия Петров", "Имя Пётр",
            "Код пациента 000123", "Возраст 40", "Пол M", "Рост 178", "Вес 82", "Время 08:30", "Дата 05.03.24", "-",
            "-", "-", "-", "-", "Сон 22:30-06:45", "-", "-", "-", "-", "-", "-" };
        for (std::string& line : lines)
            line = pcptest::Bytes1251(line);
        lines.insert(lines.end(), measurements.begin(), measurements.end());
        const std::string text = pcptest::JoinLines(lines, eol);
        return fuzz::Bytes(text.begin(), text.end());
    };
    return {
        table({ "1 08:30 120 80 93 0 72 0", "2 23:50 130 85 100 0 75 0", "3 00:10 140 90 107 0 80 85" }, "\r\n"),
        table({ "1\t09:00\t118\t76\t90\t0\t66\t0", "2\t09:30\t121\t78\t92\t0\t64\t0" }, "\n"),
        table({}, "\r\n"),
    };
}
