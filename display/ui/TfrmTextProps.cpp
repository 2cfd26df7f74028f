/*
 * Edits one display text item in a dialog. Every change works on the copy m_item: the font and
 * colour pickers write into it at once, and the left and top fields move its edges as they are
 * typed. confirm merges the remaining widget values into that copy, stores the result in m_result
 * and accepts; EditTextProps returns the result only on accept. Placeholders come from fixed menus
 * or from two selection dialogs and are inserted as Placeholders::key(name). The font and colour
 * pickers go through static hooks, so a caller can answer them without a modal dialog.
 */
#include "display/ui/TfrmTextProps.h"

#include "app/TextUtil.h"
#include "app/ui/DialogLayout.h"
#include "app/ui/EnterMovesFocus.h"
#include "app/ui/MsgBox.h"
#include "app/ui/NumberEdit.h"
#include "catalogue/ui/TfrmExdPara.h"
#include "display/DesignerModel.h"
#include "display/TemplateRenderer.h"
#include "display/ui/TfrmCalcPara.h"
#include "documents/Placeholders.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QEvent>
#include <QFontDialog>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

TfrmTextProps::FontAsk &fontHook()
{
    // A function-local static gives one hook per process, empty until setFontDialogHook sets it.
    static TfrmTextProps::FontAsk hook;
    return hook;
}

TfrmTextProps::ColorAsk &colorHook()
{
    static TfrmTextProps::ColorAsk hook;
    return hook;
}

std::optional<QFont> askFont(QWidget *parent, const QFont &initial)
{
    // A set hook replaces the dialog entirely; when it returns nullopt, that counts as a cancel.
    if (fontHook())
        return fontHook()(parent, initial);
    bool ok = false;
    const QFont f = QFontDialog::getFont(&ok, initial, parent, QStringLiteral("字体"));
    // A cancelled font dialog gives nullopt.
    return ok ? std::optional<QFont>(f) : std::nullopt;
}

std::optional<QColor> askColor(QWidget *parent, const QColor &initial, const QString &title)
{
    if (colorHook())
        return colorHook()(parent, initial, title);
    const QColor c = QColorDialog::getColor(initial, parent, title);
    // QColorDialog returns an invalid colour on cancel, and that becomes nullopt.
    return c.isValid() ? std::optional<QColor>(c) : std::nullopt;
}


int numberOf(const QLineEdit *field)
{
    // The text is normalised before toInt, and text that does not parse gives 0.
    return NormalizeNumberText(field->text()).toInt();
}

QCheckBox *namedCheck(const QString &text, const char *name, QWidget *parent)
{
    auto *c = new QCheckBox(text, parent);
    c->setObjectName(QLatin1String(name));
    return c;
}

NumberEdit *numberField(const char *name, QWidget *parent)
{
    auto *e = new NumberEdit(4, 0, parent);
    e->setObjectName(QLatin1String(name));
    e->setMaximumWidth(80);
    return e;
}

} // namespace

const QList<QStringList> &TfrmTextProps::commonPlaceholderGroups()
{
    // Each inner list becomes one block of the "插入常用指标" menu, with separators between blocks, in
    // this order.
    static const QList<QStringList> groups{
        {QStringLiteral("公告编号"), QStringLiteral("公告标题"), QStringLiteral("拍卖会名称"), QStringLiteral("拍卖日期"),
         QStringLiteral("拍卖地点"), QStringLiteral("拍品总数"), QStringLiteral("拍卖进度表"), QStringLiteral("倒计时"),
         QStringLiteral("当前时间")},
        {QStringLiteral("交易序号"), QStringLiteral("拍品编码"), QStringLiteral("拍品名称"), QStringLiteral("拍品类型"),
         QStringLiteral("数量"), QStringLiteral("单位"), QStringLiteral("竟价单位"), QStringLiteral("起始价"),
         QStringLiteral("增价幅度")},
        {QStringLiteral("号牌"), QStringLiteral("单价"), QStringLiteral("成交价"), QStringLiteral("佣金"),
         QStringLiteral("服务费"), QStringLiteral("总价"), QStringLiteral("美圆总价"), QStringLiteral("港币总价"),
         QStringLiteral("欧圆总价")},
        {QStringLiteral("当前日期"), QStringLiteral("主办单位名称"), QStringLiteral("主办单位地址"),
         QStringLiteral("所属地市"), QStringLiteral("地市简称")},
    };
    return groups;
}

