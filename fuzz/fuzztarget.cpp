#include "fuzz/fuzztarget.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include <QApplication>

#include "core/fileio.h"

namespace fuzz {
namespace {

std::vector<Target>& registry()
{
    static std::vector<Target> targets;
    return targets;
}

Target& entry(const char* name)
{
    for (Target& t : registry())
        if (t.Name == name)
            return t;
    registry().push_back(Target { name, nullptr, nullptr });
    return registry().back();
}

} // namespace

bool RegisterTarget(const char* name, TargetFunction function)
{
    entry(name).Run = function;
    return true;
}

bool RegisterSeeds(const char* name, SeedFunction function)
{
    entry(name).Seeds = function;
    return true;
}

const std::vector<Target>& Targets()
{
    return registry();
}

void Inconsistent(const char* what, const char* file, int line)
{
    std::fprintf(stderr, "fuzz: inconsistent result: %s (%s:%d)\n", what, file, line);
    std::fflush(stderr);
    std::abort();
}

const std::string& ScratchFolder()
{
    static const std::string folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "holter-fuzz-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            std::perror("fuzz: scratch folder");
            std::abort();
        }
        static const std::string made = pattern;
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(made, ignored);
        });
        return pattern;
    }();
    return folder;
}

std::string ScratchSubfolder(const std::string& name)
{
    const std::string folder = ScratchFolder() + "/" + name;
    std::filesystem::create_directories(folder);
    return folder;
}

std::string ScratchFile(const std::string& name, Input bytes)
{
    const std::string path = ScratchFolder() + "/" + name;
    // A scratch input needs no flush to disk: on a busy machine the flush alone of a card image
    // can take longer than an input may.
    core::PartFile file(path);
    const int fd = file.Create();
    if (fd < 0 || !core::WriteAll(fd, bytes) || !file.Commit(false)) {
        std::fprintf(stderr, "fuzz: cannot write %s\n", path.c_str());
        std::abort();
    }
    return path;
}

void EnsureApplication()
{
    if (QCoreApplication::instance() != nullptr)
        return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "holter-fuzz";
    static char* argv[] = { name, nullptr };
    // Kept to the end of the process: the readers' objects may outlive any scope of ours.
    static QApplication* application = new QApplication(argc, argv);
    (void)application;
}

} // namespace fuzz

// The font configuration library keeps caches for the life of the process that the application
// object, living to the end, never hands back: not a leak of ours.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}
