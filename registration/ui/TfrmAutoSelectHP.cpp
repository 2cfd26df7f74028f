/*
 * Runs a borderless second-screen window in which a bidder picks a paddle number. A 200 ms poll
 * timer takes display-work requests from the exchange files. An init request resets the window to
 * the idle caption and background; any other request loads the announcement's free paddles from
 * PaddleStore into a square grid. The bidder either clicks a cell or lets the 250 ms draw timer
 * move the current cell at random until stopped. The grid's current cell is the one selection that
 * currentPaddle, the hint and confirm all read. Confirming writes the number back through the
 * exchange files and returns to idle.
 */
#include "registration/ui/TfrmAutoSelectHP.h"

#include "app/SysParams.h"
#include "app/TDM.h"
#include "app/ui/MsgBox.h"
#include "app/ui/SecondScreen.h"
#include "exchange/ExchangeFiles.h"
#include "registration/PaddleStore.h"
#include "registration/SelfChoice.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRandomGenerator>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTimer>

namespace {

// Backs openWindow. QPointer becomes null by itself when the widget is deleted, and closeEvent
// clears it earlier so a window that is closing is not reused.
QPointer<TfrmAutoSelectHP> s_window;

// Heights of the title band above the grid and the button band below it.
constexpr int kTitleBand = 110;
constexpr int kButtonBand = 90;


// Hint text for a chosen paddle: code 27 puts 27 into the caption's placeholder.
QString chosenText(int code)
{
    return QStringLiteral("已选中[%1]号").arg(code);
}

// White text on a transparent background lets the painted background picture show through; the
// caller sets the geometry later in layoutParts.
QLabel *makeLabel(QWidget *parent, const char *name, int pointSize, bool bold)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setTextFormat(Qt::PlainText); // the house's name comes from the parameters
    label->setAlignment(Qt::AlignCenter);
    QFont f = label->font();
    f.setPointSize(pointSize);
    f.setBold(bold);
    label->setFont(f);
    label->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    return label;
}

// Focus never moves to these buttons, so a click does not take the current cell away from the
// grid.
QPushButton *choiceButton(QWidget *parent, const char *name, const QString &text)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    QFont f = button->font();
    f.setPointSize(16);
    f.setBold(true);
    button->setFont(f);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

// Paints each cell as a square of the grid colour with 3 pixels of the
// background between cells; the current cell stands out.
class PaddleCellDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Draws each item's own background colour and font, as set in fillGrid, instead of the style's
    // selection look.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // fillGrid makes every row and column g.cell + 3 pixels, so trimming 3 off the right and
        // bottom leaves a painted square of exactly g.cell.
        const QRect r = option.rect.adjusted(0, 0, -3, -3);
        const auto *view = qobject_cast<const QAbstractItemView *>(option.widget);
        // Empty padding cells never get the highlight, even when current, so a cell with no paddle
        // never looks chosen.
        const bool current = view && view->currentIndex() == index && !index.data().toString().isEmpty();
        // save and restore keep this cell's pen and font from leaking into the painting of other
        // cells.
        painter->save();
        painter->fillRect(r, current ? QColor(0xc0, 0x39, 0x2b) : index.data(Qt::BackgroundRole).value<QBrush>().color());
        painter->setPen(current ? Qt::white : Qt::black);
        painter->setFont(index.data(Qt::FontRole).value<QFont>());
        painter->drawText(r, Qt::AlignCenter, index.data().toString());
        painter->restore();
    }
};

} // namespace

