// A BP monitor's text report (".rpt"): read into a protocol image, which is then made into
// the program's study as the file opening's import route does.
#include <string>
#include <vector>

#include "abpm/pcpprotocol.h"
#include "fuzz/bpstudy.h"
#include "fuzz/fuzztarget.h"
#include "tests/abpm/pcpbuilders.h"

HOLTER_FUZZ_TARGET(rpt)
{
    fuzzbp::FuzzTextProtocol(input, "rpt", "report.rpt", &TPcpProtocol::ImportReportText);
}

HOLTER_FUZZ_SEEDS(rpt)
{
    using pcptest::Bytes866;
    const std::vector<std::string> header { Bytes866("Иванов Иван Петрович"), "12345", "-",
        std::to_string(2024 * 65536 + 3 * 256 + 5), std::to_string(8 * 256 + 30) };
    const std::vector<std::string> textData { "<<<Text Data>>>", Bytes866("МК-77"), Bytes866("Кардиология"), "12",
        Bytes866("Норма"), Bytes866("Москва, ул. Ленина, 1"), "+7 495 000", "40", Bytes866("Мужской"), "178", "82",
        "-", "-", Bytes866("Сидоров"), Bytes866("Кузнецова"), "-", "-", Bytes866("2 Левая рука"),
        Bytes866("Хорошо") };
    const std::vector<std::string> bpm { "<<<BPM Data>>>", "120,93,80,72,8,30,0,", "135,100,85,80,23,50,0,",
        "0,0,0,0,0,10,85" };
    const std::vector<std::string> tests { "<<<Test Measurements>>>", "-", "-", "-", "-", "-", "420", "1380",
        std::to_string(523 | 7 << 10) };
    auto join = [](std::initializer_list<const std::vector<std::string>*> parts) {
        std::vector<std::string> lines;
        for (const auto* part : parts)
            lines.insert(lines.end(), part->begin(), part->end());
        const std::string text = pcptest::JoinLines(lines);
        return fuzz::Bytes(text.begin(), text.end());
    };
    // The older monitor: its marker with two blanks and the period starts in hours.
    const std::vector<std::string> older { "<<<BPM  Data>>>", "118,90,76,66,22,0,0,", "121,92,78,64,1,15,0," };
    const std::vector<std::string> olderTests { "<<<Test Measurements>>>", "-", "-", "-", "-", "-", "7", "23" };
    return {
        join({ &header, &textData, &bpm, &tests }),
        join({ &header, &bpm }),
        join({ &header, &older, &olderTests }),
    };
}
