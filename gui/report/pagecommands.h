#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

class QPicture;

// A prepared page's drawing as a list of painting commands of our own, the form a page takes in a
// prepared-report file.
//
// A page file is outside input, and the picture format of the toolkit is not safe to replay from
// such input (its only check is a checksum anyone can recompute). So the file holds what a painter
// did, command by command, each with its fields bounded: coordinates finite and within a few
// metres at any printer's resolution, counts within the bytes that remain, images as PNG of a
// bounded size, texts of a bounded length. A command list is read whole and checked before
// anything of it is painted; a list with any unsound command is refused.
//
// Layout, little-endian: a sequence of commands, each a one-byte code and its fields (see the
// source). Pens, brushes, fonts, transforms, clips, hints, composition and opacity are state
// commands; paths, polygons, images, tiled images and texts are drawing commands.
namespace gui {

inline constexpr std::size_t PageCommandsMaxBytes = 64u << 20;

// The commands of a page drawn into a picture (a picture of our own, so trusted input).
std::vector<uint8_t> PageCommandBytes(const QPicture& picture);

// Paints the commands into `picture` (replacing what it held) when the whole list is sound; false,
// and `picture` untouched, otherwise.
bool PictureFromPageCommands(std::span<const uint8_t> bytes, QPicture& picture);

} // namespace gui
