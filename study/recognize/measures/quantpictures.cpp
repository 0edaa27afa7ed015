#include "study/recognize/measures/quantpictures.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace {

static_assert(std::is_trivially_copyable_v<TQtQuantPicture>);

constexpr std::int32_t kBeatsPerQuant = 8;

// The beats of quantum i, or null when they are not all in the list.
TComplex* const* quantBeats(const TComplexList& beats, std::int32_t index)
{
    if (!QuantBeatsPresent(beats, index))
        return nullptr;
    return beats.Items() + std::int64_t { index } * kBeatsPerQuant;
}

void holdCount(TQuantPicture& picture)
{
    picture.Count = std::clamp(picture.Count, 0, TQuantPicture::Slots);
}

} // namespace

bool QuantBeatsPresent(const TComplexList& beats, std::int32_t index)
{
    return index >= 0 && (std::int64_t { index } + 1) * kBeatsPerQuant <= beats.Count();
}

bool MakeStQuantPicture(TStMakePictureFunc entry, const TComplexList& beats, const TSignalView& signal,
    std::int32_t beatsOf, const TStQuant& quant, TQuantPicture& picture)
{
    std::memset(static_cast<void*>(&picture), 0, sizeof picture);
    TComplex* const* complexes = quantBeats(beats, beatsOf);
    if (!entry || !complexes)
        return false;
    entry(complexes, &quant, &picture, &signal);
    holdCount(picture);
    return true;
}

bool MakeQtQuantPicture(TFillImageFunc entry, const TComplexList& beats, const TSignalView& signal,
    std::int32_t beatsOf, const QTQuant& quant, TQtQuantPicture& picture)
{
    std::memset(static_cast<void*>(&picture), 0, sizeof picture); // padding too: the library may read the whole record
    TComplex* const* complexes = quantBeats(beats, beatsOf);
    if (!entry || !complexes)
        return false;
    entry(&quant, complexes, kBeatsPerQuant, &picture, &signal);
    holdCount(picture.Picture);
    if (quant.Status() == 0)
        picture.Picture.Count = 0;
    return true;
}
