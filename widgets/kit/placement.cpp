/*
 * Stores where a window stood and puts it back, using named binary values in the desktop section
 * of the settings. There are two fixed blocks: a placement, which is saved from and restored to a
 * form in one call each, and a window state, which is taken, written, read and applied in separate
 * steps. Both are encoded and decoded through a table of their 32-bit fields. What is read is
 * checked before use: a refused placement centres the form, and a refused state comes back as
 * nothing.
 */
#include "widgets/kit/placement.h"

#include <cstring>
#include <vector>

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "core/bytes.h"

namespace {

// A stored block is its record's 32-bit fields in order, each named for the reader's fault.
template <class TRecord> struct TBlockField
{
    int32_t TRecord::*Member;
    const char* Name;
};

// The order of the rows is the layout of the stored bytes; moving one would make blocks already
// stored decode into the wrong fields.
constexpr TBlockField<WindowPlacement> kPlacementFields[] = { { &WindowPlacement::Length, "length" },
    { &WindowPlacement::Flags, "flags" }, { &WindowPlacement::ShowCommand, "show command" },
    { &WindowPlacement::MinX, "minimised x" }, { &WindowPlacement::MinY, "minimised y" },
    { &WindowPlacement::MaxX, "maximised x" }, { &WindowPlacement::MaxY, "maximised y" },
    { &WindowPlacement::Left, "left" }, { &WindowPlacement::Top, "top" }, { &WindowPlacement::Right, "right" },
    { &WindowPlacement::Bottom, "bottom" } };

constexpr TBlockField<TWindowStateRecord> kWindowStateFields[]
    = { { &TWindowStateRecord::Left, "left" }, { &TWindowStateRecord::Top, "top" },
          { &TWindowStateRecord::Width, "width" }, { &TWindowStateRecord::Height, "height" },
          { &TWindowStateRecord::State, "window state" }, { &TWindowStateRecord::Extra1, "first extra" },
          { &TWindowStateRecord::Extra2, "second extra" }, { &TWindowStateRecord::Extra3, "third extra" } };

template <std::size_t Size, class TRecord, std::size_t N>
std::array<uint8_t, Size> encodeBlock(const TRecord& record, const TBlockField<TRecord> (&fields)[N])
{
    // Table and block size must agree: the 11 placement fields make 44 bytes, the 8 state fields
    // 32.
    static_assert(N * 4 == Size);
    std::vector<uint8_t> bytes;
    core::ByteWriter out(bytes);
    for (const auto& field : fields)
        out.i32(record.*field.Member);
    std::array<uint8_t, Size> block {};
    std::memcpy(block.data(), bytes.data(), block.size());
    return block;
}

template <class TRecord, std::size_t N>
std::optional<TRecord> decodeBlock(std::span<const uint8_t> bytes, const TBlockField<TRecord> (&fields)[N])
{
    TRecord record;
    // Bytes that are refused give no record at all, so a partly filled one never reaches a caller.
    if (!core::DecodeFixedRecord(bytes, N * 4, [&](core::ByteReader& in) {
            for (const auto& field : fields)
                record.*field.Member = in.i32(field.Name);
        }))
        return std::nullopt;
    return record;
}

} // namespace

std::array<uint8_t, kWindowPlacementSize> EncodeWindowPlacement(const WindowPlacement& p)
{
    return encodeBlock<kWindowPlacementSize>(p, kPlacementFields);
}

std::optional<WindowPlacement> DecodeWindowPlacement(std::span<const uint8_t> bytes)
{
    return decodeBlock(bytes, kPlacementFields);
}

bool IsPlacementValid(const WindowPlacement& p, const QSize& screen)
{
    // Only the screen's size is known here, so the coordinates count from 0. On a screen 1920
    // wide, a form 300 wide at 1619 has Right 1919 and passes; at 1620 it does not.
    return p.Length == static_cast<int32_t>(kWindowPlacementSize) && p.Left >= 0 && p.Top >= 0
        && p.Right < screen.width() && p.Bottom < screen.height();
}

void SaveFormPlacement(QWidget* form)
{
    SaveFormPlacement(form, ProcessSettingsStore());
}

