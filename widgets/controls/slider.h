#pragma once

#include <QSlider>

// A track bar that can be drawn with a thin channel. skSlender (the initial kind) has no
// selection range and a thin channel; skStandard has the wide channel with the selection range
// SelStart..SelEnd highlighted in it. Everything else is the slider's own (range, position, page
// step, ticks, orientation, valueChanged).
class TSlider : public QSlider
{
    Q_OBJECT

public:
    enum TSliderKind
    {
        skSlender,
        skStandard
    };

    static constexpr int kSlenderChannel = 4; // channel thickness in pixels
    static constexpr int kStandardChannel = 10;

    explicit TSlider(QWidget* parent = nullptr);
    explicit TSlider(Qt::Orientation orientation, QWidget* parent = nullptr);

    TSliderKind Kind() const { return m_kind; }
    void SetKind(TSliderKind kind);

    int SelStart() const { return m_selStart; }
    int SelEnd() const { return m_selEnd; }
    void SetSelection(int start, int end);

    // The channel in widget coordinates, as the current kind draws it.
    QRect ChannelRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TSliderKind m_kind = skSlender;
    int m_selStart = 0;
    int m_selEnd = 0;
};
