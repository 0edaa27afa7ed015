/*
 * Loads a library from the program library folder and binds its entries through the table that
 * Entries() returns. Binding is all or nothing: one missing entry closes the module and clears the
 * whole table. Load by itself leaves the pointers untouched, so BindAll has to follow it.
 */
#include "foundation/loaders/dllwrapper.h"

#include <cctype>

TDllWrapper::TDllWrapper(const std::string& libraryName)
{
    Load(libraryName);
}

TDllWrapper::~TDllWrapper() = default;

std::string TDllWrapper::LibraryFileName(const std::string& libraryName)
{
    // A zero inside the name would end it early once it is passed on as a C string.
    if (libraryName.find('\0') != std::string::npos)
        return {};
    const std::size_t slash = libraryName.find_last_of("/\\");
    std::string base = slash == std::string::npos ? libraryName : libraryName.substr(slash + 1);
    for (char& c : base)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));

    const std::size_t dot = base.rfind('.');
    // "libecg.so" is kept as it is, while "Tonalg.dll" becomes "libtonalg.so". "lib.so" has
    // nothing between prefix and extension (dot is 3), so it is treated as a plain name and gives
    // "liblib.so".
    const bool alreadyUnixName = dot != std::string::npos && base.compare(dot, std::string::npos, ".so") == 0
        && base.rfind("lib", 0) == 0 && dot > 3;
    if (alreadyUnixName)
        return base;
    if (dot != std::string::npos)
        base.erase(dot);
    // ".dll" leaves an empty base and ".." leaves "."; neither names a library.
    if (base.empty() || base == ".")
        return {};
    return "lib" + base + ".so";
}

std::string TDllWrapper::LibraryPath(const std::string& libraryName)
{
    const std::string file = LibraryFileName(libraryName);
    const std::string folder = core::ProgramLibraryFolder();
    if (file.empty() || folder.empty())
        return {};
    return folder + "/" + file;
}

void TDllWrapper::Load(const std::string& libraryName)
{
    m_module.Close();
    const std::string path = LibraryPath(libraryName);
    if (!path.empty())
        m_module.Open(path);
}

bool TDllWrapper::Reload(const std::string& libraryName)
{
    Load(libraryName);
    BindAll();
    // Asked after binding, so true means that the library loaded and no entry of the table was
    // missing.
    return Module() != nullptr;
}

void TDllWrapper::BindAll()
{
    ResetEntries();
    BindEntries();
}

void TDllWrapper::BindEntries()
{
    // After a missing entry every later lookup answers null, so the rest of the table stays clear.
    for (const TSlot& slot : Entries())
        slot.Assign(GetEntry(slot.Name()));
}

void TDllWrapper::ResetEntries()
{
    for (const TSlot& slot : Entries())
        slot.Assign(nullptr);
}

TDllWrapper::TEntry TDllWrapper::GetEntry(const std::string& entryName)
{
    if (!m_module.IsOpen())
        return nullptr;
    void* entry = m_module.Symbol(entryName);
    // Some libraries export the name with a leading underscore, so that spelling is tried before
    // the entry counts as missing.
    if (entry == nullptr)
        entry = m_module.Symbol("_" + entryName);
    if (entry == nullptr) {
        m_module.Close();
        // Pointers bound before this one point into the freed library now.
        ResetEntries();
        return nullptr;
    }
    return reinterpret_cast<TEntry>(entry);
}
