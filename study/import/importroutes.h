#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

class TResearch;

// The table through which the router reaches the importers of other makers' formats. The importers
// include this header and register themselves into a table the router gives them; the router
// (importhub.h) sits above them.
// The formats whose importers live elsewhere.
enum class TForeignFormat
{
    Altonika, // ".bin"
    Edf, // ".edf", ".bdf" (the extension tells which)
    Atsf, // ".ats"
    AhaAnnotations, // ".ano"
    Wfdb, // ".hea", ".dat", ".atr"
    Count
};

// An importer of a foreign format: sets the study's LastError. `progressCode` is the user data of
// the study's progress callback (4 import); `extension` is the file's, in lower case.
using TImportRoute = std::function<void(
    TResearch& study, const std::string& fileName, std::int32_t progressCode, std::string_view extension)>;

// The text an importer gives for one of its statuses when it knows more than the status says (why
// a record is refused, which program is missing); empty for the common text.
using TImportMessage = std::function<std::string(std::int32_t status, const std::string& fileName)>;

// The table of the foreign importers. A format without an importer is answered with status -2
// and ImportStatusMessage names it as not available.
class TImportRoutes
{
public:
    void Set(TForeignFormat format, TImportRoute route);
    // An importer that the extension does not concern.
    using TPlainImport = void (*)(TResearch& study, const std::string& fileName, std::int32_t progressCode);
    void Set(TForeignFormat format, TPlainImport import);
    void SetMessage(TForeignFormat format, TImportMessage message);
    bool Has(TForeignFormat format) const;
    // The importer's own text for the status, or empty.
    std::string Message(TForeignFormat format, std::int32_t status, const std::string& fileName) const;
    // Runs the format's importer, or sets -2 when it has none.
    void Run(TForeignFormat format, TResearch& study, const std::string& fileName, std::int32_t progressCode,
        std::string_view extension) const;

private:
    std::array<TImportRoute, static_cast<std::size_t>(TForeignFormat::Count)> m_routes;
    std::array<TImportMessage, static_cast<std::size_t>(TForeignFormat::Count)> m_messages;
};
