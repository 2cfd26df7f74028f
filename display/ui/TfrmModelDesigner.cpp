/*
 * Edits a display template in a frameless dialog: a toolbar for name, kind, picture and file
 * actions sits above a fixed 1024 × 768 surface. The surface and the dialog share one
 * DesignerModel. The surface draws the model through the display's renderer and passes left-button
 * presses, drags and releases to it. Menu, toolbar and keyboard actions change the model and then
 * call changed(), which copies the model back into the toolbar, moves the picture-area controls
 * and repaints. open() must come before exec(); save() writes a copy of the model with every
 * selection cleared.
 */
#include "display/ui/TfrmModelDesigner.h"

#include "app/AppPaths.h"
#include "app/Clock.h"
#include "app/TDM.h"
#include "app/ui/DialogLayout.h"
#include "app/ui/MsgBox.h"
#include "display/TemplateKinds.h"
#include "display/TemplateRenderer.h"
#include "display/ui/TfrmFaceModelList.h"
#include "display/ui/TfrmTextProps.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFile>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Added to the surface height for the dialog's fixed size: 768 + 38 = 806.
constexpr int kToolbarHeight = 38;
const QSize kSurface(1024, 768);

// Shared by the background and test-picture choosers; only JPEG and bitmap files are offered.
QString pictureFilter()
{
    return QStringLiteral("JPEG Image File (*.jpg);;JPEG Image File (*.jpeg);;Bitmaps (*.bmp)");
}

// A picture file as it would be shown, with the camera's orientation applied.
QImage readPicture(const QString &path, QByteArray *jpeg = nullptr)
{
    // Auto-transform applies the EXIF orientation, so a rotated camera picture looks the way the
    // display will show it.
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    // The original file bytes are kept only when the caller asks for them and the reader decoded
    // the file as JPEG; for a bitmap the caller's array stays as it was passed.
    if (!image.isNull() && jpeg && reader.format() == "jpeg") {
        QFile f(path);
        if (f.open(QIODevice::ReadOnly))
            *jpeg = f.readAll();
    }
    return image;
}
} // namespace

// The surface: the template drawn by the display's renderer, the picture
// area's frame, and the rubber band of a drag.
class DesignerSurface : public QWidget
{
public:
    // The surface holds the dialog's model by reference and never owns it. Strong focus lets a
    // click take the keyboard, and with mouse tracking off, move events arrive only while a button
    // is held.
    DesignerSurface(DesignerModel &model, QWidget *parent) : QWidget(parent), m_model(model)
    {
        setFixedSize(kSurface);
        setFocusPolicy(Qt::StrongFocus);
        setMouseTracking(false);
    }

