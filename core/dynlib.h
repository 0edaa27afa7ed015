#pragma once

#include <string>

namespace core {

// A run-time library opened by its absolute path.
//
// Contract:
// - Open() accepts only an absolute path: a bare or relative name would let the dynamic loader's
//   search path or the working folder decide which code runs. Libraries are opened with all
//   symbols resolved at once (RTLD_NOW) and kept out of the global namespace (RTLD_LOCAL).
// - Failures return false and keep the loader's message in ErrorText(); nothing throws.
// - Symbol() returns null when the library is not open or lacks the name.
// - Move-only; the destructor closes the library.
class DynLib
{
public:
    DynLib() noexcept = default;
    ~DynLib();

    DynLib(DynLib&& other) noexcept;
    DynLib& operator=(DynLib&& other) noexcept;
    DynLib(const DynLib&) = delete;
    DynLib& operator=(const DynLib&) = delete;

    bool Open(const std::string& absolutePath);
    void Close() noexcept;

    bool IsOpen() const noexcept { return m_handle != nullptr; }
    void* Handle() const noexcept { return m_handle; }
    const std::string& Path() const noexcept { return m_path; }
    const std::string& ErrorText() const noexcept { return m_errorText; }

    void* Symbol(const std::string& name) const;

    // The symbol as a function pointer of type F (e.g. int (*)(int)); null when missing.
    template <typename F> F Function(const std::string& name) const { return reinterpret_cast<F>(Symbol(name)); }

private:
    void* m_handle = nullptr;
    std::string m_path;
    std::string m_errorText;
};

// The folder of the running program's executable file (from /proc/self/exe); empty when unknown.
std::string ProgramFolder();

// The program's own library folder, <ProgramFolder()>/../lib made canonical: executables live in
// bin/ and the shared libraries beside it in lib/. Empty when the program folder is unknown.
std::string ProgramLibraryFolder();

// The canonical folder of the loaded module (executable or shared library) that holds the given
// code or data address; empty when the address belongs to no module or its file is not known by
// an absolute path. A shared library finds its own folder by passing one of its own functions.
std::string ModuleFolder(const void* address);

} // namespace core
