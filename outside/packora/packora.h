#pragma once

// Zip archives of a study's files. A run-time library, `libpackora.so` in the program's library
// folder, loaded by the program through TDllWrapper ("Packora.dll"); this header is its whole
// interface. Each entry is exported as a C symbol under its plain name ("CreateZip") and under its
// decorated name ("_CreateZip"). Entries never throw; texts are UTF-8 paths.
//
// Archive layout: one entry per file, stored under the file's base name (no folders), names in
// UTF-8; level 0 stores, 1..9 deflate at that level. Large files are written as Zip64.
//
// Progress: the routine in the parameter block (may be null) is called during the work with the
// total byte count, the bytes done so far and, as its context, the block's Operation value cast to
// a pointer; the other arguments are 0 or null. Its answer 1 cancels.
//
// CreateZip(zip path, file list, parameters) -> 0 archive written; 9 cancelled (no archive
// written, an existing file of that name untouched); any other value a failure (same guarantee):
//   1 bad arguments (null, empty list, malformed list text, block size below PackoraParametersSize);
//   2 two listed files share a base name, or a listed item is not a regular file that can be read;
//   3 the archive could not be written; errno then holds the system's reason (ENOSPC for a full
//     disk), or 0 when no call of the system's failed.
// The list is the files' paths joined with ";" in the delimited-text form: an item that holds a
// blank, a double quote or ";" is enclosed in double quotes with inner quotes doubled. The archive
// is written under a temporary name beside the target and renamed into place when complete, both
// in the target's folder as opened at the start (never in another folder put at its name meanwhile);
// errno ENOENT after a failure means that folder is not there.
//
// EnumerateZipItems(zip path, index, name buffer) -> true while the archive has an item at index
// (0-based) and then puts the item's name, as stored, into the buffer of PackoraNameBufferSize
// bytes, NUL-terminated; a name that does not fit, or that holds a NUL, is given as an empty name.
// False for a missing or unreadable archive, a negative index or an index past the last item.
// Index 0 reads the archive; a later index takes the names read then while the file is unchanged,
// so listing an archive from 0 upward reads it once.
//
// ExtractZip(zip path, target folder, parameters) -> 0 every item written into the folder; 9
// cancelled; any other value a failure:
//   1 bad arguments; 2 the archive cannot be opened or read; 4 an item is not a plain file name
//   (empty, ".", "..", a folder part, an absolute or drive name, a backslash, a control
//   character, a directory or symbolic-link entry) or two items share a name; 5 an item's data
//   is damaged (bad checksum, more or fewer bytes than the archive declares); 6 the folder lacks
//   the room the items declare; 3 a file could not be written.
// The whole archive is checked before anything is written. Items are written under temporary
// names inside the target folder (never following a link) and renamed into place only when every
// item has been read whole; on any failure or cancel nothing of this call is left behind. Sizes
// stored in the archive are never trusted: data is streamed and counted.
//
// ExtractZipItems(zip path, target folder, item list, item limit, parameters) -> as ExtractZip, for
// the listed items alone (the list in CreateZip's delimited form, of item names as stored); the
// rest of the archive is neither checked nor written. Also 2 when a listed item is not in the
// archive, and 7 when a listed item declares more than `itemLimit` bytes (checked before anything
// is written; the data streamed is held to what the item declares).
//
// ZipItemHead(zip path, item name, buffer, buffer size, head bytes, size, packed size) -> 0 when
// the archive holds a plain-file item of that name (as stored): its first bytes, at most the
// buffer size, are in the buffer and their count in *headBytes, the size the item declares in
// *size and the size of its compressed data in *packedSize. Only the head is decompressed, so a
// large item costs no more than its first bytes, and a caller can judge the declared size before
// anything is written. 1 bad arguments; 2 the archive cannot be read or holds no such plain-file
// item; 5 the item's head is damaged.

#include <cstdint>

extern "C" {

// The shape of a copy-progress routine.
using TPackoraProgress = std::uint32_t (*)(std::int64_t totalSize, std::int64_t totalTransferred,
    std::int64_t streamSize, std::int64_t streamTransferred, std::uint32_t streamNumber, std::uint32_t reason,
    const void* sourceFile, const void* targetFile, void* context);

// The parameter block of CreateZip and ExtractZip (a native struct with the fields of the
// program's 276-byte block).
struct TPackoraParameters
{
    std::uint32_t Size; // sizeof(TPackoraParameters)
    TPackoraProgress Progress; // may be null
    std::uint32_t Operation; // handed back to Progress as its context: 6 compress, 7 unpack
    std::uint8_t Reserved[260]; // zero
    std::uint32_t Compression; // 0..9; larger values are taken as 9
};

inline constexpr std::uint32_t PackoraParametersSize = sizeof(TPackoraParameters);
inline constexpr int PackoraNameBufferSize = 288;

inline constexpr std::int32_t PackoraOk = 0;
inline constexpr std::int32_t PackoraBadArguments = 1;
inline constexpr std::int32_t PackoraBadSource = 2;
inline constexpr std::int32_t PackoraWriteFailed = 3;
inline constexpr std::int32_t PackoraBadItemName = 4;
inline constexpr std::int32_t PackoraDamagedItem = 5;
inline constexpr std::int32_t PackoraNoRoom = 6;
inline constexpr std::int32_t PackoraTooLarge = 7;
inline constexpr std::int32_t PackoraCancelled = 9;

using TCreateZip = std::int32_t (*)(const char* zipPath, const char* fileList, const TPackoraParameters* parameters);
using TEnumerateZipItems = bool (*)(const char* zipPath, std::int32_t index, char* nameBuffer);
using TExtractZip = std::int32_t (*)(const char* zipPath, const char* folder, const TPackoraParameters* parameters);
using TExtractZipItems = std::int32_t (*)(const char* zipPath, const char* folder, const char* itemList,
    std::int64_t itemLimit, const TPackoraParameters* parameters);
using TZipItemHead = std::int32_t (*)(const char* zipPath, const char* itemName, std::uint8_t* buffer,
    std::int32_t bufferSize, std::int32_t* headBytes, std::int64_t* size, std::int64_t* packedSize);

} // extern "C"
