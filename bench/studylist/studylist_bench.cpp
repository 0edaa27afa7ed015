// The study list over a data folder of 2,000 studies (".rsh" headers with a ".ecg" beside each):
// the scan of the headers alone, the scan with the sort by patient name (the Russian collation),
// and the window's rescan at a showing (scan, sort, the rows into the views, the preselected row).
// The folder is made once in the private temp folder and removed at the end. Offscreen.
//
//   taskset -c 3 studylist_bench

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/gridrepaint.h"
#include "dialogs/studybase/openrshmodel.h"
#include "dialogs/studybase/openrshwnd.h"
#include "foundation/appsettings.h"
#include "foundation/settings.h"
#include "core/bytes.h"
#include "core/datetime.h"
#include "core/registry.h"
#include "core/tempfolder.h"
#include "study/research/research.h"
#include "study/research/rsheader.h"

namespace {

constexpr int kStudies = 2000;

const char* const kSurnames[] = { "Иванов", "Петров", "Сидоров", "Ёлкин", "Егоров", "ежов", "Кузнецов", "Смирнов",
    "Попов", "Васильев", "Соколов", "Михайлов", "Новиков", "Фёдоров", "Морозов", "Волков" };

struct DataFolder
{
    core::TempFolder Folder { core::DefaultTempBase() };
    std::string Path;

    DataFolder()
    {
        Path = Folder.Path() + "/base/";
        std::filesystem::create_directories(Path);
        for (int i = 0; i < kStudies; ++i) {
            TRsHeader header;
            header.SetName(std::string(kSurnames[i % 16]) + " " + std::to_string(i % 97) + ".");
            header.SetTime(core::EncodeDateTime(2024, 1 + i % 12, 1 + i % 28, i % 24, i % 60, 0, 0));
            header.Kind = i % 5 == 0 ? StudyKindChest | StudyKindOscillometric : StudyKindChest;
            header.Length = 250 * (3600 + i * 37);
            header.HasBeats = static_cast<std::uint32_t>(i % 3 != 0);
            std::vector<std::uint8_t> bytes;
            core::ByteWriter out(bytes);
            header.Write(out);
            // A study file is more than its header; the list must never read the rest.
            bytes.resize(64 * 1024);
            const std::string name = Path + "study" + std::to_string(i);
            std::ofstream(name + ".rsh", std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
            std::ofstream(name + ".ecg", std::ios::binary) << "signal";
        }
    }
};

DataFolder& Folder()
{
    static DataFolder folder;
    return folder;
}

void BM_ScanHeaders(benchmark::State& state)
{
    const std::string& path = Folder().Path;
    for (auto _ : state) {
        std::vector<TStudyRow> rows = ScanStudies(path);
        benchmark::DoNotOptimize(rows.data());
    }
    state.SetItemsProcessed(state.iterations() * kStudies);
}
BENCHMARK(BM_ScanHeaders)->Unit(benchmark::kMillisecond);

void BM_ScanAndSortByName(benchmark::State& state)
{
    const std::string& path = Folder().Path;
    for (auto _ : state) {
        std::vector<TStudyRow> rows = ScanStudies(path);
        SortStudyRows(rows, SortByName);
        benchmark::DoNotOptimize(rows.data());
    }
    state.SetItemsProcessed(state.iterations() * kStudies);
}
BENCHMARK(BM_ScanAndSortByName)->Unit(benchmark::kMillisecond);

void BM_WindowRescan(benchmark::State& state)
{
    core::TempFolder settingsFolder { core::DefaultTempBase() };
    core::RegistryHive hive(settingsFolder.Path() + "/settings.reg");
    TSettingsStore store(hive);
    TAppSettings settings;
    settings.DataPath = Folder().Path;
    TOpenRshWnd wnd(settings, store);
    wnd.FileName = Folder().Path + "study1999.rsh";
    wnd.show();
    for (auto _ : state)
        wnd.ScanStudies();
    state.SetItemsProcessed(state.iterations() * kStudies);
}
BENCHMARK(BM_WindowRescan)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return benchgrid::RunOffscreen(argc, argv);
}
