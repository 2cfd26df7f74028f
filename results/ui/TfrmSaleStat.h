#pragma once

#include <QDialog>

class ListGrid;
class QButtonGroup;
class QChart;
class QChartView;
class QCheckBox;
class QComboBox;
class QPushButton;
class QTabWidget;
class TDM;

// "成交统计": the deals counted and summed by one or two levels of grouping,
// as a table with totals and as a bar, line or pie chart.
class TfrmSaleStat : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmSaleStat(TDM &dm, QWidget *parent = nullptr);

    // The chart as drawn last (for printing, saving and pictures of it).
    QChartView *chartView() const { return m_chartView; }

public slots:
    // "统计": computes the table and redraws the chart; false with the
    // message shown when the levels are the same or the read fails.
    bool compute();
    void redrawChart();
    void printChart();
    void saveChart();
    void previewTable();

private:
    int level1() const;
    int level2() const;
    // The shaded look of "3D" on the series just drawn.
    void applyShading();

    friend class TestGuiSaleStat;
    TDM &m_dm;
    QButtonGroup *m_level1;
    QButtonGroup *m_level2;
    QPushButton *m_btnCompute;
    QTabWidget *m_tabs;
    ListGrid *m_grid;
    QPushButton *m_btnPreview;
    QPushButton *m_btnExit;
    QComboBox *m_chartType;
    QComboBox *m_measure;
    QCheckBox *m_check3D;
    QCheckBox *m_checkLegend;
    QPushButton *m_btnPrint;
    QPushButton *m_btnSave;
    QChartView *m_chartView;
    QChart *m_chart;
    // The levels of the rows shown (the buttons may have moved since).
    int m_shownLevel1;
    int m_shownLevel2;
};

// Opens the deal statistics modally (main menu "成交分项统计").
void ShowSaleStat(QWidget *parent, TDM &dm);
