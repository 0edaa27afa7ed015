/*
 * Keeps named text blocks in one file by reading it into a list of lines, editing that list in
 * memory and writing it back whole. A template is addressed by the index of its name line: its
 * marker stands just before, its body just after. Such an index comes from FindName and holds only
 * until the list changes. Save and Delete ask for confirmation before they touch the list, so a
 * refusal leaves the file as it was.
 */
#include "pages/conclusion/concltemplates.h"

#include <algorithm>
#include <cerrno>

#include <sys/stat.h>

#include "abpm/monitorfile.h"
#include "core/codepage.h"
#include "core/fileio.h"

namespace {

// Far above any set of conclusions a workstation keeps; a larger file is not a template file.
constexpr std::size_t kMaxTemplateFileBytes = 64u * 1024 * 1024;

} // namespace

TTemplateLines TTemplateLines::Parse(std::string_view cp1251)
{
    TTemplateLines parsed;
    const std::string text = core::Cp1251ToUtf8(cp1251);
    // Lines are split after decoding, so names and bodies are compared and returned as UTF-8;
    // Encode reverses both steps.
    for (std::string_view line : abpm::SplitLines(text))
        parsed.Lines.emplace_back(line);
    return parsed;
}

std::string TTemplateLines::Encode() const
{
    std::string text;
    for (const std::string& line : Lines) {
        text += line;
        text += "\r\n";
    }
    return core::Utf8ToCp1251(text);
}

bool TTemplateLines::isNameLine(std::size_t index) const
{
    // The first test keeps index - 1 in range; the line at index 0 has no marker before it and
    // cannot be a name.
    return index > 0 && index < Lines.size() && Lines[index - 1] == kTemplateMarker;
}

std::vector<std::string> TTemplateLines::Names() const
{
    std::vector<std::string> names;
    for (std::size_t i = 1; i < Lines.size(); ++i)
        if (isNameLine(i))
            names.push_back(Lines[i]);
    // A stable sort keeps names that differ only in case in file order, the same order in which
    // FindName meets them.
    std::stable_sort(names.begin(), names.end(),
        [](const std::string& a, const std::string& b) { return core::CompareNoCase(a, b) < 0; });
    return names;
}

int TTemplateLines::FindName(std::string_view name) const
{
    for (std::size_t i = 1; i < Lines.size(); ++i)
        if (isNameLine(i) && core::EqualsNoCase(Lines[i], name))
            return static_cast<int>(i);
    return -1;
}

std::string TTemplateLines::Body(int nameLine) const
{
    std::string body;
    // The body stops at the next marker, or at the end of the list for the last template. A name
    // followed directly by a marker gives an empty string.
    for (std::size_t i = static_cast<std::size_t>(nameLine) + 1; i < Lines.size() && Lines[i] != kTemplateMarker; ++i) {
        body += Lines[i];
        body += "\r\n";
    }
    return body;
}

void TTemplateLines::Remove(int nameLine)
{
    auto end = static_cast<std::size_t>(nameLine) + 1;
    while (end < Lines.size() && Lines[end] != kTemplateMarker)
        ++end;
    Lines.erase(Lines.begin() + (nameLine - 1), Lines.begin() + static_cast<std::ptrdiff_t>(end));
}

void TTemplateLines::Append(std::string_view name, std::string_view text)
{
    Lines.emplace_back(kTemplateMarker);
    Lines.emplace_back(name);
    // The added break closes the last line, so "a\r\nb" is kept as the two lines "a" and "b".
    const std::string written = std::string(text) + "\r\n";
    for (std::string_view line : abpm::SplitLines(written))
        Lines.emplace_back(line);
}

TTemplateStore::TTemplateStore(DataFileLocations where)
    : m_where(std::move(where))
{
}

std::string TTemplateStore::ReadPath() const
{
    return CommonDataFileName(".tpl", false, m_where);
}

std::string TTemplateStore::WritePath() const
{
    return CommonDataFileName(".tpl", true, m_where);
}

TTemplateStore::TRead TTemplateStore::Read(TTemplateLines& out) const
{
    out.Lines.clear();
    const std::string path = ReadPath();
    // Zeroed, so that when stat fails for a reason other than a missing path, the S_ISREG test
    // below does not see a regular file and the answer is Failed.
    struct stat info
    {
    };
    // Missing and Failed must stay apart: Save starts a new file on Missing but stops on Failed,
    // since writing then would replace templates it could not read.
    if (path.empty() || (::stat(path.c_str(), &info) != 0 && (errno == ENOENT || errno == ENOTDIR)))
        return TRead::Missing;
    std::string bytes;
    if (!S_ISREG(info.st_mode) || !core::ReadWholeFile(path, kMaxTemplateFileBytes, bytes))
        return TRead::Failed;
    out = TTemplateLines::Parse(bytes);
    return TRead::Read;
}

bool TTemplateStore::Write(const TTemplateLines& lines) const
{
    const std::string path = WritePath();
    if (path.empty())
        return false;
    // The whole list is encoded before the file is touched, including the lines ahead of the first
    // marker.
    const std::string bytes = lines.Encode();
    return core::WriteFileAtomically(
        path, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

std::vector<std::string> TTemplateStore::List() const
{
    TTemplateLines lines;
    if (Read(lines) != TRead::Read)
        return {};
    return lines.Names();
}

std::optional<std::string> TTemplateStore::Load(std::string_view name) const
{
    TTemplateLines lines;
    if (Read(lines) != TRead::Read)
        return std::nullopt;
    const int at = lines.FindName(name);
    if (at < 0)
        return std::nullopt;
    return lines.Body(at);
}

TTemplateStore::TResult TTemplateStore::Save(
    std::string_view name, std::string_view text, const TConfirm& confirmOverwrite) const
{
    const std::string trimmed(abpm::TrimBlanks(name));
    if (trimmed.empty())
        return TResult::Unchanged;
    TTemplateLines lines;
    if (Read(lines) == TRead::Failed)
        return TResult::ReadFailed;
    const int existing = lines.FindName(trimmed);
    if (existing >= 0) {
        // A missing callback counts as a refusal, so nothing is overwritten unasked.
        if (!confirmOverwrite || !confirmOverwrite(lines.Lines[static_cast<std::size_t>(existing)]))
            return TResult::Unchanged;
        lines.Remove(existing);
    }
    // A replaced template moves to the end of the file, because its old lines were removed and the
    // new ones are appended.
    lines.Append(trimmed, text);
    return Write(lines) ? TResult::Done : TResult::WriteFailed;
}

TTemplateStore::TResult TTemplateStore::Delete(std::string_view name, const TConfirm& confirm) const
{
    TTemplateLines lines;
    const TRead read = Read(lines);
    if (read == TRead::Failed)
        return TResult::ReadFailed;
    // A missing file leaves the list empty, so it ends here as Unchanged and no file is created.
    const int at = lines.FindName(name);
    if (at < 0)
        return TResult::Unchanged;
    if (!confirm || !confirm(lines.Lines[static_cast<std::size_t>(at)]))
        return TResult::Unchanged;
    lines.Remove(at);
    return Write(lines) ? TResult::Done : TResult::WriteFailed;
}
