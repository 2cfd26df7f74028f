/*
 * Builds the deal statistics window: the operator picks a first and an optional second grouping,
 * compute() asks SaleStat for the rows and puts them in a grid, and redrawChart() turns those grid
 * rows into a bar, line or pie chart of the chosen measure. The levels of the shown rows are kept
 * apart from the buttons, so the chart, the table title and the preview follow the grid even after
 * the buttons move. Every redraw builds a new QChart; the helpers in the anonymous namespace build
 * its axes, and applyShading gives bars and slices gradients when 3D is ticked. Printing renders
 * the chart view onto the page, and saving writes a grab of it as PNG.
 */
#include "results/ui/TfrmSaleStat.h"

#include "app/GridColumn.h"

#include "app/TDM.h"
#include "app/ui/ListGrid.h"
#include "app/ui/MsgBox.h"
#include "documents/ui/TablePreview.h"
#include "results/SaleStatStore.h"

#include <QAbstractBarSeries>
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QButtonGroup>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLegendMarker>
#include <QGraphicsSimpleTextItem>
#include <QLineSeries>
#include <QPainter>
#include <QPieSeries>
#include <QPieSlice>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QSaveFile>
#include <QStackedBarSeries>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace {

// The second level's "不分类" button: QButtonGroup keeps -1 for itself.
constexpr int kNoLevelId = 99;

// These values are the item indexes of the chart-type combo box, which is filled in the same
// order.
enum ChartType { Bar = 0, Line, Pie };

// Category axis texts must differ: an empty or repeated label gets blanks.
QStringList distinctLabels(const QList<SaleStat::ChartPoint> &points)
{
    // A label already taken is padded with spaces until it is new: "A", "", "A", "" become "A", "
    // ", "A ", "  ".
    QStringList out;
    for (const SaleStat::ChartPoint &p : points) {
        QString label = p.label.isEmpty() ? QStringLiteral(" ") : p.label;
        while (out.contains(label))
            label += QLatin1Char(' ');
        out << label;
    }
    return out;
}

// Labels of many categories would overlap: slant them.
void fitCategoryLabels(QBarCategoryAxis *axis, const QStringList &labels)
{
    int longest = 0;
    for (const QString &l : labels)
        longest = std::max(longest, int(l.size()));
    // Labels count as at least two characters wide; for example 12 labels of four characters give
    // 48, past 40, so they slant, while 20 one-character labels give 40 and stay level.
    if (labels.size() * std::max(longest, 2) > 40)
        axis->setLabelsAngle(-45);
}

// The value axis from zero to the largest value, with ticks and labels a
// reader takes in at a glance: whole counts, whole amounts once they are large.
QValueAxis *valueAxis(double top, bool count, double headroom)
{
    auto *axis = new QValueAxis;
    // Small counts get one tick per whole number: a top of 7 with headroom 1.1 gives ceil(7.7) =
    // 8, a range 0 to 8 and 9 ticks; a top of 0 still gives a range 0 to 1.
    if (count && top <= 10) {
        const int most = std::max(1, int(std::ceil(top * headroom)));
        axis->setRange(0, most);
        axis->setTickCount(most + 1);
    } else {
        // An all-zero measure gets a range of 0 to 1, so the axis never collapses; otherwise the
        // top plus headroom is widened to round tick values.
        axis->setRange(0, top > 0 ? top * headroom : 1);
        axis->applyNiceNumbers();
    }
    // Counts and values of 100 or more print without decimals; smaller amounts keep two, so a top
    // of 3.5 shows 0.00 to 4.00.
    axis->setLabelFormat(count || top >= 100 ? QStringLiteral("%.0f") : QStringLiteral("%.2f"));
    return axis;
}

// The category axis of the points below and the measure's axis at the left.
std::pair<QBarCategoryAxis *, QValueAxis *> addAxes(QChart *chart, const QList<SaleStat::ChartPoint> &points,
                                                    double top, bool count, double headroom, const QString &title)
{
    // The returned axes are added to the chart but not yet attached; each caller attaches its
    // series to them.
    const QStringList labels = distinctLabels(points);
    auto *axisX = new QBarCategoryAxis;
    axisX->append(labels);
    fitCategoryLabels(axisX, labels);
    QValueAxis *axisY = valueAxis(top, count, headroom);
    axisY->setTitleText(title);
    chart->addAxis(axisX, Qt::AlignBottom);
    chart->addAxis(axisY, Qt::AlignLeft);
    return {axisX, axisY};
}

} // namespace