void SaveFormPlacement(QWidget* form, TSettingsStore& store)
{
    // The object name is the value's name in the settings, so a form without one cannot be stored.
    if (form == nullptr || !form->isWindow() || form->objectName().isEmpty())
        return;
    WindowPlacement p;
    // 2 is minimised, 3 maximised and 1 normal, as in the Windows show commands.
    p.ShowCommand = form->isMinimized() ? 2 : form->isMaximized() ? 3 : 1;
    QRect normal = form->frameGeometry();
    // The frame of a minimised or maximised form is not the place to return to, so its normal
    // geometry is taken, unless that is empty.
    if (form->isMinimized() || form->isMaximized()) {
        const QRect client = form->normalGeometry();
        if (!client.isEmpty())
            normal = client;
    }
    p.Left = normal.x();
    p.Top = normal.y();
    // Right and Bottom lie just past the form: x 100 and width 300 give 400, where QRect::right()
    // would give 399.
    p.Right = normal.x() + normal.width();
    p.Bottom = normal.y() + normal.height();
    const auto block = EncodeWindowPlacement(p);
    store.storeInSection(kDesktopSection,
        [&] { return store.writeBinary(form->objectName().toStdString(), block.data(), block.size()); });
}

void RestoreFormPlacement(QWidget* form)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    RestoreFormPlacement(form, ProcessSettingsStore(), screen != nullptr ? screen->geometry() : QRect());
}

void RestoreFormPlacement(QWidget* form, TSettingsStore& store, const QRect& screen)
{
    if (form == nullptr)
        return;
    std::optional<WindowPlacement> stored;
    std::array<uint8_t, kWindowPlacementSize> block {};
    if (!form->objectName().isEmpty()
        && store.readBinaryInSection(kDesktopSection, form->objectName().toStdString(), block.data(), block.size()))
        stored = DecodeWindowPlacement(block);
    if (stored && IsPlacementValid(*stored, screen.size())) {
        // Only the position comes back; the stored size and show command are not applied.
        form->move(stored->Left, stored->Top);
        return;
    }
    // Without a usable block the form is centred: a frame 400 wide on a screen 1920 wide at 0 goes
    // to 760.
    const QRect frame = form->frameGeometry();
    form->move(screen.x() + (screen.width() - frame.width()) / 2, screen.y() + (screen.height() - frame.height()) / 2);
}

std::array<uint8_t, kWindowStateSize> EncodeWindowState(const TWindowStateRecord& r)
{
    return encodeBlock<kWindowStateSize>(r, kWindowStateFields);
}

std::optional<TWindowStateRecord> DecodeWindowState(std::span<const uint8_t> bytes)
{
    return decodeBlock(bytes, kWindowStateFields);
}

bool IsWindowStateValid(const TWindowStateRecord& r, const QSize& minimum)
{
    // The minimum itself is still accepted, and the states are the 0 to 2 that WindowStateOf
    // produces.
    return r.Width >= minimum.width() && r.Height >= minimum.height() && r.State >= 0 && r.State <= 2;
}

std::optional<TWindowStateRecord> ReadWindowState(TSettingsStore& store, std::string_view name, const QSize& minimum)
{
    std::array<uint8_t, kWindowStateSize> block {};
    std::optional<TWindowStateRecord> record;
    if (store.readBinaryInSection(kDesktopSection, name, block.data(), block.size()))
        record = DecodeWindowState(block);
    // A caller gets a checked record or nothing and can go on with its own default.
    if (record && !IsWindowStateValid(*record, minimum))
        record.reset();
    return record;
}

void WriteWindowState(TSettingsStore& store, std::string_view name, const TWindowStateRecord& record)
{
    const auto block = EncodeWindowState(record);
    store.storeInSection(kDesktopSection, [&] { return store.writeBinary(name, block.data(), block.size()); });
}

TWindowStateRecord WindowStateOf(const QWidget& form)
{
    TWindowStateRecord r;
    // These numbers differ from the show commands of a placement: here 0 is normal, 1 minimised
    // and 2 maximised.
    r.State = form.isMaximized() ? 2 : form.isMinimized() ? 1 : 0;
    // The normal geometry is the place behind a maximised or minimised window; while Qt has none,
    // the present geometry serves.
    const QRect normal = form.normalGeometry().isValid() ? form.normalGeometry() : form.geometry();
    r.Left = normal.left();
    r.Top = normal.top();
    r.Width = normal.width();
    r.Height = normal.height();
    return r;
}

void ApplyWindowState(QWidget& form, const TWindowStateRecord& r)
{
    // The geometry goes in before the state, so that a maximised or minimised window has its
    // normal place to return to. It excludes the frame, as the geometry taken by WindowStateOf
    // does.
    form.setGeometry(r.Left, r.Top, r.Width, r.Height);
    if (r.State == 2)
        form.setWindowState(Qt::WindowMaximized);
    else if (r.State == 1)
        form.setWindowState(Qt::WindowMinimized);
}