// Builds all parts, goes straight to idle and starts polling. It then registers itself as the open
// window. The size is fixed because layoutParts and fillGrid compute every position from kWidth,
// kHeight and the two bands.
TfrmAutoSelectHP::TfrmAutoSelectHP(TDM &dm, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
    , m_dm(dm)
{
    setObjectName(QStringLiteral("TfrmAutoSelectHP"));
    setWindowTitle(QStringLiteral("竞买人主动选号窗口"));
    // Closing frees the window, which also nulls s_window, so the next ShowAutoSelectHP builds a
    // fresh one.
    setAttribute(Qt::WA_DeleteOnClose);
    // The desk ends the program; this window never keeps it running.
    setAttribute(Qt::WA_QuitOnClose, false);
    setFixedSize(kWidth, kHeight);

    m_title = makeLabel(this, "lblTitle", 36, true);
    m_idleCaption = makeLabel(this, "lblIdle", 48, true);
    m_idleCaption->setText(QStringLiteral("竞买人自主选号系统"));
    // This 220-point label covers the grid area and shows the drawn number while a random draw
    // runs.
    m_bigNumber = makeLabel(this, "lblBigNumber", 220, true);
    m_hint = makeLabel(this, "lblHint", 20, true);
    // Left alignment suits the hint's place at the left end of the button band.
    m_hint->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);

    m_grid = new QTableWidget(this);
    m_grid->setObjectName(QStringLiteral("gridHP"));
    m_grid->horizontalHeader()->hide();
    m_grid->verticalHeader()->hide();
    m_grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Cells are read-only; the current cell moves only by clicks and by drawOne.
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setFrameShape(QFrame::NoFrame);
    m_grid->setFocusPolicy(Qt::NoFocus);
    m_grid->setStyleSheet(QStringLiteral("QTableWidget { background: transparent; }"));
    m_grid->setShowGrid(false);
    m_grid->setItemDelegate(new PaddleCellDelegate(m_grid));

    m_btnSelf = choiceButton(this, "btnSelf", QStringLiteral("自主选号"));
    m_btnRandom = choiceButton(this, "btnRandom", QStringLiteral("随机选号"));
    m_btnStop = choiceButton(this, "btnStop", QStringLiteral("停止选号"));
    m_btnConfirm = choiceButton(this, "btnConfirm", QStringLiteral("选中确认"));

    // Clicking makes the cell current before this runs, so the hint shows its number. Empty cells
    // leave the hint as it was, because currentPaddle returns -1 for them.
    connect(m_grid, &QTableWidget::cellClicked, this, [this](int, int) { showCurrentAsChosen(); });
    connect(m_btnSelf, &QPushButton::clicked, this, &TfrmAutoSelectHP::chooseByHand);
    connect(m_btnRandom, &QPushButton::clicked, this, &TfrmAutoSelectHP::startDrawing);
    connect(m_btnStop, &QPushButton::clicked, this, &TfrmAutoSelectHP::stopDrawing);
    connect(m_btnConfirm, &QPushButton::clicked, this, &TfrmAutoSelectHP::confirm);

    m_draw = new QTimer(this);
    m_draw->setInterval(250);
    connect(m_draw, &QTimer::timeout, this, &TfrmAutoSelectHP::drawOne);
    m_poll = new QTimer(this);
    m_poll->setInterval(200);
    connect(m_poll, &QTimer::timeout, this, &TfrmAutoSelectHP::poll);

    // Idle is set before polling starts, so the first request always meets a defined state.
    showIdle();
    m_poll->start();
    s_window = this;
}

// Restores the mouse even when the window is deleted without a close, as by deleteLater when the
// application quits.
TfrmAutoSelectHP::~TfrmAutoSelectHP()
{
    SecondScreen::restoreMouse();
}

TfrmAutoSelectHP *TfrmAutoSelectHP::openWindow()
{
    return s_window.data();
}

// Reads the number back from the current cell's text, so drawn and clicked cells behave alike. The
// result is -1 while idle, with no current cell, or on a padding cell, whose empty text fails
// toInt.
int TfrmAutoSelectHP::currentPaddle() const
{
    const QTableWidgetItem *item = m_grid->currentItem();
    if (!item || m_idle)
        return -1;
    bool ok = false;
    const int code = item->text().toInt(&ok);
    return ok ? code : -1;
}

bool TfrmAutoSelectHP::isDrawing() const
{
    return m_draw->isActive();
}

void TfrmAutoSelectHP::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // Falls back to a dark blue fill when the background picture could not be loaded; otherwise
    // the picture is stretched over the whole window.
    if (m_background.isNull())
        p.fillRect(rect(), QColor(0x12, 0x2a, 0x4a));
    else
        p.drawPixmap(rect(), m_background);
}

void TfrmAutoSelectHP::closeEvent(QCloseEvent *event)
{
    // Stopping both timers first keeps poll and drawOne from running during teardown.
    m_poll->stop();
    m_draw->stop();
    // The pointer is cleared only if it still names this window.
    if (s_window == this)
        s_window = nullptr;
    SecondScreen::restoreMouse();
    event->accept();
}

void TfrmAutoSelectHP::poll()
{
    // Takes at most one request per tick; an empty result means nothing is pending.
    const std::optional<ExchangeFiles::DisplayWorkRequest> request = ExchangeFiles::takeDisplayWork();
    if (!request)
        return;
    if (request->init)
        showIdle();
    else
        showPaddles(request->pubId);
}

