#pragma once

#include <string>

#include <QByteArray>
#include <QImage>

namespace gui {

struct StoredPage;

// A prepared page drawn on white paper at `dpi`, whatever resolution it was prepared at: its size
// on paper is kept.
QImage RenderPageImage(const StoredPage& page, double dpi);

// The page as PNG bytes at `dpi` (empty when it cannot be encoded), the resolution recorded in
// the picture.
QByteArray PagePng(const StoredPage& page, double dpi);

// Writes the page as a PNG file at `dpi` under a temporary name beside the target, renamed into
// place when complete. False, and no file, when it cannot be written whole.
bool WritePagePng(const StoredPage& page, double dpi, const std::string& fileName);

} // namespace gui