TfrmSaleStat::TfrmSaleStat(TDM &dm, QWidget *parent)
    : QDialog(parent), m_dm(dm), m_shownLevel1(SaleStat::Year), m_shownLevel2(SaleStat::NoLevel)
{
    setWindowTitle(QStringLiteral("成交统计"));
    setModal(true);
    resize(960, 680);

    auto *heading = new QLabel(QStringLiteral("土地成交统计报表"), this);
    QFont headingFont = heading->font();
    headingFont.setPointSizeF(headingFont.pointSizeF() * 1.6);
    headingFont.setBold(true);
    heading->setFont(headingFont);
    heading->setAlignment(Qt::AlignCenter);

    const auto &dims = SaleStat::dimensions();
    auto *box1 = new QGroupBox(QStringLiteral("一级统计分类"), this);
    box1->setObjectName(QStringLiteral("grpLevel1"));
    auto *grid1 = new QGridLayout(box1);
    m_level1 = new QButtonGroup(this);
    m_level1->setExclusive(true);
    int n = 0;
    // Only dimensions with a first-level text get a button, three to a row; the button ID is the
    // dimension's index, so checkedId() can be passed to SaleStat unchanged.
    for (int i = 0; i < dims.size(); ++i) {
        if (dims.at(i).firstButton.isEmpty())
            continue;
        auto *b = new QRadioButton(dims.at(i).firstButton, box1);
        m_level1->addButton(b, i);
        grid1->addWidget(b, n / 3, n % 3);
        ++n;
    }
    // The first level opens on Year, matching the columns and title given to the grid below.
    m_level1->button(SaleStat::Year)->setChecked(true);

    auto *box2 = new QGroupBox(QStringLiteral("二级统计分类"), this);
    box2->setObjectName(QStringLiteral("grpLevel2"));
    auto *grid2 = new QGridLayout(box2);
    m_level2 = new QButtonGroup(this);
    m_level2->setExclusive(true);
    n = 0;
    // Every dimension gets a second-level button, four to a row, with the same index as its ID.
    for (int i = 0; i < dims.size(); ++i) {
        auto *b = new QRadioButton(dims.at(i).secondButton, box2);
        m_level2->addButton(b, i);
        grid2->addWidget(b, n / 4, n % 4);
        ++n;
    }
    auto *none = new QRadioButton(SaleStat::noLevelButton(), box2);
    // The "不分类" button comes last, in the next free cell, and starts checked, so the window opens
    // as Year with no second level.
    m_level2->addButton(none, kNoLevelId);
    grid2->addWidget(none, n / 4, n % 4);
    none->setChecked(true);

    m_btnCompute = new QPushButton(QStringLiteral("统计"), this);
    m_btnCompute->setMinimumHeight(48);
    connect(m_btnCompute, &QPushButton::clicked, this, &TfrmSaleStat::compute);

    auto *levels = new QHBoxLayout;
    levels->addWidget(box1, 3);
    levels->addWidget(box2, 4);
    levels->addWidget(m_btnCompute);

    // The table page.
    m_tabs = new QTabWidget(this);
    auto *tablePage = new QWidget(m_tabs);
    m_grid = new ListGrid(tablePage);
    // The empty grid shows the columns of the default Year/NoLevel choice until the first
    // compute().
    m_grid->setColumns(SaleStat::columns(SaleStat::Year, SaleStat::NoLevel));
    m_grid->setExportTitle(SaleStat::previewTitle(SaleStat::Year, SaleStat::NoLevel));
    m_btnPreview = new QPushButton(QStringLiteral("打印预览"), tablePage);
    m_btnExit = new QPushButton(QStringLiteral("退出(&X)"), tablePage);
    connect(m_btnPreview, &QPushButton::clicked, this, &TfrmSaleStat::previewTable);
    connect(m_btnExit, &QPushButton::clicked, this, &QDialog::reject);
    auto *tableButtons = new QHBoxLayout;
    tableButtons->addWidget(m_btnPreview);
    tableButtons->addStretch();
    tableButtons->addWidget(m_btnExit);
    auto *tableLayout = new QVBoxLayout(tablePage);
    tableLayout->addWidget(m_grid, 1);
    tableLayout->addLayout(tableButtons);
    m_tabs->addTab(tablePage, QStringLiteral("统计数据表"));

    // The chart page.
    auto *chartPage = new QWidget(m_tabs);
    m_chartType = new QComboBox(chartPage);
    m_chartType->addItems({QStringLiteral("柱状对比图"), QStringLiteral("线型趋势图"), QStringLiteral("饼状图")});
    m_measure = new QComboBox(chartPage);
    m_measure->addItems(SaleStat::measureNames());
    m_check3D = new QCheckBox(QStringLiteral("3D"), chartPage);
    m_check3D->setChecked(true);
    m_checkLegend = new QCheckBox(QStringLiteral("显示分类"), chartPage);
    m_checkLegend->setChecked(true);
    m_btnPrint = new QPushButton(QStringLiteral("输出到打印机"), chartPage);
    m_btnSave = new QPushButton(QStringLiteral("输出到文件"), chartPage);
    auto *typeLabel = new QLabel(QStringLiteral("图形类型"), chartPage);
    typeLabel->setBuddy(m_chartType);
    auto *measureLabel = new QLabel(QStringLiteral("绘图指标"), chartPage);
    measureLabel->setBuddy(m_measure);
    auto *chartTools = new QHBoxLayout;
    chartTools->addWidget(typeLabel);
    chartTools->addWidget(m_chartType);
    chartTools->addSpacing(12);
    chartTools->addWidget(measureLabel);
    chartTools->addWidget(m_measure);
    chartTools->addSpacing(12);
    chartTools->addWidget(m_check3D);
    chartTools->addWidget(m_checkLegend);
    chartTools->addStretch();
    chartTools->addWidget(m_btnPrint);
    chartTools->addWidget(m_btnSave);

    m_chart = new QChart;
    m_chart->setAnimationOptions(QChart::NoAnimation);
    m_chart->legend()->setAlignment(Qt::AlignRight);
    m_chartView = new QChartView(m_chart, chartPage);
    m_chartView->setRenderHint(QPainter::Antialiasing);
    auto *chartLayout = new QVBoxLayout(chartPage);
    chartLayout->addLayout(chartTools);
    chartLayout->addWidget(m_chartView, 1);
    m_tabs->addTab(chartPage, QStringLiteral("统计图"));

    // Changing the chart type, the measure or 3D redraws from the rows already in the grid,
    // without reading the database again.
    connect(m_chartType, &QComboBox::currentIndexChanged, this, &TfrmSaleStat::redrawChart);
    connect(m_measure, &QComboBox::currentIndexChanged, this, &TfrmSaleStat::redrawChart);
    connect(m_check3D, &QCheckBox::toggled, this, &TfrmSaleStat::redrawChart);
    // The legend is only shown or hidden on the current chart; redrawChart reads the same box for
    // each new chart.
    connect(m_checkLegend, &QCheckBox::toggled, this, [this](bool on) { m_chart->legend()->setVisible(on); });
    connect(m_btnPrint, &QPushButton::clicked, this, &TfrmSaleStat::printChart);
    connect(m_btnSave, &QPushButton::clicked, this, &TfrmSaleStat::saveChart);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addLayout(levels);
    layout->addWidget(m_tabs, 1);
}

