#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/datapaths.h"

// The conclusion templates of the workstation: one text file (".tpl", a program data file) for all
// of them, in the Windows Cyrillic code page without a byte-order mark, every line ended by CR LF
// on writing; CR LF, LF and CR all end a line on reading. A template is
//   the marker line: the 8 bytes "<", six bytes 0x01, ">";
//   its name line (trimmed of blanks);
//   its body: the following lines up to the next marker line or the end of the file.
// Lines before the first marker belong to no template; they are kept on every rewrite. Only a line
// that follows a marker line is a name, so a body line that reads like a name is never taken for
// one.

inline constexpr std::string_view kTemplateMarker = "<\x01\x01\x01\x01\x01\x01>";

// The file's lines (UTF-8) and the template rules over them.
class TTemplateLines
{
public:
    // Decodes the file's bytes.
    static TTemplateLines Parse(std::string_view cp1251);
    // The bytes to write: every line in CP1251 followed by CR LF.
    std::string Encode() const;

    // The names of the templates in listing order: letter case ignored, file order on ties.
    std::vector<std::string> Names() const;
    // The line index of the first name line equal to `name` (letter case ignored); -1 when none.
    int FindName(std::string_view name) const;
    // The body of the template whose name stands at `nameLine`: its lines, each followed by CR LF.
    std::string Body(int nameLine) const;
    // Removes the template whose name stands at `nameLine`: its marker, name and body.
    void Remove(int nameLine);
    // Appends a template; `text` becomes its body as a written and read-back file gives it (each
    // line break of the text ends a line, and the text's end ends one more).
    void Append(std::string_view name, std::string_view text);

    std::vector<std::string> Lines;

private:
    bool isNameLine(std::size_t index) const;
};

// The template file of the program's data folder. It is read from the data folder's file when that
// exists, else from the one beside the program, and always written into the data folder (created
// when missing), so the first change carries the templates found beside the program over. The file
// is read anew for every operation, so another running copy's changes are seen then.
class TTemplateStore
{
public:
    enum class TRead
    {
        Read,
        Missing, // no file: no templates, not an error
        Failed, // a file that is there but cannot be read
    };
    enum class TResult
    {
        Done,
        Unchanged, // an empty name, a refused question or no such template
        ReadFailed, // nothing was changed
        WriteFailed, // the file could not be written; the old one stands
    };
    // Asked before a template is overwritten or deleted, with its name as stored; false ends the
    // operation without a change.
    using TConfirm = std::function<bool(const std::string& name)>;

    explicit TTemplateStore(DataFileLocations where = ProcessDataFileLocations());

    std::string ReadPath() const;
    std::string WritePath() const; // creates the data folder

    TRead Read(TTemplateLines& out) const;
    bool Write(const TTemplateLines& lines) const;

    // The names to list; none when the file is missing or cannot be read.
    std::vector<std::string> List() const;
    // The body of the template of that name; nothing when there is no such template or the file
    // cannot be read.
    std::optional<std::string> Load(std::string_view name) const;
    // Keeps `text` under the name trimmed of blanks; a template of the same name in another letter
    // case is replaced (after `confirmOverwrite`) and the stored name takes the new case.
    TResult Save(std::string_view name, std::string_view text, const TConfirm& confirmOverwrite) const;
    TResult Delete(std::string_view name, const TConfirm& confirm) const;

private:
    DataFileLocations m_where;
};
