#pragma once

#include "pages/hrv/summarytables.h"
#include "pages/hrv/varsubpage.h"

class QComboBox;
class QTableWidget;

// The summary sub-page "Сводные таблицы ВРС": the period cut into equal pieces, a row of time or
// frequency measures per piece, with the table console's kind and step.
class TVarTablesPage : public TVarTableSubPage
{
public:
    explicit TVarTablesPage(TVarFrame& frame);

    void Recompute(bool clear) override;
    void Enter(bool beats) override;
    void ConsoleResized(TCollapsePanel* console) override;

    QTableWidget* TablesGrid = nullptr;
    QComboBox* TblKindCombo = nullptr;
    QComboBox* TblStepCombo = nullptr;

    void TablesGridSelectCell(int row);
    void TblStepComboChange();
    void TablesConsoleResize();
    const TSummaryTables& SummaryTables() const { return m_summary; }

private:
    void buildView(QWidget* functions);

    TSummaryTables m_summary;
    bool m_filling = false;
};
