#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "widgets/pagepieces/thumbgrid.h"

class TResearch;

// What the review windows (complexes and events) share, without a widget: the items as sample
// positions of the study, the grid and its marks, the position the window opens at, "Перейти",
// and the texts of the thumbnails' corners. The study belongs to the caller; items are looked up
// in it at each use, so that an edit or a new analysis between two commands never leaves the
// window with a stale record.
class TReviewModel
{
public:
    explicit TReviewModel(TResearch& study);
    virtual ~TReviewModel() = default;
    TReviewModel(const TReviewModel&) = delete;
    TReviewModel& operator=(const TReviewModel&) = delete;

    TResearch& Study() const { return m_study; }

    // In: the position to open at (-1: none); out after Go: the chosen item's position, -1 none.
    std::int32_t TargetPosition = -1;
    // In: the item to open at when the position names none; out after Go: the current item.
    std::int32_t CurrentIndex = 0;

    thumbs::TThumbGrid Grid { thumbs::ReviewWindowShape() };

    virtual int Count() const = 0;
    virtual std::int32_t PositionAt(int index) const = 0;
    // The item positions in list order (the strip's ticks).
    virtual std::span<const std::int32_t> Positions() const = 0;
    // Corner label 0: the item's class letter, or what stands for none.
    virtual std::string CornerLetter(int index) const = 0;
    // Corner label 2: the time of day of the item's position.
    std::string TimeLabel(int index) const;

    // Chooses the item to open at (OpenIndex) and shows it in the grid alone marked.
    void Open();
    // "Перейти" is enabled with items and exactly one of them marked.
    bool GoEnabled() const { return Count() > 0 && Grid.MarkedCount() == 1; }
    // CurrentIndex = the current item, TargetPosition = its position (-1 when there is none).
    void Go();

protected:
    // The index Open starts at; CurrentIndex unless the subclass finds TargetPosition.
    virtual int OpenIndex() const { return CurrentIndex; }

private:
    TResearch& m_study;
};

// The initial window size of the review windows without a stored state: width = ((owner window
// width - 226) div C) x (C - 1) + 25, height = width x screen height x 0.8884 / screen width
// (0.6663 without a screen width), halves up.
struct TReviewSize
{
    int Width = 0;
    int Height = 0;
};
TReviewSize ReviewWindowSize(int ownerWidth, int columns, int screenWidth, int screenHeight);
// The review windows' height for a width: width x screen height x 0.8884 / screen width (0.6663
// without a screen width), halves up.
int ReviewWindowHeight(int width, int screenWidth, int screenHeight);
