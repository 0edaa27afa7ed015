#pragma once

#include <QImage>
#include <QPixmap>

// The small pictures of the component library, drawn in code (the program has no resource
// bitmaps). Each has a transparent background.

// 8 x 8: a small grey triangle pointing up (the panel is unfolded and can be folded).
QImage CollapseCloseIcon();
// 8 x 8: a small black triangle pointing down (the panel is folded and can be unfolded).
QImage CollapseOpenIcon();

enum class BalloonIconKind
{
    Info,
    Error,
    Warning
};
// 16 x 16 icons of the balloon.
QImage BalloonIcon(BalloonIconKind kind);

// A bitmap with the classic automatic transparency: when the picture has no alpha channel of its
// own, every pixel of the colour of its lower-left pixel becomes transparent.
QPixmap WithAutoTransparency(const QPixmap& picture);