const QStringList &TfrmTextProps::functionPlaceholders()
{
    // These names go through insertAtStart, so they are put at the front of the text, not at the
    // caret.
    static const QStringList names{QStringLiteral("金额小写转大写"), QStringLiteral("日期小写转大写")};
    return names;
}

void TfrmTextProps::setFontDialogHook(FontAsk ask)
{
    // Setting an empty function brings back the real dialog, because askFont checks the hook
    // before using it.
    fontHook() = std::move(ask);
}

void TfrmTextProps::setColorDialogHook(ColorAsk ask)
{
    colorHook() = std::move(ask);
}

TfrmTextProps::TfrmTextProps(QWidget *parent, TDM &dm, const TDisplayText &item)
    : QDialog(parent), m_dm(dm), m_item(item), m_result(item)
{
    setWindowTitle(QStringLiteral("修改文字（数据）属性"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    // "文本内容"
    auto *textBox = new QGroupBox(QStringLiteral("文本内容"), this);
    m_text = new QLineEdit(item.Text, textBox);
    m_text->setObjectName(QStringLiteral("text"));
    // The 200-character limit also applies to the setText in insertAtStart.
    m_text->setMaxLength(200);
    m_text->setMinimumWidth(480);
    auto *font = namedButton(QStringLiteral("设置字体"), "btnFont", textBox);
    m_common = namedButton(QStringLiteral("插入常用指标"), "insertCommon", textBox);
    auto *exd = namedButton(QStringLiteral("插入扩展指标"), "insertExd", textBox);
    auto *color = namedButton(QStringLiteral("文字颜色"), "btnTextColor", textBox);
    auto *calc = namedButton(QStringLiteral("插入计算指标"), "insertCalc", textBox);

    m_commonMenu = new QMenu(this);
    m_commonMenu->setObjectName(QStringLiteral("commonMenu"));
    const QList<QStringList> &groups = commonPlaceholderGroups();
    for (qsizetype g = 0; g < groups.size(); ++g) {
        if (g > 0)
            m_commonMenu->addSeparator();
        for (const QString &name : groups.at(g))
            m_commonMenu->addAction(name, this, [this, name] { insertPlaceholder(name); });
    }
    m_commonMenu->addSeparator();
    m_functionMenu = m_commonMenu->addMenu(QStringLiteral("函数"));
    m_functionMenu->setObjectName(QStringLiteral("functionMenu"));
    for (const QString &name : functionPlaceholders())
        m_functionMenu->addAction(name, this, [this, name] { insertAtStart(name); });

    auto *textButtons = new QHBoxLayout;
    for (QPushButton *b : {font, m_common, exd, color, calc})
        textButtons->addWidget(b);
    textButtons->addStretch();
    auto *textLayout = new QVBoxLayout(textBox);
    textLayout->addWidget(m_text);
    textLayout->addLayout(textButtons);

    // "文本位置": the right and bottom edges follow the left and top, so the
    // item keeps its size when it is moved here.
    auto *posBox = new QGroupBox(QStringLiteral("文本位置"), this);
    m_left = numberField("left", posBox);
    m_top = numberField("top", posBox);
    // Right and bottom cannot be typed. They show m_item's edges, which leftChanged and topChanged
    // shift.
    m_right = new QLineEdit(posBox);
    m_right->setObjectName(QStringLiteral("right"));
    m_right->setReadOnly(true);
    m_right->setMaximumWidth(80);
    m_right->setFocusPolicy(Qt::NoFocus);
    m_bottom = new QLineEdit(posBox);
    m_bottom->setObjectName(QStringLiteral("bottom"));
    m_bottom->setReadOnly(true);
    m_bottom->setMaximumWidth(80);
    m_bottom->setFocusPolicy(Qt::NoFocus);
    // These texts are set before the textChanged connections further down, so they do not run
    // leftChanged or topChanged.
    m_left->setText(QString::number(item.Left));
    m_top->setText(QString::number(item.Top));
    auto *posLayout = new QGridLayout(posBox);
    posLayout->addWidget(new QLabel(QStringLiteral("左"), posBox), 0, 0);
    posLayout->addWidget(m_left, 0, 1);
    posLayout->addWidget(new QLabel(QStringLiteral("上"), posBox), 0, 2);
    posLayout->addWidget(m_top, 0, 3);
    posLayout->addWidget(new QLabel(QStringLiteral("右"), posBox), 1, 0);
    posLayout->addWidget(m_right, 1, 1);
    posLayout->addWidget(new QLabel(QStringLiteral("下"), posBox), 1, 2);
    posLayout->addWidget(m_bottom, 1, 3);
    posLayout->setColumnStretch(4, 1);

    // Shadow, centring, wrapping.
    m_shadow = namedCheck(QStringLiteral("显示阴影"), "shadow", this);
    m_shadow->setChecked(item.UseShadow);
    m_shadowBox = new QFrame(this);
    m_shadowBox->setObjectName(QStringLiteral("shadowColorBox"));
    m_shadowBox->setFrameShape(QFrame::Box);
    m_shadowBox->setFixedSize(48, 20);
    m_shadowBox->setAutoFillBackground(true);
    m_shadowBox->setToolTip(QStringLiteral("双击选择阴影颜色"));
    // The dialog's eventFilter turns a double-click on the colour box into the shadow colour
    // picker.
    m_shadowBox->installEventFilter(this);
    auto *shadowColor = namedButton(QStringLiteral("阴影颜色"), "btnShadowColor", this);
    m_screenCenter = namedCheck(QStringLiteral("水平屏幕居中"), "screenCenter", this);
    m_screenCenter->setChecked(item.HShowCenter);
    m_areaCenter = namedCheck(QStringLiteral("区域居中"), "areaCenter", this);
    // Area centring shows as checked only when screen centring is off, so the two never start both
    // checked. The toggles below keep them exclusive after that.
    m_areaCenter->setChecked(item.HAlign && !item.HShowCenter);
    m_wrap = namedCheck(QStringLiteral("自动换行"), "wrap", this);
    // Only the value 1 shows as wrapping on; any other stored value shows unchecked.
    m_wrap->setChecked(item.WorWarp == 1);
    m_wrapCount = numberField("wrapCount", this);
    m_wrapCount->setText(QString::number(item.WorWarpWZCount));

    auto *optLayout = new QGridLayout;
    optLayout->addWidget(m_shadow, 0, 0);
    auto *shadowRow = new QHBoxLayout;
    shadowRow->addWidget(m_shadowBox);
    shadowRow->addWidget(shadowColor);
    shadowRow->addStretch();
    optLayout->addLayout(shadowRow, 0, 1);
    optLayout->addWidget(m_screenCenter, 1, 0);
    optLayout->addWidget(m_areaCenter, 1, 1);
    optLayout->addWidget(m_wrap, 2, 0);
    auto *wrapRow = new QHBoxLayout;
    wrapRow->addWidget(new QLabel(QStringLiteral("字换行"), this));
    wrapRow->addWidget(m_wrapCount);
    wrapRow->addStretch();
    optLayout->addLayout(wrapRow, 2, 1);
    optLayout->setColumnStretch(2, 1);

    auto *ok = namedButton(QStringLiteral("确认(&E)"), "btnOk", this);
    auto *cancel = namedButton(QStringLiteral("取消(&X)"), "btnCancel", this);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(textBox);
    layout->addWidget(posBox);
    layout->addLayout(optLayout);
    layout->addLayout(rightButtonRow({ok, cancel}));

    // These calls paint the initial style, shadow colour and edges from m_item.
    showTextStyle();
    showShadowColor();
    showEdges();

    connect(m_common, &QPushButton::clicked, this, &TfrmTextProps::showCommonMenu);
    connect(exd, &QPushButton::clicked, this, &TfrmTextProps::insertExdProperty);
    connect(calc, &QPushButton::clicked, this, &TfrmTextProps::insertCalcField);
    connect(font, &QPushButton::clicked, this, &TfrmTextProps::chooseFont);
    connect(color, &QPushButton::clicked, this, &TfrmTextProps::chooseTextColor);
    connect(shadowColor, &QPushButton::clicked, this, &TfrmTextProps::chooseShadowColor);
    connect(m_left, &QLineEdit::textChanged, this, &TfrmTextProps::leftChanged);
    connect(m_top, &QLineEdit::textChanged, this, &TfrmTextProps::topChanged);
    // Checking one centring option unchecks the other. Unchecking one leaves the other alone, so
    // both may end up off.
    connect(m_screenCenter, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            m_areaCenter->setChecked(false);
    });
    connect(m_areaCenter, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            m_screenCenter->setChecked(false);
    });
    connect(ok, &QPushButton::clicked, this, &TfrmTextProps::confirm);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    installEnterMovesFocus(this);
    m_text->setFocus();
}

