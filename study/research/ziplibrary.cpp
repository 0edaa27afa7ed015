#include "study/research/ziplibrary.h"

TZipLibrary::TZipLibrary()
    : TDllWrapper("Packora.dll")
{
    BindAll();
}

void TZipLibrary::BindEntries()
{
    BindEntry(CreateZip, "_CreateZip");
    BindEntry(EnumerateZipItems, "_EnumerateZipItems");
    BindEntry(ExtractZip, "_ExtractZip");
}

void TZipLibrary::ResetEntries()
{
    CreateZip = nullptr;
    EnumerateZipItems = nullptr;
    ExtractZip = nullptr;
}

std::string ZipFileListText(const std::vector<std::string>& files)
{
    std::string text;
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (i > 0)
            text += ';';
        const std::string& item = files[i];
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
