#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include <QRect>
#include <QSize>

#include "foundation/settings.h"

class QWidget;

// Window positions kept in settings section "Desktop", one binary value per window named by its
// object name: the 44-byte window-placement record, eleven little-endian 32-bit fields: length
// (44), flags (0), show command (1 normal, 2 minimised, 3 maximised), minimised position x and y,
// maximised position x and y (both -1, -1: not kept), and the normal position's left, top, right
// and bottom in screen coordinates (right and bottom exclusive). The dialogs save it when they
// close and restore it when they open, while the setting "SavePlace" is on (the caller's test).

inline constexpr std::size_t kWindowPlacementSize = 44;
inline constexpr std::string_view kDesktopSection = "Desktop";

struct WindowPlacement
{
    int32_t Length = kWindowPlacementSize;
    int32_t Flags = 0;
    int32_t ShowCommand = 1;
    int32_t MinX = -1, MinY = -1;
    int32_t MaxX = -1, MaxY = -1;
    int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
};

std::array<uint8_t, kWindowPlacementSize> EncodeWindowPlacement(const WindowPlacement& placement);
// Nothing for a block of another size.
std::optional<WindowPlacement> DecodeWindowPlacement(std::span<const uint8_t> bytes);

// Valid for restoring: length 44, left and top not negative, right below the screen's width and
// bottom below its height (a window last shown on a second screen does not count).
bool IsPlacementValid(const WindowPlacement& placement, const QSize& screen);

// Stores the placement of a top-level window with an object name (nothing otherwise): its frame
// in normal state.
void SaveFormPlacement(QWidget* form);
void SaveFormPlacement(QWidget* form, TSettingsStore& store);

// Restores a stored valid placement's left and top (size and show state stay as designed);
// without one the window is centred on the primary screen.
void RestoreFormPlacement(QWidget* form);
void RestoreFormPlacement(QWidget* form, TSettingsStore& store, const QRect& screen);
