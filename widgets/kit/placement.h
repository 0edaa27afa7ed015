#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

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

// The state record of the resizable windows that keep their size too (the main window's
// "WindowState", the review windows' "ViewExState" and "SimsWndState"), 32 bytes, little-endian
// int32: left, top, width and height of the normal window rectangle, window state (0 normal,
// 1 minimised, 2 maximised), then three values of the window's own, zero unless it uses them.
inline constexpr std::size_t kWindowStateSize = 32;

struct TWindowStateRecord
{
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t State = 0;
    int32_t Extra1 = 0;
    int32_t Extra2 = 0;
    int32_t Extra3 = 0;
};

std::array<uint8_t, kWindowStateSize> EncodeWindowState(const TWindowStateRecord& record);
// Nothing for a value of any other size.
std::optional<TWindowStateRecord> DecodeWindowState(std::span<const uint8_t> bytes);

// Width and height at least the form's minimum, window state 0..2.
bool IsWindowStateValid(const TWindowStateRecord& record, const QSize& minimum);

// The value `name` of section "Desktop" when it is exactly 32 bytes and valid for the minimum;
// nothing otherwise.
std::optional<TWindowStateRecord> ReadWindowState(TSettingsStore& store, std::string_view name, const QSize& minimum);
void WriteWindowState(TSettingsStore& store, std::string_view name, const TWindowStateRecord& record);

// A top-level window's normal rectangle and state (extras zero), and the reverse.
TWindowStateRecord WindowStateOf(const QWidget& form);
void ApplyWindowState(QWidget& form, const TWindowStateRecord& record);
