#include "foundation/ui/placement.h"

#include <cstring>
#include <vector>

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "platform/core/bytes.h"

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