void TfrmAutoSelectHP::showIdle()
{
    m_draw->stop();
    m_idle = true;
    m_pubId = -1;
    // With the offer and grid cleared, currentPaddle returns -1, so confirm and the draw do
    // nothing while idle.
    m_codes.clear();
    m_grid->clear();
    m_grid->setRowCount(0);
    m_grid->setColumnCount(0);
    // The picture may have been replaced in the parameters since last time.
    m_background = QPixmap(paddleSelectBackgroundFile());
    m_title->setText(Para().entName);
    m_idleCaption->show();
    // Only the title and idle caption remain visible.
    for (QWidget *w : {static_cast<QWidget *>(m_grid), static_cast<QWidget *>(m_bigNumber),
                       static_cast<QWidget *>(m_hint), static_cast<QWidget *>(m_btnSelf),
                       static_cast<QWidget *>(m_btnRandom), static_cast<QWidget *>(m_btnStop),
                       static_cast<QWidget *>(m_btnConfirm)})
        w->hide();
    layoutParts();
    update();
    // The choice is over: the desk's pointer goes back to its own screen.
    SecondScreen::restoreMouse();
}

void TfrmAutoSelectHP::showPaddles(int pubId)
{
    QString error;
    const std::optional<QList<int>> codes = PaddleStore::freePaddles(m_dm, pubId, &error);
    // On a read failure the previous state stays. Polling pauses while the modal box is open,
    // because the box's event loop would otherwise keep firing poll and could open further boxes.
    if (!codes) {
        m_poll->stop();
        MsgBox::error(this, QStringLiteral("读取数据发生错误！"));
        m_poll->start();
        return;
    }
    // Any running draw stops, since the grid is rebuilt and an old index would point at a
    // different paddle.
    m_draw->stop();
    m_idle = false;
    m_pubId = pubId;
    m_codes = *codes;
    m_title->setText(Para().entName);
    m_idleCaption->hide();
    m_bigNumber->hide();
    m_bigNumber->clear();
    // Placeholder hint until a paddle is chosen.
    m_hint->setText(QStringLiteral("已选中XX号"));
    fillGrid();
    m_grid->show();
    m_hint->show();
    m_btnSelf->show();
    m_btnRandom->show();
    m_btnStop->show();
    m_btnConfirm->show();
    // Buttons match the no-draw state: random can start, stop cannot.
    m_btnRandom->setEnabled(true);
    m_btnStop->setEnabled(false);
    layoutParts();
    update();
}

void TfrmAutoSelectHP::fillGrid()
{
    // The square's side and cell size come from SelfChoice for the height between the bands, 768 −
    // 110 − 90 = 568 pixels. m_n keeps the side so drawOne can turn a list index into a cell. With
    // g.n = 5, index 7 goes to row 1, column 2.
    const SelfChoice::GridLayout g = SelfChoice::gridLayout(int(m_codes.size()), kHeight - kTitleBand - kButtonBand);
    m_n = g.n;
    m_grid->clear();
    m_grid->setRowCount(g.n);
    m_grid->setColumnCount(g.n);
    // Lowering the header minimum lets small cells keep their computed size instead of being
    // widened.
    m_grid->horizontalHeader()->setMinimumSectionSize(1);
    m_grid->verticalHeader()->setMinimumSectionSize(1);
    for (int i = 0; i < g.n; ++i) {
        m_grid->setColumnWidth(i, g.cell + 3);
        m_grid->setRowHeight(i, g.cell + 3);
    }
    // Fixing the grid's size lets layoutParts centre it horizontally by its own width.
    m_grid->setFixedSize(g.width, g.width);

    const QColor cellColor = colorFromStored(Para().hpSelectGridColor);
    QHash<QString, int> sizes; // numbers of one length usually share a size
    for (int i = 0; i < g.n * g.n; ++i) {
        if (i >= m_codes.size()) {
            // Cells past the last paddle keep the grid's colour but hold nothing.
            auto *empty = new QTableWidgetItem();
            // Enabled only, not selectable. Their empty text also makes currentPaddle return -1.
            empty->setFlags(Qt::ItemIsEnabled);
            empty->setBackground(cellColor);
            m_grid->setItem(i / g.n, i % g.n, empty);
            continue;
        }
        const QString text = QString::number(m_codes.at(i));
        auto *item = new QTableWidgetItem(text);
        item->setTextAlignment(Qt::AlignCenter);
        item->setBackground(cellColor);
        QFont f = m_grid->font();
        f.setBold(true);
        // The cache is keyed by the exact text, so each distinct number is measured once against
        // g.cell.
        auto it = sizes.constFind(text);
        if (it == sizes.constEnd())
            it = sizes.insert(text, SelfChoice::fittingPointSize(f, text, g.cell));
        f.setPointSize(*it);
        item->setFont(f);
        m_grid->setItem(i / g.n, i % g.n, item);
    }
    // After a refill no cell is current, so confirm does nothing until a click or a draw picks
    // one.
    m_grid->setCurrentCell(-1, -1);
}