    // Rebuilt on every paint and by frame(). The template is drawn at scale 1 into a fresh image,
    // then the renderer's measured extents are written back into the model's items and used as hit
    // rectangles.
    QImage compose()
    {
        RenderScene scene;
        scene.window = kSurface;
        scene.scale = 1;
        scene.designer = true;
        scene.showGrid = showGrid;
        scene.background = m_model.t().background;
        // A copy: the renderer fills in each item's Right and Bottom, which the loops below
        // compare with the model's.
        scene.items = m_model.t().items;
        const TemplateRow &row = m_model.t().row;
        scene.pictureVisible = row.IncludePIC != 0;
        scene.pictureArea = pictureArea();
        scene.picture = testPicture;
        scene.now = Clock::now();
        QImage image(kSurface, QImage::Format_RGB32);
        image.setDotsPerMeterX(3780);
        image.setDotsPerMeterY(3780);
        QPainter p(&image);
        TemplateRenderer::DrawPaper(p, scene);
        // A selection frame is drawn from the extents of the frame before:
        // after a text changed its size, draw once more with the new ones.
        bool moved = false;
        // Both lengths are checked so that a list that changed size between the two never indexes
        // past either one.
        for (int i = 0; i < scene.items.size() && i < m_model.t().items.size(); ++i) {
            const TDisplayText &was = m_model.t().items.at(i);
            TDisplayText &now = scene.items[i];
            if (was.Selected && (was.Right != now.Right || was.Bottom != now.Bottom))
                moved = true;
        }
        // The second pass draws the selection frames with the extents the first pass just
        // measured.
        if (moved)
            TemplateRenderer::DrawPaper(p, scene);
        // The drawn extents are what a press hits.
        QList<TDisplayText> &items = m_model.t().items;
        QList<QRect> drawn;
        // Items and rectangles stay in the same order, which is the order in which a press tests
        // them.
        for (int i = 0; i < items.size() && i < scene.items.size(); ++i) {
            const TDisplayText &d = scene.items.at(i);
            items[i].Right = d.Right;
            items[i].Bottom = d.Bottom;
            // A centred item is drawn away from its Left: a press there hits it.
            int left = d.Left;
            // For example, a centred text 300 px wide starts at 512 − 150 = 362. A text as wide as
            // the surface or wider keeps its Left.
            if (d.HShowCenter) {
                const int width = QFontMetrics(TemplateRenderer::itemFont(d, 1)).horizontalAdvance(d.Text);
                if (width < kSurface.width())
                    left = kSurface.width() / 2 - width / 2;
            }
            drawn << QRect(QPoint(left, d.Top), QPoint(d.Right, d.Bottom));
        }
        m_model.setDrawnRects(drawn);
        // The dashed frame is a design aid only: it is left out while the live view is simulated,
        // and it is inset by one pixel so it lies inside the area.
        if (scene.pictureVisible && !simulating) {
            p.setPen(QPen(QColor(0, 0, 160), 1, Qt::DashLine));
            p.setBrush(Qt::NoBrush);
            p.drawRect(scene.pictureArea.adjusted(0, 0, -1, -1));
        }
        return image;
    }

    // The area as the display shows it: shrunk to the test picture while the
    // live view is simulated.
    QRect pictureArea() const
    {
        const TemplateRow &row = m_model.t().row;
        const QRect area(row.PICLeft, row.PICTop, row.PICWidth, row.PICHeight);
        if (simulating && !testPicture.isNull())
            return TemplateRenderer::fitRect(testPicture.size(), area);
        return area;
    }

    bool showGrid = false;
    bool simulating = false;
    QImage testPicture;
    QRect band; // the rubber band of a drag, empty when none
    std::function<void()> onChanged;
    std::function<void()> onDoubleClick;
    std::function<void()> onPress;

protected:
    // The XOR pen keeps the dotted band visible on both light and dark backgrounds. normalized()
    // handles drags that go up or to the left.
    void paintEvent(QPaintEvent *) override
    {
        QImage image = compose();
        if (!band.isNull()) {
            QPainter p(&image);
            p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
            p.setPen(QPen(Qt::white, 1, Qt::DotLine));
            p.drawRect(band.normalized().adjusted(0, 0, -1, -1));
        }
        QPainter p(this);
        p.drawImage(0, 0, image);
    }

    void mousePressEvent(QMouseEvent *e) override
    {
        // The surface handles no keys itself, so once it has focus the keys travel to the dialog's
        // keyPressEvent. onPress runs before the button check, so a right-click also locks the
        // name field again.
        setFocus();
        if (onPress)
            onPress();
        if (e->button() != Qt::LeftButton)
            return;
        m_model.press(e->position().toPoint());
    }

    void mouseMoveEvent(QMouseEvent *e) override
    {
        if (!(e->buttons() & Qt::LeftButton))
            return;
        QRect outline;
        // Ctrl is passed on with the move. The band is replaced only when the model reports an
        // outline.
        if (m_model.dragTo(e->position().toPoint(), e->modifiers() & Qt::ControlModifier, &outline)) {
            band = outline;
            update();
        }
    }

    void mouseReleaseEvent(QMouseEvent *e) override
    {
        if (e->button() != Qt::LeftButton)
            return;
        // Read before release, which may leave add-text mode, so the cross cursor can be dropped
        // after the item is placed.
        const bool adding = m_model.addTextMode();
        m_model.release(e->position().toPoint(), e->modifiers() & Qt::ControlModifier);
        if (adding)
            unsetCursor();
        // Every left release clears the band and resyncs the toolbar, whether or not the model
        // changed.
        band = QRect();
        if (onChanged)
            onChanged();
        update();
    }

