/*
 * Writes the computed trends as a text table and runs the command that asks for the file name.
 * WriteTrendExport gathers the study's heading, two header lines and the value rows in memory and
 * hands the joined text over in one write. The header loop fills kinds and widths side by side, so
 * that the rows below use the same columns in the same order.
 */
#include "pages/trends/trendexport.h"

#include <cstdint>
#include <span>
#include <vector>

#include <QString>

#include "foundation/settings.h"
#include "gui/hinttext.h"
#include "widgets/pagepieces/pagecontext.h"
#include "pages/trends/trendmodel.h"
#include "core/codepage.h"
#include "core/fileio.h"
#include "core/format.h"
#include "render/trend/trendpicture.h"
#include "study/research/research.h"
#include "study/research/studytexts.h"

namespace {

constexpr const char* kFilter = "Файлы выгрузки (*.txt)|*.txt|Все файлы (*.*)|*.*";
constexpr const char* kTitle = "Создание файла выгрузки по набору трендов";

// Texts go to the file in CP1251, one byte a character, so that the widths of Format count
// characters.
std::string QCp1251(const QString& text)
{
    return core::Utf8ToCp1251(text.toStdString());
}

std::string Cp1251(std::string_view utf8)
{
    return core::Utf8ToCp1251(utf8);
}

std::string Trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    // The length is last minus first plus one: in "  12 h" the text runs from 2 to 5, which makes
    // 4 characters.
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string TimeText(const TTimeBase& time, std::int64_t sample)
{
    return core::TimeToStr(SampleToDateTime(time, static_cast<std::int32_t>(sample)));
}

} // namespace

bool WriteTrendExport(const std::string& fileName, const TTrendModel& model)
{
    const TResearch& study = model.Study();
    const TTimeBase time = study.TimeBase();
    std::vector<std::string> lines;
    lines.push_back(Cp1251("Пациент:\t\t") + Cp1251(study.Patient->Name));
    lines.push_back(Cp1251("Вид исследования:\t") + Cp1251(ChannelSetText(study.Kind, false, 0)));
    lines.push_back(Cp1251("Дата исследования:\t") + core::FormatDateTime("ddddd tt", study.StartTime));
    lines.push_back(Cp1251("Продолжительность:\t") + Cp1251(Trimmed(study.GetDurationText())));
    lines.emplace_back();
    // The period is counted in samples, 250 to a second, so 30000 prints as 120.
    lines.push_back(Cp1251("Усреднение:\t\t") + core::Format("%d", model.GetTrendPeriod() / 250) + Cp1251(" сек"));
    if (model.FilterEnabled())
        lines.push_back(Cp1251("Фильтрация квантов:\t")
            + QCp1251(TrendFilterTexts()[static_cast<std::size_t>(model.FilterIndex())]));
    lines.emplace_back();

    std::vector<int> kinds;
    std::vector<int> widths;
    // The 17 columns match the time range of the rows: 8 for the start, 1 for the dash, 8 for the
    // end. Padding follows the conversion because these five letters take ten bytes in UTF-8 and
    // would get 7 spaces, not 12.
    std::string head1 = core::Format("%-17s", Cp1251("Время").c_str());
    std::string head2 = core::Format("%-17s", "");
    for (int kind = 0; kind < TrendKindCount; ++kind) {
        if (!model.KindShown(kind))
            continue;
        const QString& title = TrendColumnTitles()[static_cast<std::size_t>(kind)];
        const int width = TTrendModel::ColumnWidth(title);
        kinds.push_back(kind);
        widths.push_back(width);
        head1 += core::Format("\t%-*s", width, QCp1251(ShortHint(title)).c_str());
        head2 += core::Format("\t%-*s", width, QCp1251(LongHint(title)).c_str());
    }
    lines.push_back(head1);
    lines.push_back(head2);

    // The period is 64 bits wide, so that i * period below is computed in 64 bits too.
    const std::int64_t period = model.GetTrendPeriod();
    const std::int64_t length = model.StudyLength();
    const double scale = model.ValueScale();
    for (int i = 0; i < model.GetTrendCount(); ++i) {
        // With a period of 30000, row 1 begins at sample 30000 and ends at 59750, that is 2:00 to
        // 3:59 after the start. When next reaches the study's length, the row ends at the last
        // sample instead.
        const std::int64_t next = (i + 1) * period;
        std::string line = core::Format("%8s", TimeText(time, i * period).c_str())
            + core::Format("-%8s", TimeText(time, next < length ? next - 250 : length - 1).c_str());
        for (std::size_t c = 0; c < kinds.size(); ++c) {
            const TTrendDesc& series = model.Series(kinds[c]);
            // A series with fewer columns than the trend count prints 0 in the rows it lacks,
            // which keeps the table rectangular.
            const int value = i < series.Count() ? series.Values[static_cast<std::size_t>(i)] : 0;
            // Dividing by the double scale keeps the fraction: a value of 250 at a scale of 1000
            // gives 0.25.
            line += KindInSignalUnits(kinds[c]) ? core::Format("\t%-*.2f", widths[c], value / scale)
                                                : core::Format("\t%-*d", widths[c], value);
        }
        lines.push_back(line);
    }

    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    return core::WriteFileAtomically(
        fileName, std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

void PopupUnloadClick(
    QWidget* parent, const TTrendModel& model, TSettingsStore& store, IDialogHost& dialogs, const FileDialogShow& show)
{
    std::string fileName;
    // Giving up the dialog ends the command without a message; only a failed write reports one.
    if (!ExecuteFileDialog(
            parent, fileName, kFilter, "txt", kTitle, "", true, store, show ? show : FileDialogShow(ShowQtFileDialog)))
        return;
    if (!WriteTrendExport(fileName, model))
        dialogs.ShowMessage(
            QStringLiteral("Ошибка записи файла ") + QString::fromStdString(fileName), QStringLiteral("Ошибка"), 1);
}