bool TfrmTextProps::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_shadowBox && event->type() == QEvent::MouseButtonDblClick) {
        chooseShadowColor();
        // Returning true consumes the double-click, so it goes no further.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmTextProps::showCommonMenu()
{
    // Not exec(): the menu stays open on its own and the dialog keeps running.
    m_commonMenu->popup(m_common->mapToGlobal(QPoint(0, m_common->height())));
}

void TfrmTextProps::insertPlaceholder(const QString &name)
{
    // The caret stays where the operator left it when a button takes focus.
    m_text->insert(Placeholders::key(name));
    m_text->setFocus();
}

void TfrmTextProps::insertAtStart(const QString &name)
{
    const QString before = m_text->text();
    // The key is put in front of the existing text.
    m_text->setText(Placeholders::key(name) + before);
    // When the 200 characters are full, the field cut the end; nothing else.
    m_text->setCursorPosition(int(Placeholders::key(name).size()));
    m_text->setFocus();
}

void TfrmTextProps::insertExdProperty()
{
    // A cancelled selection gives nullopt, and nothing is inserted.
    if (const std::optional<QString> name = SelectExdParaProperty(this, m_dm))
        insertPlaceholder(*name);
}

void TfrmTextProps::insertCalcField()
{
    if (const std::optional<QString> name = SelectCalcPara(this, m_dm))
        insertPlaceholder(*name);
}

void TfrmTextProps::chooseFont()
{
    QFont initial(m_item.FontName);
    // QFont needs a positive point size, so a stored 0 or a negative size starts the picker at 1.
    initial.setPointSize(qMax(1, m_item.FontSize));
    initial.setBold(m_item.FontBold);
    initial.setItalic(m_item.FontItalic);
    initial.setUnderline(m_item.FontUnderline);
    const std::optional<QFont> f = askFont(this, initial);
    if (!f)
        return;
    m_item.FontName = f->family();
    // If the font has neither size, the stored size stays as it was.
    if (f->pointSize() > 0)
        m_item.FontSize = f->pointSize();
    else if (f->pixelSize() > 0) // sizes are points at 96 dpi
        m_item.FontSize = qMax(1, qRound(f->pixelSize() * 72.0 / 96.0));
    m_item.FontBold = f->bold();
    m_item.FontItalic = f->italic();
    m_item.FontUnderline = f->underline();
    showTextStyle();
}

void TfrmTextProps::chooseTextColor()
{
    const std::optional<QColor> c =
        askColor(this, TemplateItem::colorFromWin(m_item.FontColor), QStringLiteral("文字颜色"));
    // An invalid colour from a hook is treated like a cancel.
    if (!c || !c->isValid())
        return;
    m_item.FontColor = TemplateItem::winColor(*c);
    showTextStyle();
}

void TfrmTextProps::chooseShadowColor()
{
    const std::optional<QColor> c =
        askColor(this, TemplateItem::colorFromWin(m_item.ShadowColor), QStringLiteral("阴影颜色"));
    if (!c || !c->isValid())
        return;
    m_item.ShadowColor = TemplateItem::winColor(*c);
    showShadowColor();
}

void TfrmTextProps::leftChanged()
{
    const int left = numberOf(m_left);
    // Right moves by the same amount as left, so the width stays the same. For example, Left 100
    // and Right 300 with a new left of 150 give Right 350. Clearing the field reads as 0 and
    // shifts the item the same way.
    m_item.Right += left - m_item.Left;
    m_item.Left = left;
    showEdges();
}

void TfrmTextProps::topChanged()
{
    const int top = numberOf(m_top);
    // The same shift applies vertically: Bottom moves by the change in top, so the height stays
    // the same.
    m_item.Bottom += top - m_item.Top;
    m_item.Top = top;
    showEdges();
}

void TfrmTextProps::showTextStyle()
{
    m_text->setFont(TemplateRenderer::itemFont(m_item, 1));
    QPalette pal = m_text->palette();
    pal.setColor(QPalette::Text, TemplateItem::colorFromWin(m_item.FontColor));
    // The display's paper, so a light colour reads as it will in the hall.
    pal.setColor(QPalette::Base, TemplateRenderer::paperColor());
    m_text->setPalette(pal);
}

void TfrmTextProps::showShadowColor()
{
    QPalette pal = m_shadowBox->palette();
    pal.setColor(QPalette::Window, TemplateItem::colorFromWin(m_item.ShadowColor));
    m_shadowBox->setPalette(pal);
}

void TfrmTextProps::showEdges()
{
    m_right->setText(QString::number(m_item.Right));
    m_bottom->setText(QString::number(m_item.Bottom));
}

void TfrmTextProps::confirm()
{
    const QString text = m_text->text();
    QString why;
    // Text that cannot be stored keeps the dialog open, with the focus back in the text field.
    if (!TemplateItem::isStorableText(text, &why)) {
        MsgBox::warning(this, QStringLiteral("这段文本无法存入模板：") + why);
        m_text->setFocus();
        return;
    }
    // Starting from m_item keeps the font, colours, right and bottom already set by the handlers.
    TDisplayText out = m_item;
    out.Text = text;
    out.Left = numberOf(m_left);
    out.Top = numberOf(m_top);
    out.WorWarpWZCount = numberOf(m_wrapCount);
    out.UseShadow = m_shadow->isChecked();
    out.HShowCenter = m_screenCenter->isChecked();
    // Because the toggles are exclusive, at most one of HShowCenter and HAlign is set.
    out.HAlign = m_areaCenter->isChecked();
    out.WorWarp = m_wrap->isChecked() ? 1 : 0;
    // This runs after every edge has its final value.
    DesignerModel::swapReversedEdges(out);
    m_result = out;
    accept();
}

std::optional<TDisplayText> EditTextProps(QWidget *parent, TDM &dm, const TDisplayText &item)
{
    TfrmTextProps f(parent, dm, item);
    // On cancel the caller gets nullopt, whatever was picked in the dialog.
    if (f.exec() != QDialog::Accepted)
        return std::nullopt;
    return f.result();
}