    void mouseDoubleClickEvent(QMouseEvent *e) override
    {
        if (e->button() == Qt::LeftButton && onDoubleClick)
            onDoubleClick();
    }

private:
    DesignerModel &m_model;
};

// The picture-area buttons, the test and simulate buttons and the hint are children of the
// surface, so they can be placed in the surface's own coordinates around the picture area.
TfrmModelDesigner::TfrmModelDesigner(TDM &dm, bool viewOnly, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), m_dm(dm), m_viewOnly(viewOnly),
      m_surface(new DesignerSurface(m_model, this)), m_name(new QLineEdit(this)), m_kind(new QComboBox(this)),
      m_showPicture(new QCheckBox(QStringLiteral("显示图片"), this)),
      m_btnAddText(namedButton(QStringLiteral("添加文字"), "btnAddText", this)),
      m_btnBackground(namedButton(QStringLiteral("设置背景"), "btnBackground", this)),
      m_btnSave(namedButton(QStringLiteral("保存"), "btnSave", this)),
      m_btnQuit(namedButton(QStringLiteral("退出"), "btnQuit", this)), m_menu(new QMenu(this)),
      m_btnTestPicture(namedButton(QStringLiteral("测试图象"), "btnTestPicture", m_surface)),
      m_btnSimulate(namedButton(QStringLiteral("现场模拟"), "btnSimulate", m_surface)),
      m_areaHint(new QLabel(QStringLiteral("非设计状态下，不显示图片周围的空白区域与按钮。"), m_surface))
{
    setObjectName(QStringLiteral("frmModelDesigner"));
    setWindowTitle(viewOnly ? QStringLiteral("查看模板") : QStringLiteral("模板设计"));
    setFixedSize(kSurface.width(), kSurface.height() + kToolbarHeight);

    m_name->setObjectName(QStringLiteral("edtName"));
    // Starts locked; the event filter unlocks it on a click, so designer keys never type into it.
    m_name->setReadOnly(true);
    m_name->setPlaceholderText(QStringLiteral("单击输入模板名称"));
    m_name->installEventFilter(this);
    m_kind->setObjectName(QStringLiteral("cmbKind"));
    m_kind->addItems(TemplateKinds::captions());
    m_showPicture->setObjectName(QStringLiteral("chkShowPicture"));

    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("designerToolbar"));
    bar->setFixedHeight(kToolbarHeight);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(6, 3, 6, 3);
    row->addWidget(new QLabel(QStringLiteral("模板名称"), bar));
    row->addWidget(m_name, 2);
    row->addWidget(new QLabel(QStringLiteral("模板类型"), bar));
    row->addWidget(m_kind, 1);
    row->addWidget(m_showPicture);
    row->addWidget(m_btnAddText);
    row->addWidget(m_btnBackground);
    row->addStretch();
    row->addWidget(m_btnSave);
    row->addWidget(m_btnQuit);
    // In view-only mode the save button is hidden, and save() refuses as well.
    m_btnSave->setVisible(!viewOnly);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(m_surface);

    // The picture area's buttons, under the area while designing.
    const struct
    {
        const char *text, *hint;
        int dl, dt, dw, dh;
    } adjust[] = {{">", "边线右移", 0, 0, 1, 0},  {">>", "整体右移", 1, 0, 0, 0},  {"<", "边线左移", 0, 0, -1, 0},
                  {"<<", "整体左移", -1, 0, 0, 0}, {"▽", "边线下移", 0, 0, 0, 1}, {"▼", "整体下移", 0, 1, 0, 0},
                  {"△", "边线上移", 0, 0, 0, -1}, {"▲", "整体上移", 0, -1, 0, 0}};
    for (const auto &a : adjust) {
        auto *b = new QToolButton(m_surface);
        b->setText(QString::fromUtf8(a.text));
        b->setToolTip(QString::fromUtf8(a.hint));
        // Auto-repeat keeps moving the area while the button is held. With no focus of its own,
        // the surface keeps the keyboard.
        b->setAutoRepeat(true);
        b->setFocusPolicy(Qt::NoFocus);
        m_areaButtons << b;
        connect(b, &QToolButton::clicked, this, [this, a] {
            m_model.adjustPictureArea(a.dl, a.dt, a.dw, a.dh);
            changed();
        });
    }
    m_btnTestPicture->setFocusPolicy(Qt::NoFocus);
    m_btnSimulate->setFocusPolicy(Qt::NoFocus);
    m_areaHint->setStyleSheet(QStringLiteral("color: rgb(0,0,160); background: transparent;"));

    connect(m_btnAddText, &QPushButton::clicked, this, &TfrmModelDesigner::addText);
    connect(m_btnBackground, &QPushButton::clicked, this, &TfrmModelDesigner::chooseBackground);
    connect(m_btnSave, &QPushButton::clicked, this, &TfrmModelDesigner::saveAndClose);
    connect(m_btnQuit, &QPushButton::clicked, this, &TfrmModelDesigner::quit);
    connect(m_btnTestPicture, &QPushButton::clicked, this, &TfrmModelDesigner::chooseTestPicture);
    connect(m_btnSimulate, &QPushButton::clicked, this, &TfrmModelDesigner::simulate);
    // clicked and activated fire only on user action, not on the setChecked or setCurrentIndex
    // calls in syncToolbar, so syncing never feeds back into the model.
    connect(m_showPicture, &QCheckBox::clicked, this, [this](bool on) {
        m_model.setPictureVisible(on);
        changed();
    });
    connect(m_kind, &QComboBox::activated, this, [this](int kind) {
        m_model.setKind(kind);
        changed();
    });
    // The comparison keeps an unchanged name from being recorded as an edit.
    connect(m_name, &QLineEdit::editingFinished, this, [this] {
        if (m_name->text() != m_model.t().row.ModelName) {
            m_model.setName(m_name->text());
            changed();
        }
    });
    m_surface->onChanged = [this] { changed(); };
    m_surface->onDoubleClick = [this] { editCurrent(); };
    m_surface->onPress = [this] { m_name->setReadOnly(true); };

    buildMenu();
    m_surface->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_surface, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { m_menu->popup(m_surface->mapToGlobal(at)); });
}