void TfrmAutoSelectHP::layoutParts()
{
    // Lays out from the fixed bands: the title goes in the top 110 pixels, the grid or big number
    // in the middle, and the hint and buttons in the bottom 90.
    const int w = width();
    m_title->setGeometry(0, 20, w, kTitleBand - 30);
    m_idleCaption->setGeometry(0, height() / 2 - 60, w, 120);
    const int gridTop = kTitleBand;
    const int gridHeight = height() - kTitleBand - kButtonBand;
    m_grid->move((w - m_grid->width()) / 2, gridTop);
    m_bigNumber->setGeometry(0, gridTop, w, gridHeight);

    const int y = height() - kButtonBand + 20;
    m_hint->setGeometry(30, y, 300, 50);
    int x = w - 30;
    // Buttons are placed from the right edge leftwards, each 130 wide with 20-pixel gaps. With
    // width 1024, x starts at 994: confirm sits at 854, stop at 704, random at 554 and self at
    // 404.
    for (QPushButton *b : {m_btnConfirm, m_btnStop, m_btnRandom, m_btnSelf}) {
        x -= 140;
        b->setGeometry(x, y, 130, 50);
        x -= 10;
    }
}

void TfrmAutoSelectHP::showCurrentAsChosen()
{
    const int code = currentPaddle();
    // Only positive codes update the hint; -1 leaves the previous text.
    if (code > 0)
        m_hint->setText(chosenText(code));
}

void TfrmAutoSelectHP::startDrawing()
{
    // Nothing happens while idle or when the announcement has no free paddles.
    if (m_idle || m_codes.isEmpty())
        return;
    m_grid->hide();
    m_bigNumber->show();
    m_btnRandom->setEnabled(false);
    m_btnStop->setEnabled(true);
    // Shows a first paddle at once instead of waiting 250 ms for the first tick.
    drawOne();
    m_draw->start();
}

void TfrmAutoSelectHP::drawOne()
{
    if (m_codes.isEmpty())
        return;
    // bounded yields an index in [0, size), so only real paddles are drawn and never padding
    // cells. The same paddle may come up twice in a row.
    const int i = int(QRandomGenerator::global()->bounded(qsizetype(m_codes.size())));
    // Making the drawn cell current is what stop and confirm read through currentPaddle, even
    // while the grid is hidden.
    m_grid->setCurrentCell(i / m_n, i % m_n);
    m_bigNumber->setText(QString::number(m_codes.at(i)));
}

void TfrmAutoSelectHP::stopDrawing()
{
    // The big number stays visible. The last drawn cell stays current and becomes the hint.
    m_draw->stop();
    m_btnStop->setEnabled(false);
    m_btnRandom->setEnabled(true);
    showCurrentAsChosen();
}

// Stops a draw and brings the grid back. The last drawn cell stays current and highlighted, ready
// to confirm or change by clicking.
void TfrmAutoSelectHP::chooseByHand()
{
    if (m_idle)
        return;
    m_draw->stop();
    m_btnStop->setEnabled(false);
    m_btnRandom->setEnabled(true);
    m_bigNumber->hide();
    m_grid->show();
}

void TfrmAutoSelectHP::confirm()
{
    const int code = currentPaddle();
    if (code <= 0)
        return;
    // The draw stops before writing, so the current cell cannot change under the write.
    m_draw->stop();
    QString error;
    if (!ExchangeFiles::writeSelectedPaddle(code, &error)) {
        // After a write failure the offer stays on screen; polling pauses while the modal error
        // box is open.
        m_poll->stop();
        MsgBox::error(this, error);
        m_poll->start();
        return;
    }
    // Idle also restores the mouse to the operator's screen.
    showIdle();
}

// The order matters. The request is written before the window is looked up, and a window created
// here starts polling in its constructor, so a new window and an existing one both pick the
// request up on their next poll.
bool ShowAutoSelectHP(QWidget *parent, TDM &dm, int pubId)
{
    if (!UseScreen2(parent))
        return false;
    SetFBL();
    if (pubId <= 0) {
        MsgBox::warning(parent, QStringLiteral("请首先选择公告号，然后再指定竞价牌号！"));
        return false;
    }
    QString error;
    // The request is the announcement number as text.
    if (!ExchangeFiles::writeDisplayWork(QString::number(pubId), &error)) {
        MsgBox::error(parent, error);
        return false;
    }
    TfrmAutoSelectHP *w = TfrmAutoSelectHP::openWindow();
    if (!w) {
        w = new TfrmAutoSelectHP(dm);
        SecondScreen::place(w, QSize(TfrmAutoSelectHP::kWidth, TfrmAutoSelectHP::kHeight));
        w->show();
        // The window has no parent and does not end the program, so it is deleted explicitly when
        // the application is about to quit.
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, w, &QObject::deleteLater);
    }
    // The mouse is widened on every call; showIdle and closing restore it.
    SecondScreen::widenMouse();
    return true;
}
