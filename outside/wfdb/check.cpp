#include "outside/wfdb/wfdb.h"

#include <algorithm>

namespace wfdb {
namespace {

ImportCheck refuse(ImportRefusal why, int signal, std::string message)
{
    return ImportCheck { why, signal, std::move(message) };
}

std::string signalName(const SignalInfo& s, int index)
{
    return s.Description.empty() ? std::to_string(index + 1) : "«" + s.Description + "»";
}

std::string formatList(std::span<const int> formats)
{
    std::string list;
    for (int f : formats)
        list += (list.empty() ? "" : ", ") + std::to_string(f);
    return list;
}

const std::string NotImported = ": такие записи не импортируются.";

} // namespace

ImportCheck CheckImportable(const Header& header, std::string_view recordName, std::span<const int> formats)
{
    if (header.SegmentCount > 0)
        return refuse(ImportRefusal::Segments, -1, "Запись WFDB состоит из нескольких сегментов" + NotImported);
    if (header.SignalCount < 1 || header.Signals.empty())
        return refuse(ImportRefusal::NoSignals, -1, "В записи WFDB нет сигналов.");

    const std::string& file = header.Signals[0].FileName;
    for (std::size_t i = 0; i < header.Signals.size(); ++i) {
        const SignalInfo& s = header.Signals[i];
        const int index = static_cast<int>(i);
        if (s.FileName == "~")
            return refuse(ImportRefusal::NoSignalFile, index,
                "У сигнала " + signalName(s, index) + " записи WFDB нет файла отсчётов" + NotImported);
        if (s.FileName != file)
            return refuse(
                ImportRefusal::SeveralFiles, index, "Сигналы записи WFDB хранятся в нескольких файлах" + NotImported);
    }
    for (std::size_t i = 0; i < header.Signals.size(); ++i) {
        const SignalInfo& s = header.Signals[i];
        const int index = static_cast<int>(i);
        if (s.SamplesPerFrame != 1)
            return refuse(ImportRefusal::SamplesPerFrame, index,
                "Сигнал " + signalName(s, index) + " записи WFDB записан с частотой, отличной от частоты записи ("
                    + std::to_string(s.SamplesPerFrame) + " отсчёта на кадр)" + NotImported);
        if (s.Skew != 0)
            return refuse(ImportRefusal::Skew, index,
                "Сигнал " + signalName(s, index) + " записи WFDB сдвинут относительно других (" + std::to_string(s.Skew)
                    + " кадра)" + NotImported);
        if (s.ByteOffset != 0)
            return refuse(ImportRefusal::ByteOffset, index,
                "Отсчёты записи WFDB начинаются не с начала файла (смещение " + std::to_string(s.ByteOffset) + " байт)"
                    + NotImported);
    }
    const int format = header.Signals[0].Format;
    if (std::find(formats.begin(), formats.end(), format) == formats.end())
        return refuse(ImportRefusal::Format, 0,
            "Формат отсчётов " + std::to_string(format) + " записи WFDB не поддерживается (поддерживаются форматы "
                + formatList(formats) + ").");
    for (std::size_t i = 1; i < header.Signals.size(); ++i)
        if (header.Signals[i].Format != format)
            return refuse(ImportRefusal::MixedFormats, static_cast<int>(i),
                "Сигналы записи WFDB записаны в разных форматах" + NotImported);
    const std::string expected = std::string(recordName) + ".dat";
    if (file != expected)
        return refuse(ImportRefusal::OtherFile, 0,
            "Отсчёты записи WFDB хранятся в файле «" + file + "», а не в «" + expected + "»" + NotImported);
    return {};
}

ImportCheck CheckImportableRecord(const std::string& record, std::span<const int> formats)
{
    Header header;
    const Status st = ReadHeaderFile(record + ".hea", header);
    if (st.Code == StatusCode::CannotOpen)
        return refuse(
            ImportRefusal::Unreadable, -1, "Не удалось прочитать заголовок записи WFDB «" + record + ".hea».");
    if (!st.Ok())
        return refuse(ImportRefusal::Malformed, -1,
            "Заголовок записи WFDB «" + record + ".hea» повреждён (строка " + std::to_string(st.Where) + ").");
    const std::size_t slash = record.find_last_of('/');
    return CheckImportable(header, slash == std::string::npos ? record : record.substr(slash + 1), formats);
}

} // namespace wfdb
