/*
 * Prepares the zip library's arguments and routes its progress callback to a window through a
 * per-thread pointer that TZipProgress sets and later restores.
 */
#include "study/research/ziplibrary.h"

#include "foundation/progress.h"

namespace {

thread_local IProgress* t_zipProgress = nullptr;

std::uint32_t zipProgressRoutine(std::int64_t totalSize, std::int64_t totalTransferred, std::int64_t, std::int64_t,
    std::uint32_t, std::uint32_t, const void*, const void*, void* context)
{
    // The context is a number in pointer form, the operation code, and is not dereferenced.
    const auto operation = static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(context));
    return t_zipProgress != nullptr && t_zipProgress->Report(operation, totalTransferred, totalSize) ? 1u : 0u;
}

} // namespace

std::string ZipFileListText(const std::vector<std::string>& files)
{
    std::string text;
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (i > 0)
            text += ';';
        const std::string& item = files[i];
        // For example, the path my "x" becomes "my ""x""" in the list.
        if (item.find_first_of(" \";") == std::string::npos) {
            text += item;
            continue;
        }
        text += '"';
        for (char c : item) {
            if (c == '"')
                text += '"';
            text += c;
        }
        text += '"';
    }
    return text;
}

TPackoraParameters ZipParameters(TPackoraProgress progress, std::uint32_t operation, std::uint32_t compression)
{
    TPackoraParameters parameters {};
    parameters.Size = PackoraParametersSize;
    parameters.Progress = progress;
    parameters.Operation = operation;
    parameters.Compression = compression;
    return parameters;
}

TZipProgress::TZipProgress(IProgress* progress)
    : m_bound(progress)
    , m_outer(t_zipProgress)
{
    t_zipProgress = progress;
}

// Nested bindings must end in reverse order and on the thread that made them, or the wrong window
// is restored.
TZipProgress::~TZipProgress()
{
    t_zipProgress = m_outer;
}

TPackoraProgress TZipProgress::Routine() const
{
    // An inner binding to null yields no routine even while an outer one has a window.
    return m_bound != nullptr ? &zipProgressRoutine : nullptr;
}