void TfrmModelDesigner::buildMenu()
{
    // Each entry connects its action to any callable and returns the action, so checkable or
    // hideable entries can be kept.
    auto add = [this](const QString &text, auto slot) {
        QAction *a = m_menu->addAction(text);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    add(QStringLiteral("删除选定项(Del)"), [this] {
        if (m_model.deleteCurrent())
            changed();
    });
    add(QStringLiteral("全部清除"), [this] { clearAll(); });
    add(QStringLiteral("复制选定项"), [this] {
        if (m_model.copyCurrent())
            changed();
    });
    add(QStringLiteral("统一文本色"), [this] { uniformColor(); });
    add(QStringLiteral("左对齐"), [this] {
        if (m_model.alignLeft())
            changed();
    });
    add(QStringLiteral("顶对齐"), [this] {
        if (m_model.alignTop())
            changed();
    });
    add(QStringLiteral("垂直方向间距等分"), [this] {
        if (m_model.spaceVertically())
            changed();
    });
    add(QStringLiteral("从其它模板导入"), [this] { importFromTemplate(); });
    // The grid changes only the view, not the template, so it repaints without calling changed().
    m_grid = add(QStringLiteral("显示对齐网格"), [this](bool on) {
        m_surface->showGrid = on;
        m_surface->update();
    });
    m_grid->setCheckable(true);
    add(QStringLiteral("复位图象显示区到初始状态"), [this] {
        m_model.resetPictureArea();
        changed();
    });
    m_menu->addSeparator();
    add(QStringLiteral("撤销(Ctrl+Z)"), [this] { undo(); });
    add(QStringLiteral("重做(Ctrl+Y)"), [this] { redo(); });
    m_menu->addSeparator();
    m_saveStay = add(QStringLiteral("保存(不退出)"), [this] { save(); });
    m_saveStay->setVisible(!m_viewOnly);
}

// A non-negative id loads a stored template and fails with an error box. Any other id starts a new
// template with the system kind and a default picture area. Selections are cleared so that no item
// opens selected.
bool TfrmModelDesigner::open(int id)
{
    DisplayTemplate t;
    if (id >= 0) {
        QString detail;
        const TemplateStore::LoadStatus status = TemplateStore::ReadyData(m_dm, id, TemplateStore::modelDir(), &t, &detail);
        if (status != TemplateStore::LoadStatus::Ok) {
            MsgBox::error(this, TemplateItem::readErrorMessage());
            return false;
        }
    } else {
        t.row.ModelType = TemplateKinds::SystemName;
        t.row.PICLeft = 88;
        t.row.PICTop = 208;
        t.row.PICWidth = 313;
        t.row.PICHeight = 441;
    }
    for (TDisplayText &item : t.items)
        item.Selected = false;
    m_model.reset(t);
    syncToolbar();
    return true;
}

QWidget *TfrmModelDesigner::surface() const
{
    return m_surface;
}

// Composing also refreshes the model's hit rectangles, just like a paint would.
QImage TfrmModelDesigner::frame() const
{
    return m_surface->compose();
}

void TfrmModelDesigner::syncToolbar()
{
    const TemplateRow &row = m_model.t().row;
    // A name being typed is the operator's until the field is left.
    if (m_name->isReadOnly() && m_name->text() != row.ModelName)
        m_name->setText(row.ModelName);
    // The kind is clamped into the combo's range: a negative ModelType shows the first kind, and
    // one past the end shows the last.
    m_kind->setCurrentIndex(qBound(0, row.ModelType, TemplateKinds::Count - 1));
    m_showPicture->setChecked(row.IncludePIC != 0);
    placePictureControls();
    m_surface->update();
}

// The single step after any model edit; every change path goes through it.
void TfrmModelDesigner::changed()
{
    syncToolbar();
}

void TfrmModelDesigner::placePictureControls()
{
    // Buttons are hidden when the template has no picture or while simulating, but they are still
    // placed. The arrow buttons start at the area's left, 4 px below its bottom, 2 px apart; the
    // test and simulate buttons sit 28 px lower and the hint 58 px lower.
    const bool shown = m_model.t().row.IncludePIC != 0 && !m_surface->simulating;
    const QRect area = m_surface->pictureArea();
    int x = area.left();
    const int y = area.bottom() + 4;
    for (QToolButton *b : std::as_const(m_areaButtons)) {
        b->setVisible(shown);
        b->adjustSize();
        b->move(x, y);
        x += b->width() + 2;
    }
    m_btnTestPicture->setVisible(shown);
    m_btnSimulate->setVisible(shown);
    m_areaHint->setVisible(shown);
    m_btnTestPicture->adjustSize();
    m_btnSimulate->adjustSize();
    m_btnTestPicture->move(area.left(), y + 28);
    m_btnSimulate->move(area.left() + m_btnTestPicture->width() + 4, y + 28);
    m_areaHint->adjustSize();
    m_areaHint->move(area.left(), y + 58);
}

void TfrmModelDesigner::addText()
{
    // Only arms the mode; the model creates the text on the next left release on the surface.
    m_model.setAddTextMode(true);
    m_surface->setCursor(Qt::CrossCursor);
    m_surface->setFocus();
}

void TfrmModelDesigner::chooseBackground()
{
    // The file dialog opens in the BasicBackImg folder under the program's path.
    const QString path = FileDialog::getOpenFileName(this, QStringLiteral("设置背景"), pictureFilter(),
                                                     AppPaths::ExePath() + QStringLiteral("BasicBackImg"));
    if (path.isEmpty())
        return;
    QByteArray jpeg;
    const QImage image = readPicture(path, &jpeg);
    if (image.isNull()) {
        MsgBox::warning(this, QStringLiteral("所选文件不是可以显示的图片！"));
        return;
    }
    // The decoded image and, for a JPEG, the original bytes are both handed to the model.
    m_model.setBackground(image, jpeg);
    changed();
}

void TfrmModelDesigner::editCurrent()
{
    if (!m_model.hasCurrent())
        return;
    // A cancelled editor returns nothing. A replacement the model rejects skips changed(), but the
    // surface is still repainted.
    const std::optional<TDisplayText> edited = EditTextProps(this, m_dm, m_model.t().items.at(m_model.current()));
    if (edited && m_model.replaceCurrent(*edited))
        changed();
    m_surface->update();
}

void TfrmModelDesigner::clearAll()
{
    // With nothing to clear, no question is asked.
    if (m_model.t().items.isEmpty())
        return;
    if (!MsgBox::question(this, QStringLiteral("您确认清除全部项吗？")))
        return;
    if (m_model.clearAll())
        changed();
}

void TfrmModelDesigner::uniformColor()
{
    if (!m_model.hasCurrent()) {
        MsgBox::warning(this, QStringLiteral("没有选择项目！"));
        return;
    }
    // The colour dialog starts from the current item's colour, converted from its stored Windows
    // colour value.
    const QColor start = TemplateItem::colorFromWin(m_model.t().items.at(m_model.current()).FontColor);
    const QColor c = QColorDialog::getColor(start, this, QStringLiteral("统一文本色"));
    if (c.isValid() && m_model.setSelectedColor(c))
        changed();
}

void TfrmModelDesigner::importFromTemplate()
{
    // If the list fails to load, is cancelled or has no choice, the call returns without a
    // message.
    TfrmFaceModelList list(m_dm, TfrmFaceModelList::Mode::PickAny, -1, this);
    if (!list.ReadyData() || list.exec() != QDialog::Accepted || !list.choice())
        return;
    QString detail;
    // Only the text items of the other template are imported, not its row or its background.
    const std::optional<QList<TDisplayText>> items = TemplateStore::itemsOf(list.choice()->id, TemplateStore::modelDir(), &detail);
    if (!items) {
        MsgBox::error(this, TemplateItem::readErrorMessage());
        return;
    }
    if (m_model.importItems(*items))
        changed();
}

void TfrmModelDesigner::chooseTestPicture()
{
    const QString path = FileDialog::getOpenFileName(this, QStringLiteral("测试图象"), pictureFilter(),
                                                     AppPaths::ExePath() + QStringLiteral("BasicBackImg"));
    if (path.isEmpty())
        return;
    // The test picture lives only on the surface; it is never part of the template that is saved.
    const QImage image = readPicture(path);
    if (image.isNull()) {
        MsgBox::warning(this, QStringLiteral("所选文件不是可以显示的图片！"));
        return;
    }
    m_surface->testPicture = image;
    m_surface->update();
}

void TfrmModelDesigner::simulate()
{
    if (m_surface->testPicture.isNull()) {
        MsgBox::warning(this, QStringLiteral("现场模拟之前，请首先选择测试图象！"));
        return;
    }
    // repaint() draws at once, so the simulated view is on screen while the modal message box
    // blocks. After the box closes, the design view comes back.
    m_surface->simulating = true;
    placePictureControls();
    m_surface->repaint();
    MsgBox::information(this, QStringLiteral("正在现场模拟显示！"));
    m_surface->simulating = false;
    placePictureControls();
    m_surface->update();
}

bool TfrmModelDesigner::save()
{
    if (m_viewOnly)
        return false;
    // The field may still be editable with no focus-out yet, so a pending name is taken first.
    if (m_name->text() != m_model.t().row.ModelName)
        m_model.setName(m_name->text());
    // Selections are cleared on a copy only: the stored template has none, while the selection on
    // screen stays.
    DisplayTemplate copy = m_model.t();
    for (TDisplayText &item : copy.items)
        item.Selected = false;
    QString message, detail;
    if (!TemplateStore::SaveData(m_dm, copy, TemplateStore::modelDir(), &message, &detail)) {
        MsgBox::error(this, message);
        return false;
    }
    // The ID set by SaveData is copied back, so the model holds the stored row's ID.
    m_model.t().row.ID = copy.row.ID;
    m_model.markSaved();
    return true;
}

void TfrmModelDesigner::saveAndClose()
{
    if (save()) {
        m_closing = true;
        accept();
    }
}

// Asks only when the template can be edited and has unsaved changes. m_closing keeps the reject
// override from asking again while the dialog closes.
void TfrmModelDesigner::quit()
{
    if (!m_viewOnly && m_model.isModified()
        && !MsgBox::question(this, QStringLiteral("模板已修改但尚未保存，确认放弃修改并退出吗？")))
        return;
    m_closing = true;
    QDialog::reject();
}

// Escape and the close button both reach this override; once quit has decided, it does nothing.
void TfrmModelDesigner::reject()
{
    // Escape and the window's close go the way of "退出".
    if (!m_closing)
        quit();
}

void TfrmModelDesigner::undo()
{
    if (m_model.undo())
        changed();
}

void TfrmModelDesigner::redo()
{
    if (m_model.redo())
        changed();
}

// Delete removes the current item; Ctrl with an arrow nudges the selection 1 px (Ctrl+Left gives
// (−1, 0)). Ctrl+S saves without closing, and Ctrl+Z and Ctrl+Y undo and redo. Unhandled keys,
// Escape among them, go to QDialog, and every key ends with a repaint.
void TfrmModelDesigner::keyPressEvent(QKeyEvent *e)
{
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    bool done = true;
    switch (e->key()) {
    case Qt::Key_Delete:
        if (m_model.deleteCurrent())
            changed();
        break;
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (!ctrl) {
            done = false;
            break;
        }
        m_model.nudgeSelected(e->key() == Qt::Key_Left ? -1 : e->key() == Qt::Key_Right ? 1 : 0,
                              e->key() == Qt::Key_Up ? -1 : e->key() == Qt::Key_Down ? 1 : 0);
        changed();
        break;
    case Qt::Key_S:
        if (ctrl)
            save();
        else
            done = false;
        break;
    case Qt::Key_Z:
        if (ctrl)
            undo();
        else
            done = false;
        break;
    case Qt::Key_Y:
        if (ctrl)
            redo();
        else
            done = false;
        break;
    default:
        done = false;
    }
    m_surface->update();
    if (!done)
        QDialog::keyPressEvent(e);
}

// While the name is locked, its key presses are sent to the designer's handler and consumed, so
// Delete acts on items even when the field has focus. Leaving the field locks it and commits a
// changed name.
bool TfrmModelDesigner::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_name) {
        // The name takes keys only after a click on it, so the designer's
        // keys never type into it by accident.
        if (event->type() == QEvent::MouseButtonPress && !m_viewOnly)
            m_name->setReadOnly(false);
        else if (event->type() == QEvent::FocusOut) {
            m_name->setReadOnly(true);
            if (m_name->text() != m_model.t().row.ModelName) {
                m_model.setName(m_name->text());
                changed();
            }
        } else if (event->type() == QEvent::KeyPress && m_name->isReadOnly()) {
            keyPressEvent(static_cast<QKeyEvent *>(event));
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Runs modally on the stack. It returns false at once when loading fails, and true only when the
// dialog was accepted, which happens only through save and close.
bool ShowModelDesigner(QWidget *parent, TDM &dm, int id, bool viewOnly)
{
    TfrmModelDesigner w(dm, viewOnly, parent);
    if (!w.open(id))
        return false;
    // At the top of the screen, centred across it.
    if (const QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen()) {
        const QRect room = screen->availableGeometry();
        // Centred horizontally at the top of the screen: with a width of 1920, a 1024-wide dialog
        // goes to x = 448.
        w.move(room.left() + (room.width() - w.width()) / 2, room.top());
    }
    return w.exec() == QDialog::Accepted;
}
