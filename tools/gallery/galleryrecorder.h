#pragma once

#include <memory>

class IDvx;

namespace gallery {

// A later-generation recorder behind a USB adapter, both emulated, reached through the recorder
// library's own code compiled into the gallery: the recorder windows are pictured talking to a
// recorder with no hardware attached. It holds the set-up of an earlier study (so that it reads as
// a recorder with its memory card in), until Record gives it a recording.
//
// One at a time (it installs the library's USB backend for its lifetime); user-interface thread,
// the library's search threads aside.
class TGalleryRecorder
{
public:
    TGalleryRecorder();
    ~TGalleryRecorder();
    TGalleryRecorder(const TGalleryRecorder&) = delete;
    TGalleryRecorder& operator=(const TGalleryRecorder&) = delete;

    IDvx& Dvx();
    // The recorder has recorded `minutes` of ECG under the set-up written last, starting a minute
    // after the set-up's stamp (in its last minute of an hour, in it).
    void Record(int minutes);
    // Opens the recorder from this thread when no search has; false when it cannot be reached.
    bool Open();

private:
    struct Parts;
    std::unique_ptr<Parts> m;
};

} // namespace gallery
