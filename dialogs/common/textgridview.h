#pragma once

#include <vector>

#include <QString>
#include <QStringList>
#include <QWidget>

// A read-only grid of two text columns without fixed cells, lines or scroll bars, drawn as the
// analysis dialogs draw their grids: the window colour behind, column 0 left-aligned one pixel
// from the cell's edge, column 1 centred (or left-aligned), texts centred vertically and shortened
// with a trailing ellipsis; a row marked grey is drawn in the grey-text colour.
class TTextGridView : public QWidget
{
public:
    explicit TTextGridView(QWidget* parent = nullptr);

    void SetColumn0Width(int width);
    void SetRowHeights(const std::vector<int>& heights);
    void SetTexts(const QStringList& column0, const QStringList& column1);
    void SetRowGrey(int row, bool grey);
    void SetColumn1Centred(bool centred);

    int Column0Width() const { return m_column0; }
    // Column 1 spans the rest of the client width less one pixel.
    int Column1Width() const { return width() - m_column0 - 1; }
    int RowTop(int row) const;
    int RowHeight(int row) const;
    QString Text(int column, int row) const;
    bool RowGrey(int row) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_column0 = 124;
    bool m_centred = true;
    std::vector<int> m_heights;
    QStringList m_texts[2];
    std::vector<bool> m_grey;
};