int TfrmSaleStat::level1() const
{
    return m_level1->checkedId();
}

int TfrmSaleStat::level2() const
{
    const int id = m_level2->checkedId();
    // The "不分类" button's ID is turned back into SaleStat::NoLevel, since the group itself could
    // not hold that ID.
    return id == kNoLevelId ? SaleStat::NoLevel : id;
}

bool TfrmSaleStat::compute()
{
    // On failure the message is shown and the table, chart and shown levels keep the previous
    // result.
    const SaleStat::Result result = SaleStat::compute(m_dm, level1(), level2());
    if (!result.ok) {
        MsgBox::information(this, result.error);
        return false;
    }
    // The levels are taken from the result, and the chart and preview title use these rather than
    // the buttons from now on.
    m_shownLevel1 = result.level1;
    m_shownLevel2 = result.level2;
    // Columns first, then records, so the records land in columns of the new grouping; the export
    // title follows the same levels.
    m_grid->setColumns(SaleStat::columns(result.level1, result.level2));
    m_grid->model()->setRecords(result.rows);
    m_grid->setExportTitle(SaleStat::previewTitle(result.level1, result.level2));
    redrawChart();
    return true;
}

void TfrmSaleStat::redrawChart()
{
    // A fresh chart each time: axes taken off a chart leave their drawing
    // behind until the event loop deletes it, and a picture taken before
    // then shows both.
    QChart *old = m_chart;
    // The new chart goes into the view before the old one is deleted, so the view never holds a
    // deleted chart; its series and axes go with it.
    m_chart = new QChart;
    m_chart->setAnimationOptions(QChart::NoAnimation);
    m_chart->legend()->setAlignment(Qt::AlignRight);
    m_chart->setTitle(QString());
    m_chartView->setChart(m_chart);
    delete old;

    // The chart is drawn from the rows the grid holds, in the grid's row order, not from a fresh
    // read.
    const RecordTableModel *model = m_grid->model();
    QList<QSqlRecord> rows;
    for (int r = 0; r < model->rowCount(); ++r)
        rows.append(model->record(r));
    // The measure combo was filled from SaleStat::measureNames(), so its index is taken as the
    // Measure value.
    const auto measure = SaleStat::Measure(m_measure->currentIndex());
    const QList<SaleStat::ChartPoint> points = SaleStat::chartPoints(rows, m_shownLevel1, m_shownLevel2, measure);
    const QString measureName = m_measure->currentText();
    const bool shaded = m_check3D->isChecked();

    // The largest value sizes the value axis; with no points or only negative values it stays 0.
    double top = 0;
    for (const SaleStat::ChartPoint &p : points)
        top = std::max(top, p.value);

    switch (m_chartType->currentIndex()) {
    case Bar: {
        // One set per category, each only in its own place, so every bar has
        // its colour and the legend names the categories.
        auto *series = new QStackedBarSeries;
        series->setName(measureName);
        for (int i = 0; i < points.size(); ++i) {
            auto *set = new QBarSet(points.at(i).label);
            for (int j = 0; j < points.size(); ++j)
                set->append(i == j ? points.at(i).value : 0.0);
            series->append(set);
        }
        series->setBarWidth(0.6);
        m_chart->addSeries(series);
        // Bars get no headroom (1.0); the line chart below uses 1.1 so the figures above the
        // highest point stay inside the plot.
        const auto [axisX, axisY] = addAxes(m_chart, points, top, measure == SaleStat::Count, 1.0, measureName);
        series->attachAxis(axisX);
        series->attachAxis(axisY);
        break;
    }
    case Line: {
        const auto [axisX, axisY] = addAxes(m_chart, points, top, measure == SaleStat::Count, 1.1, measureName);
        if (shaded) {
            // A soft shadow a little below and to the right of the line.
            auto *shadow = new QLineSeries;
            // The shadow is drawn 1.5% of the axis span lower: an axis from 0 to 200 moves it down
            // 3, and 0.04 of a category to the right.
            const double dy = (axisY->max() - axisY->min()) * 0.015;
            for (int i = 0; i < points.size(); ++i)
                shadow->append(i + 0.04, points.at(i).value - dy);
            shadow->setPen(QPen(QColor(60, 60, 60, 70), 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            m_chart->addSeries(shadow);
            shadow->attachAxis(axisX);
            shadow->attachAxis(axisY);
            // The shadow's legend marker is hidden so the legend names only the measure.
            const auto markers = m_chart->legend()->markers(shadow);
            for (QLegendMarker *marker : markers)
                marker->setVisible(false);
        }
        auto *series = new QLineSeries;
        series->setName(measureName);
        for (int i = 0; i < points.size(); ++i)
            series->append(i, points.at(i).value);
        m_chart->addSeries(series);
        series->attachAxis(axisX);
        series->attachAxis(axisY);
        series->setPen(QPen(Qt::blue, shaded ? 3 : 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        series->setPointsVisible(true);
        // The labels show each figure as the table does ("@yPoint" would
        // round 660098.72 to 660099), placed over their points whenever the
        // plot area moves.
        if (points.size() <= 24) {
            // The text items are children of m_chart, so they are deleted with it at the next
            // redraw.
            QList<QGraphicsSimpleTextItem *> labels;
            for (const SaleStat::ChartPoint &p : points) {
                auto *label = new QGraphicsSimpleTextItem(
                    formatNumber(p.value, measure == SaleStat::Count ? QStringLiteral("0") : QStringLiteral("0.00")),
                    m_chart);
                label->setFont(m_chart->font());
                labels << label;
            }
            // The lambda keeps its own copies of the label list and the points; the connection's
            // context is m_chart, so it ends when this chart is deleted.
            auto place = [chart = m_chart, series, labels, points] {
                for (int i = 0; i < labels.size(); ++i) {
                    const QPointF at = chart->mapToPosition(QPointF(i, points.at(i).value), series);
                    const QRectF box = labels.at(i)->boundingRect();
                    labels.at(i)->setPos(at.x() - box.width() / 2, at.y() - box.height() - 4);
                }
            };
            connect(m_chart, &QChart::plotAreaChanged, m_chart, place);
            // Called once now because the plot area may already be laid out and no change signal
            // would come.
            place();
        }
        break;
    }
    case Pie: {
        auto *series = new QPieSeries;
        series->setName(measureName);
        for (const SaleStat::ChartPoint &p : points)
            series->append(p.label, p.value);
        series->setPieSize(0.7);
        m_chart->addSeries(series);
        // Names beside the slices while they fit; the legend names them all.
        const bool labels = points.size() <= 16;
        const auto slices = series->slices();
        for (QPieSlice *slice : slices) {
            // percentage() is a fraction of the whole, so 0.02 hides labels on slices under 2%,
            // and more than 16 slices show no labels at all.
            slice->setLabelVisible(labels && slice->percentage() >= 0.02);
            slice->setLabelArmLengthFactor(0.12);
        }
        break;
    }
    }
    // Shading runs after every series is in the chart, because it starts from the colours the
    // chart gave each set and slice; line series are left as drawn.
    if (shaded)
        applyShading();
    m_chart->legend()->setVisible(m_checkLegend->isChecked());
}

void TfrmSaleStat::applyShading()
{
    const auto seriesList = m_chart->series();
    for (QAbstractSeries *s : seriesList) {
        if (auto *bars = qobject_cast<QAbstractBarSeries *>(s)) {
            const auto sets = bars->barSets();
            for (QBarSet *set : sets) {
                // Lit from the left: a light face turning dark at the right edge.
                const QColor base = set->color();
                // ObjectBoundingMode makes 0 to 1 span each bar's own box, so every bar gets the
                // whole light-to-dark sweep whatever its size.
                QLinearGradient g(0, 0, 1, 0);
                g.setCoordinateMode(QGradient::ObjectBoundingMode);
                g.setColorAt(0.0, base.lighter(160));
                g.setColorAt(0.45, base);
                g.setColorAt(0.8, base.darker(130));
                g.setColorAt(1.0, base.darker(190));
                set->setBrush(g);
                set->setPen(QPen(base.darker(200), 1));
            }
        } else if (auto *pie = qobject_cast<QPieSeries *>(s)) {
            const auto slices = pie->slices();
            for (QPieSlice *slice : slices) {
                const QColor base = slice->color();
                // The light spot sits up and left of each slice's box centre, fading to a darker
                // edge.
                QRadialGradient g(0.35, 0.35, 0.9);
                g.setCoordinateMode(QGradient::ObjectBoundingMode);
                g.setColorAt(0.0, base.lighter(150));
                g.setColorAt(0.6, base);
                g.setColorAt(1.0, base.darker(160));
                slice->setBrush(g);
                slice->setPen(QPen(base.darker(200), 1.5));
            }
        }
    }
}

void TfrmSaleStat::printChart()
{
    // Landscape and high resolution; nothing is printed if the print dialog is cancelled.
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(QPageLayout::Landscape);
    printer.setDocName(windowTitle());
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    QPainter painter;
    if (!painter.begin(&printer)) {
        MsgBox::error(this, QStringLiteral("打印机无法开始打印！"));
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    // The visible part of the chart view is scaled onto the printable page keeping its
    // proportions.
    m_chartView->render(&painter, QRectF(painter.viewport()), m_chartView->viewport()->rect(), Qt::KeepAspectRatio);
    painter.end();
}

void TfrmSaleStat::saveChart()
{
    QString path = FileDialog::getSaveFileName(this, QStringLiteral("选择存储位置以及图片文件名称"),
                                               QStringLiteral("PNG 图片 (*.png)"));
    if (path.isEmpty())
        return;
    // A name without a png suffix gets one: "stat" becomes "stat.png" and "stat.jpg" becomes
    // "stat.jpg.png".
    if (QFileInfo(path).suffix().compare(QStringLiteral("png"), Qt::CaseInsensitive) != 0)
        path += QStringLiteral(".png");
    const QPixmap picture = m_chartView->grab();
    QSaveFile file(path);
    // QSaveFile writes beside the target and replaces it only on commit(), so a failed write or
    // encode leaves any existing file as it was.
    if (!file.open(QIODevice::WriteOnly) || !picture.save(&file, "PNG") || !file.commit()) {
        MsgBox::error(this, QStringLiteral("图片文件保存失败：") + QDir::toNativeSeparators(path) + QLatin1Char('\n') +
                                file.errorString());
    }
}

void TfrmSaleStat::previewTable()
{
    // Titled by the shown levels, so the preview matches the grid even if the buttons changed
    // since the last compute().
    PreviewTable(this, SaleStat::previewTitle(m_shownLevel1, m_shownLevel2), m_grid->view());
}

void ShowSaleStat(QWidget *parent, TDM &dm)
{
    TfrmSaleStat form(dm, parent);
    form.exec();
}
