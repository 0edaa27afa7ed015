#include "widgets/kit/placement.h"

#include <cstring>
#include <vector>

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "core/bytes.h"

std::array<uint8_t, kWindowPlacementSize> EncodeWindowPlacement(const WindowPlacement& p)
{
    std::vector<uint8_t> bytes;
    core::ByteWriter out(bytes);
    for (const int32_t v :
        { p.Length, p.Flags, p.ShowCommand, p.MinX, p.MinY, p.MaxX, p.MaxY, p.Left, p.Top, p.Right, p.Bottom })
        out.i32(v);
    std::array<uint8_t, kWindowPlacementSize> block {};
    std::memcpy(block.data(), bytes.data(), block.size());
    return block;
}

std::optional<WindowPlacement> DecodeWindowPlacement(std::span<const uint8_t> bytes)
{
    if (bytes.size() != kWindowPlacementSize)
        return std::nullopt;
    core::ByteReader in(bytes);
    WindowPlacement p;
    p.Length = in.i32("length");
    p.Flags = in.i32("flags");
    p.ShowCommand = in.i32("show command");
    p.MinX = in.i32("minimised x");
    p.MinY = in.i32("minimised y");
    p.MaxX = in.i32("maximised x");
    p.MaxY = in.i32("maximised y");
    p.Left = in.i32("left");
    p.Top = in.i32("top");
    p.Right = in.i32("right");
    p.Bottom = in.i32("bottom");
    if (!in.ok())
        return std::nullopt;
    return p;
}

bool IsPlacementValid(const WindowPlacement& p, const QSize& screen)
{
    return p.Length == static_cast<int32_t>(kWindowPlacementSize) && p.Left >= 0 && p.Top >= 0
        && p.Right < screen.width() && p.Bottom < screen.height();
}

void SaveFormPlacement(QWidget* form)
{
    SaveFormPlacement(form, ProcessSettingsStore());
}

void SaveFormPlacement(QWidget* form, TSettingsStore& store)
{
    if (form == nullptr || !form->isWindow() || form->objectName().isEmpty())
        return;
    WindowPlacement p;
    p.ShowCommand = form->isMinimized() ? 2 : form->isMaximized() ? 3 : 1;
    QRect normal = form->frameGeometry();
    if (form->isMinimized() || form->isMaximized()) {
        const QRect client = form->normalGeometry();
        if (!client.isEmpty())
            normal = client;
    }
    p.Left = normal.x();
    p.Top = normal.y();
    p.Right = normal.x() + normal.width();
    p.Bottom = normal.y() + normal.height();
    const auto block = EncodeWindowPlacement(p);
    if (!store.openSection(kDesktopSection, true))
        return;
    store.writeBinary(form->objectName().toStdString(), block.data(), block.size());
    store.closeSection();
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
    if (!form->objectName().isEmpty() && store.openSection(kDesktopSection, false)) {
        std::array<uint8_t, kWindowPlacementSize> block {};
        if (store.readBinary(form->objectName().toStdString(), block.data(), block.size()))
            stored = DecodeWindowPlacement(block);
        store.closeSection();
    }
    if (stored && IsPlacementValid(*stored, screen.size())) {
        form->move(stored->Left, stored->Top);
        return;
    }
    const QRect frame = form->frameGeometry();
    form->move(screen.x() + (screen.width() - frame.width()) / 2, screen.y() + (screen.height() - frame.height()) / 2);
}

std::array<uint8_t, kWindowStateSize> EncodeWindowState(const TWindowStateRecord& r)
{
    std::vector<uint8_t> bytes;
    core::ByteWriter out(bytes);
    for (const int32_t v : { r.Left, r.Top, r.Width, r.Height, r.State, r.Extra1, r.Extra2, r.Extra3 })
        out.i32(v);
    std::array<uint8_t, kWindowStateSize> block {};
    std::memcpy(block.data(), bytes.data(), block.size());
    return block;
}

std::optional<TWindowStateRecord> DecodeWindowState(std::span<const uint8_t> bytes)
{
    if (bytes.size() != kWindowStateSize)
        return std::nullopt;
    core::ByteReader in(bytes);
    TWindowStateRecord r;
    r.Left = in.i32("left");
    r.Top = in.i32("top");
    r.Width = in.i32("width");
    r.Height = in.i32("height");
    r.State = in.i32("window state");
    r.Extra1 = in.i32("first extra");
    r.Extra2 = in.i32("second extra");
    r.Extra3 = in.i32("third extra");
    if (!in.ok())
        return std::nullopt;
    return r;
}

bool IsWindowStateValid(const TWindowStateRecord& r, const QSize& minimum)
{
    return r.Width >= minimum.width() && r.Height >= minimum.height() && r.State >= 0 && r.State <= 2;
}

std::optional<TWindowStateRecord> ReadWindowState(TSettingsStore& store, std::string_view name, const QSize& minimum)
{
    if (!store.openSection(kDesktopSection, false))
        return std::nullopt;
    std::array<uint8_t, kWindowStateSize> block {};
    std::optional<TWindowStateRecord> record;
    if (store.readBinary(name, block.data(), block.size()))
        record = DecodeWindowState(block);
    store.closeSection();
    if (record && !IsWindowStateValid(*record, minimum))
        record.reset();
    return record;
}

void WriteWindowState(TSettingsStore& store, std::string_view name, const TWindowStateRecord& record)
{
    const auto block = EncodeWindowState(record);
    if (!store.openSection(kDesktopSection, true))
        return;
    store.writeBinary(name, block.data(), block.size());
    store.closeSection();
}

TWindowStateRecord WindowStateOf(const QWidget& form)
{
    TWindowStateRecord r;
    r.State = form.isMaximized() ? 2 : form.isMinimized() ? 1 : 0;
    const QRect normal = form.normalGeometry().isValid() ? form.normalGeometry() : form.geometry();
    r.Left = normal.left();
    r.Top = normal.top();
    r.Width = normal.width();
    r.Height = normal.height();
    return r;
}

void ApplyWindowState(QWidget& form, const TWindowStateRecord& r)
{
    form.setGeometry(r.Left, r.Top, r.Width, r.Height);
    if (r.State == 2)
        form.setWindowState(Qt::WindowMaximized);
    else if (r.State == 1)
        form.setWindowState(Qt::WindowMinimized);
}
