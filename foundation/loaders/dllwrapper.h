#pragma once

#include <string>
#include <type_traits>
#include <vector>

#include "core/dynlib.h"

// Base of the binders of the outside libraries that the program loads while it runs (blood
// pressure algorithms, P wave analysis, the health-service link, ...). A descendant declares each
// entry once, where it declares its pointer: `TX X = Entry(X, "X");` puts pointer and name into
// the table that Entries() answers, and binding and clearing follow from that table; its
// constructor ends with BindAll(). A descendant with a rule of its own overrides BindEntries() or
// ResetEntries() instead. The base alone binds nothing: it only tells whether a library loads and
// which entries it has.
//
// Where libraries come from: a library name is accepted in any of its historical forms
// ("C:\x\Pwavix.dll", "Pwavix.dll", "/opt/x/libpwavix.so"); only its file part counts. The part
// loses its extension and is lower-cased, giving "libpwavix.so", and that file is loaded from the
// program's own library folder (core::ProgramLibraryFolder()) and from nowhere else: neither the
// system search path nor the working folder can supply a library, so a file planted beside a
// patient's data never runs inside the program. A file part that is already "lib<x>.so" is kept.
//
// Using a binder: test Module() before calling any entry. One missing entry gives the whole
// library up (Module() becomes null), so a non-null entry pointer alone does not make the library
// usable; ResetEntries() is then run again so that descendants clear the pointers they had bound.
class TDllWrapper
{
public:
    // The type of an entry as looked up; callers convert it to the entry's real type.
    using TEntry = void (*)();

    TDllWrapper() = default; // nothing loaded
    explicit TDllWrapper(const std::string& libraryName); // Load(libraryName)
    virtual ~TDllWrapper();

    TDllWrapper(const TDllWrapper&) = delete;
    TDllWrapper& operator=(const TDllWrapper&) = delete;

    // Loads the library (freeing one loaded before); binds nothing. Test Module() for the result.
    void Load(const std::string& libraryName);

    // Frees the library, loads it again by the name, then ResetEntries() and BindEntries().
    // True when the library is loaded afterwards, so false also when an entry was missing.
    bool Reload(const std::string& libraryName);

    // The entry by its name, else by "_" + name. When neither exists the library is freed and
    // null returned; so is every later lookup until the next successful load.
    TEntry GetEntry(const std::string& entryName);

    // The loaded library; null when none is loaded or the library was given up.
    void* Module() const noexcept { return m_module.Handle(); }

    // Path the library name maps to in the program's library folder; empty for a name without a
    // usable file part (empty, ".dll", NUL inside) or when the folder is unknown.
    static std::string LibraryPath(const std::string& libraryName);
    // "C:\x\Pwavix.dll" -> "libpwavix.so"; empty when unusable.
    static std::string LibraryFileName(const std::string& libraryName);

protected:
    // One row of a descendant's table: the pointer an entry is bound to, kept with its declared
    // type so that binding converts to it, and the name the entry is looked up by.
    class TSlot
    {
    public:
        template <typename F>
        TSlot(F& entry, const char* name)
            : m_entry(&entry)
            , m_name(name)
            , m_assign([](void* target, TEntry value) { *static_cast<F*>(target) = reinterpret_cast<F>(value); })
        {
            static_assert(std::is_pointer_v<F> && std::is_function_v<std::remove_pointer_t<F>>);
        }

        const char* Name() const noexcept { return m_name; }
        void Assign(TEntry value) const { m_assign(m_entry, value); }

    private:
        void* m_entry;
        const char* m_name;
        void (*m_assign)(void* target, TEntry value);
    };
    using TEntryTable = std::vector<TSlot>;

    // The descendant's entries in the order they are looked up: by default those declared through
    // Entry(), in the order of their declarations.
    virtual TEntryTable Entries() { return m_declared; }
    // Declares `entry` as the library's entry `name` and answers its starting value, null; meant
    // for the pointer's own initialiser, so that no second list of the entries is kept.
    template <typename F> F Entry(F& entry, const char* name)
    {
        m_declared.emplace_back(entry, name);
        return nullptr;
    }
    // Looks up each entry of Entries(), in order, through GetEntry().
    virtual void BindEntries();
    // Run before BindEntries() on every (re)load and after a missing entry gave the library up;
    // nulls every entry of Entries().
    virtual void ResetEntries();

    // Runs ResetEntries() and BindEntries(): the end of a descendant's constructor.
    void BindAll();

    // GetEntry() converted to the entry's declared type.
    template <typename F> void BindEntry(F& entry, const std::string& entryName)
    {
        entry = reinterpret_cast<F>(GetEntry(entryName));
    }

private:
    core::DynLib m_module;
    TEntryTable m_declared;
};
