/*
 * Wraps a library opened through the dynamic loader and finds the folders of the running program
 * and of loaded modules. A DynLib owns at most one loader handle: Open replaces it, moves hand it
 * over, and Close, which the destructor also calls, gives it back. The folder functions share one
 * convention, an empty string for failure, and use the error-code forms of the filesystem calls.
 */
#include "core/dynlib.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include <dlfcn.h>
#include <limits.h>
#include <link.h>
#include <unistd.h>

namespace core {

namespace {

// Links are resolved before the file name is dropped, so a linked file yields the folder of its
// target. The file must exist, otherwise the result is empty.
std::string canonicalFolderOf(const std::string& file)
{
    std::error_code error;
    const std::filesystem::path canonical = std::filesystem::canonical(file, error);
    if (error)
        return {};
    return canonical.parent_path().string();
}

// True when a module base reported by dladdr is the executable's: the executable's own dynamic
// section lies in the module with that base.
bool isMainProgram(const void* moduleBase)
{
    if (moduleBase == nullptr)
        return false;
    void* self = ::dlopen(nullptr, RTLD_NOW);
    if (self == nullptr)
        return false;
    bool result = false;
    // The link map's load address is an offset and can be 0 for an executable with fixed
    // addresses, so the dynamic section's address is looked up with dladdr instead, giving a base
    // comparable to moduleBase.
    struct link_map* map = nullptr;
    Dl_info mainInfo {};
    if (::dlinfo(self, RTLD_DI_LINKMAP, &map) == 0 && map != nullptr && map->l_ld != nullptr
        && ::dladdr(map->l_ld, &mainInfo) != 0)
        result = mainInfo.dli_fbase == moduleBase;
    ::dlclose(self);
    return result;
}

} // namespace

DynLib::~DynLib()
{
    Close();
}

DynLib::DynLib(DynLib&& other) noexcept
    : m_handle(std::exchange(other.m_handle, nullptr))
    , m_path(std::move(other.m_path))
    , m_errorText(std::move(other.m_errorText))
{
    // A moved-from string has an unspecified value; clearing it keeps the path empty whenever the
    // handle is null.
    other.m_path.clear();
}

DynLib& DynLib::operator=(DynLib&& other) noexcept
{
    // Without this test, self-assignment would close the very library it should keep.
    if (this != &other) {
        Close();
        m_handle = std::exchange(other.m_handle, nullptr);
        m_path = std::move(other.m_path);
        m_errorText = std::move(other.m_errorText);
        other.m_path.clear();
    }
    return *this;
}

bool DynLib::Open(const std::string& absolutePath)
{
    // The previous library goes first, so after a failed Open the object is closed and does not
    // still hold the old one.
    Close();
    m_errorText.clear();
    // An embedded null would end the path early in c_str(), and the loader would open another file
    // than the one named.
    if (absolutePath.empty() || absolutePath.front() != '/' || absolutePath.find('\0') != std::string::npos) {
        m_errorText = "not an absolute library path: " + absolutePath;
        return false;
    }
    void* handle = ::dlopen(absolutePath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* text = ::dlerror();
        m_errorText = text != nullptr ? text : "cannot open " + absolutePath;
        return false;
    }
    m_handle = handle;
    m_path = absolutePath;
    return true;
}

// May be called repeatedly. The error text is kept, while pointers obtained from Symbol() must not
// be used once the library is unloaded.
void DynLib::Close() noexcept
{
    if (m_handle != nullptr)
        ::dlclose(m_handle);
    m_handle = nullptr;
    m_path.clear();
}

void* DynLib::Symbol(const std::string& name) const
{
    if (m_handle == nullptr || name.empty() || name.find('\0') != std::string::npos)
        return nullptr;
    return ::dlsym(m_handle, name.c_str());
}

std::string ProgramFolder()
{
    char buffer[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer);
    // readlink adds no terminator and cuts long paths silently, so a completely filled buffer
    // counts as failure.
    if (length <= 0 || static_cast<size_t>(length) >= sizeof buffer)
        return {};
    return canonicalFolderOf(std::string(buffer, static_cast<size_t>(length)));
}

std::string ProgramLibraryFolder()
{
    const std::string program = ProgramFolder();
    if (program.empty())
        return {};
    const std::filesystem::path libraries = std::filesystem::path(program) / ".." / "lib";
    std::error_code error;
    // The lib folder need not exist: the existing part is resolved and the rest normalized, so
    // /opt/app/bin gives /opt/app/lib. On an error the path is tidied as text only.
    const std::filesystem::path canonical = std::filesystem::weakly_canonical(libraries, error);
    return (error ? libraries.lexically_normal() : canonical).string();
}

std::string ModuleFolder(const void* address)
{
    Dl_info info {};
    if (address == nullptr || ::dladdr(address, &info) == 0)
        return {};
    // For the executable the loader reports argv[0] or an empty text, which the caller of exec
    // chose freely; its true file is the one behind /proc/self/exe.
    if (isMainProgram(info.dli_fbase))
        return ProgramFolder();
    // A relative name would be resolved against the current working folder, which may have changed
    // since loading.
    if (info.dli_fname == nullptr || info.dli_fname[0] != '/')
        return {};
    return canonicalFolderOf(info.dli_fname);
}

} // namespace core
