#pragma once

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QString>

#include "foundation/colortable.h"
#include "gui/report/reportcomponents.h"

namespace gui {

enum class BandKind
{
    PageHeader, // at the top of every page (of the first only with the form's option)
    PageFooter, // at the bottom of every page (of the last only with the form's option)
    Title, // on the first page of the form, under the page header
    ColumnHeader, // on every page, under the page header and the titles
    Detail, // once per pass of the form
    Strings, // once per line of its line list
    Child, // right after its parent, when the parent printed and the child is enabled
};

enum BandSide : unsigned
{
    SideTop = 1,
    SideBottom = 2,
    SideLeft = 4,
    SideRight = 8,
    SidesAll = 15,
};

struct BandFrame
{
    unsigned Sides = 0; // BandSide flags
    int Width = 1; // device pixels
    TColor Color = 0;
};

// One line of a strings band: its text and the object the form hung on it.
struct StringsLine
{
    QString Text;
    std::any Object;
};

// A band of a report form: a horizontal strip with its components. Heights are native units
// (0.1 mm); handlers may change them before the band prints.
class ReportBand
{
public:
    ReportBand(BandKind kind, QString name);

    QString Name; // for the form's own use and the logs of tests
    BandKind Kind;
    double Height = 0;
    bool Enabled = true;
    std::optional<TColor> Color; // none: not filled
    BandFrame Frame;
    // May suppress the band (and so its children) by setting `print` to false.
    std::function<void(ReportBand&, bool& print)> BeforePrint;
    std::function<void(ReportBand&)> AfterPrint;
    std::vector<StringsLine> Lines; // a strings band's lines

    // The line a strings band is printing (-1 outside its printing).
    int CurrentLine() const { return m_currentLine; }
    const StringsLine* CurrentItem() const;

    template <class T> T& Add()
    {
        m_components.push_back(std::make_unique<T>());
        return static_cast<T&>(*m_components.back());
    }
    const std::vector<std::unique_ptr<ReportComponent>>& Components() const { return m_components; }

    // The child band chained under this one (owned by the form), or null.
    ReportBand* Child() const { return m_child; }
    void SetChild(ReportBand* child) { m_child = child; }

private:
    friend class FormPass;
    std::vector<std::unique_ptr<ReportComponent>> m_components;
    ReportBand* m_child = nullptr;
    int m_currentLine = -1;
};

} // namespace gui
