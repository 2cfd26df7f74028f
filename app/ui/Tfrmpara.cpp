/*
 * Edits the stored system-parameter row and this desk's settings for the room-screen web page. The
 * constructor builds four groups, reads the row through SysParamsStore and fills the widgets.
 * fillFrom and readInto map the row to the widgets and back, and fillWeb and readWeb do the same
 * for the web settings. save checks the host first and then writes in order: the row to the
 * database, the web settings to the per-desk settings file, then the chosen background picture.
 * The dialog is accepted only when the first two writes succeed.
 */
#include "app/ui/Tfrmpara.h"
#include "app/ui/DialogLayout.h"

#include "app/AppPaths.h"
#include "app/FileUtil.h"
#include "app/TDM.h"
#include "app/TextUtil.h"
#include "app/ui/EnterMovesFocus.h"
#include "app/ui/MsgBox.h"
#include "display/web/QrImage.h"
#include "display/web/WebSettings.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QVBoxLayout>

Tfrmpara::Tfrmpara(TDM &dm, QWidget *parent) : QDialog(parent), m_dm(dm)
{
    setWindowTitle(QStringLiteral("系统参数设置"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    m_entName = new QLineEdit(this);
    m_entAddress = new QLineEdit(this);
    m_orderCity = new QLineEdit(this);
    m_orderCitySmp = new QLineEdit(this);
    m_bankName = new QLineEdit(this);
    m_bankNo = new QLineEdit(this);
    m_tlCust = new QLineEdit(this);
    // The pattern allows zero to seven digits, with no sign or decimal point, so an empty field is
    // accepted too.
    m_tlCust->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,7}")), m_tlCust));
    m_tlCust->setAlignment(Qt::AlignRight);
    m_tlCust->setMaximumWidth(120);
    m_orderCitySmp->setMaximumWidth(90);

    m_serverCustStyle = new QComboBox(this);
    // The index is stored as serverCustStyle. Item 0 charges each segment of the price at its own
    // rate. Item 1 applies one bracket's rate to the whole price.
    m_serverCustStyle->addItems({QStringLiteral("分段累加计算  比如共120W，>100W部分20W按按3%，小于部分按3.5%"),
                                 QStringLiteral("分段按比例    比如120万，直接按100-500W的比例3%")});
    m_useCJZS = new QComboBox(this);
    m_useCJZS->addItems({QStringLiteral("不播放"), QStringLiteral("播放")});

    m_checkZCRInfo = new QCheckBox(QStringLiteral("启动拍卖前，必须输入拍卖主持，拍卖地点等关键信息"), this);
    m_showHisPub = new QCheckBox(QStringLiteral("系统启动试默认显示历史公告/批次"), this);
    m_canUseDec = new QCheckBox(QStringLiteral("允许减价拍卖"), this);
    m_jjHPNoReg = new QCheckBox(QStringLiteral("允许未报名的号牌参与竟价/成交"), this);
    m_autoBak = new QCheckBox(QStringLiteral("退出系统时自动备份"), this);
    // These defaults stay only when no stored row exists or the read fails. Otherwise fillFrom
    // overwrites them.
    m_showHisPub->setChecked(true);
    m_autoBak->setChecked(true);
    // Backups during the sale: 0 minutes switches them off.
    m_autoBakMinutes = new QSpinBox(this);
    m_autoBakMinutes->setObjectName(QStringLiteral("spinAutoBakMinutes"));
    // A value of 0 shows the special text "不备份" instead of "0 分钟", which matches its meaning of no
    // timed backups.
    m_autoBakMinutes->setRange(0, 1440);
    m_autoBakMinutes->setSpecialValueText(QStringLiteral("不备份"));
    m_autoBakMinutes->setSuffix(QStringLiteral(" 分钟"));
    m_autoBakKeep = new QSpinBox(this);
    m_autoBakKeep->setObjectName(QStringLiteral("spinAutoBakKeep"));
    // The keep count starts at 12 and can never go below 1.
    m_autoBakKeep->setRange(1, 999);
    m_autoBakKeep->setValue(12);
    m_autoBakKeep->setSuffix(QStringLiteral(" 份"));

    m_swatch = new QLabel(this);
    m_swatch->setFixedSize(48, 22);
    m_swatch->setFrameShape(QFrame::Box);
    // autoFillBackground makes the label paint its palette's Window colour, which showColor sets.
    m_swatch->setAutoFillBackground(true);
    auto *btnColor = new QPushButton(QStringLiteral("设置号牌网格背景色"), this);
    btnColor->setObjectName(QStringLiteral("btnColor"));
    // Turning autoDefault off keeps Enter from clicking this button while it has focus. The same
    // is done for the other buttons.
    btnColor->setAutoDefault(false);
    connect(btnColor, &QPushButton::clicked, this, &Tfrmpara::chooseColor);

    m_preview = new QLabel(this);
    m_preview->setFixedSize(128, 96);
    m_preview->setFrameShape(QFrame::Box);
    m_preview->setAlignment(Qt::AlignCenter);
    auto *btnBack = new QPushButton(QStringLiteral("重新选择背景图片"), this);
    btnBack->setObjectName(QStringLiteral("btnBack"));
    btnBack->setAutoDefault(false);
    connect(btnBack, &QPushButton::clicked, this, &Tfrmpara::chooseBackground);

    auto *ent = new QGroupBox(QStringLiteral("主办单位信息"), this);
    // Labels sit in columns 0 and 2 and fields in columns 1 and 3. Full-width fields span columns
    // 1 to 3.
    auto *g = new QGridLayout(ent);
    g->addWidget(new QLabel(QStringLiteral("单位名称"), ent), 0, 0);
    g->addWidget(m_entName, 0, 1, 1, 3);
    g->addWidget(new QLabel(QStringLiteral("单位地址"), ent), 1, 0);
    g->addWidget(m_entAddress, 1, 1, 1, 3);
    g->addWidget(new QLabel(QStringLiteral("所属地市"), ent), 2, 0);
    g->addWidget(m_orderCity, 2, 1);
    g->addWidget(new QLabel(QStringLiteral("简称"), ent), 2, 2);
    g->addWidget(m_orderCitySmp, 2, 3);
    g->addWidget(new QLabel(QStringLiteral("开户银行"), ent), 3, 0);
    g->addWidget(m_bankName, 3, 1, 1, 3);
    g->addWidget(new QLabel(QStringLiteral("帐号"), ent), 4, 0);
    g->addWidget(m_bankNo, 4, 1, 1, 3);

    auto *run = new QGroupBox(QStringLiteral("运行参数"), this);
    auto *r = new QGridLayout(run);
    r->addWidget(new QLabel(QStringLiteral("服务费计算方式"), run), 0, 0);
    r->addWidget(m_serverCustStyle, 0, 1, 1, 3);
    r->addWidget(new QLabel(QStringLiteral("默认图录费"), run), 1, 0);
    auto *tl = new QHBoxLayout;
    tl->addWidget(m_tlCust);
    tl->addWidget(new QLabel(QStringLiteral("元"), run));
    tl->addStretch();
    r->addLayout(tl, 1, 1);
    r->addWidget(new QLabel(QStringLiteral("成交播放掌声"), run), 1, 2);
    r->addWidget(m_useCJZS, 1, 3);
    r->addWidget(m_checkZCRInfo, 2, 0, 1, 4);
    r->addWidget(m_showHisPub, 3, 0, 1, 4);
    r->addWidget(m_canUseDec, 4, 0, 1, 2);
    r->addWidget(m_jjHPNoReg, 4, 2, 1, 2);
    r->addWidget(m_autoBak, 5, 0, 1, 4);
    auto *timed = new QHBoxLayout;
    timed->addWidget(new QLabel(QStringLiteral("运行中每隔"), run));
    timed->addWidget(m_autoBakMinutes);
    timed->addWidget(new QLabel(QStringLiteral("自动备份，保留最近"), run));
    timed->addWidget(m_autoBakKeep);
    timed->addStretch();
    r->addLayout(timed, 6, 0, 1, 4);

    auto *hp = new QGroupBox(QStringLiteral("报名选号背景图"), this);
    auto *h = new QGridLayout(hp);
    h->addWidget(m_preview, 0, 0, 2, 1);
    h->addWidget(btnBack, 0, 1);
    auto *colorRow = new QHBoxLayout;
    colorRow->addWidget(m_swatch);
    colorRow->addWidget(btnColor);
    h->addLayout(colorRow, 1, 1);
    h->setColumnStretch(2, 1);

    // The room screen for tablets and phones on the local network.
    m_webServe = new QCheckBox(QStringLiteral("在局域网上提供拍卖现场网页（平板电脑、手机用浏览器观看）"), this);
    m_webServe->setObjectName(QStringLiteral("chkWebServe"));
    m_webHost = new QLineEdit(QStringLiteral("0.0.0.0"), this);
    m_webHost->setObjectName(QStringLiteral("edtWebHost"));
    m_webHost->setMaximumWidth(160);
    m_webPort = new QSpinBox(this);
    m_webPort->setObjectName(QStringLiteral("spinWebPort"));
    m_webPort->setRange(1, 65535);
    m_webPort->setValue(8090);
    m_webAddress = new QLabel(this);
    m_webAddress->setObjectName(QStringLiteral("lblWebAddress"));
    m_webAddress->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_webQr = new QLabel(this);
    m_webQr->setObjectName(QStringLiteral("lblWebQr"));
    m_webQr->setFixedSize(120, 120);
    m_webQr->setAlignment(Qt::AlignCenter);
    // Every edit to the host or the port rebuilds the shown address and QR code at once.
    connect(m_webHost, &QLineEdit::textChanged, this, &Tfrmpara::showWebAddress);
    connect(m_webPort, &QSpinBox::valueChanged, this, &Tfrmpara::showWebAddress);
    auto *web = new QGroupBox(QStringLiteral("局域网投影网页"), this);
    auto *w = new QGridLayout(web);
    w->addWidget(m_webServe, 0, 0, 1, 4);
    w->addWidget(new QLabel(QStringLiteral("服务地址"), web), 1, 0);
    w->addWidget(m_webHost, 1, 1);
    w->addWidget(new QLabel(QStringLiteral("端口"), web), 1, 2);
    w->addWidget(m_webPort, 1, 3);
    w->addWidget(new QLabel(QStringLiteral("平板电脑上输入"), web), 2, 0);
    w->addWidget(m_webAddress, 2, 1, 1, 3);
    w->addWidget(new QLabel(QStringLiteral("拍卖师页面为地址后加 desk"), web), 3, 0, 1, 4);
    w->addWidget(new QLabel(QStringLiteral("本组设置只属于本台（每台电脑、每个安装各自设置）"), web), 4, 0, 1, 4);
    // The QR label spans rows 0 to 4 in column 4, beside the whole group.
    w->addWidget(m_webQr, 0, 4, 5, 1);
    w->setColumnStretch(1, 1);

    auto *btnSave = new QPushButton(QStringLiteral("保存(&S)"), this);
    auto *btnClose = new QPushButton(QStringLiteral("关闭(&X)"), this);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnSave->setAutoDefault(false);
    btnClose->setAutoDefault(false);
    connect(btnSave, &QPushButton::clicked, this, &Tfrmpara::save);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = rightButtonRow({btnSave, btnClose});

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(ent);
    layout->addWidget(run);
    layout->addWidget(hp);
    layout->addWidget(web);
    layout->addLayout(buttons);

    QString error;
    // If the read fails, the error is shown and the constructor stops here. m_ready stays false,
    // the web fields keep their starting values, no picture is loaded, and the Enter handling is
    // not installed.
    if (!SysParamsStore::readRow(m_dm, m_row, &error)) {
        MsgBox::error(parent, QStringLiteral("读取数据库发生错误！"));
        return;
    }
    m_ready = true;
    // An id below 0 means no row is stored, so the widgets keep the defaults set above.
    if (m_row.id >= 0)
        fillFrom(m_row);
    // The web settings come from WebSettings::forThisDesk, given the row. save writes them
    // separately, to this desk's settings file.
    fillWeb(WebSettings::forThisDesk(m_row));
    showWebAddress();
    showColor();
    // If the stored picture fails to load, the preview stays empty and m_background stays null.
    const QImage back(paddleSelectBackgroundFile());
    if (!back.isNull()) {
        m_background = back;
        m_preview->setPixmap(QPixmap::fromImage(back.scaled(m_preview->size(), Qt::KeepAspectRatio,
                                                            Qt::SmoothTransformation)));
    }
    installEnterMovesFocus(this);
}

void Tfrmpara::fillFrom(const ParaRow &row)
{
    m_entName->setText(row.entName);
    m_entAddress->setText(row.entAddress);
    m_orderCity->setText(row.orderCity);
    m_orderCitySmp->setText(row.orderCitySmp);
    m_bankName->setText(row.bankName);
    m_bankNo->setText(row.bankNo);
    // The 'f', 0 format rounds to a whole number: a stored 12.6 shows as "13". That text fits the
    // digits-only validator.
    m_tlCust->setText(QString::number(row.defaultTLCust, 'f', 0));
    // qBound clamps an out-of-range stored style to the nearest item. For example, 5 shows as item
    // 1 and -2 as item 0, and a later save writes the clamped index.
    m_serverCustStyle->setCurrentIndex(qBound(0, row.serverCustStyle, 1));
    m_useCJZS->setCurrentIndex(row.useCJZS ? 1 : 0);
    m_checkZCRInfo->setChecked(row.checkZCRInfo);
    m_showHisPub->setChecked(row.showHisPubOnStart);
    m_canUseDec->setChecked(row.canUseDec);
    m_jjHPNoReg->setChecked(row.jjHPNoReg);
    m_autoBak->setChecked(row.hintAutoBakOnClose);
    m_autoBakMinutes->setValue(row.autoBakMinutes);
    m_autoBakKeep->setValue(row.autoBakKeep);
    // The colour is kept in its stored form. showColor converts it only for display.
    m_color = row.hpSelectGridColor;
}

void Tfrmpara::fillWeb(const WebSettings &web)
{
    m_webServe->setChecked(web.serve);
    m_webHost->setText(web.host);
    m_webPort->setValue(web.port);
}

void Tfrmpara::readInto(ParaRow &row) const
{
    row.entName = m_entName->text();
    row.entAddress = m_entAddress->text();
    row.orderCity = m_orderCity->text();
    row.orderCitySmp = m_orderCitySmp->text();
    row.bankName = m_bankName->text();
    row.bankNo = m_bankNo->text();
    row.defaultTLCust = NormalizeNumberText(m_tlCust->text()).toDouble();
    row.serverCustStyle = m_serverCustStyle->currentIndex();
    // Index 1 is "播放", so only that item stores true.
    row.useCJZS = m_useCJZS->currentIndex() == 1;
    row.checkZCRInfo = m_checkZCRInfo->isChecked();
    row.showHisPubOnStart = m_showHisPub->isChecked();
    row.canUseDec = m_canUseDec->isChecked();
    row.jjHPNoReg = m_jjHPNoReg->isChecked();
    row.hintAutoBakOnClose = m_autoBak->isChecked();
    row.autoBakMinutes = m_autoBakMinutes->value();
    row.autoBakKeep = m_autoBakKeep->value();
    row.hpSelectGridColor = m_color;
}

WebSettings Tfrmpara::readWeb() const
{
    WebSettings web;
    web.serve = m_webServe->isChecked();
    // The host is trimmed before it is stored in the settings.
    web.host = m_webHost->text().trimmed();
    web.port = m_webPort->value();
    return web;
}

void Tfrmpara::showColor()
{
    QPalette pal = m_swatch->palette();
    pal.setColor(QPalette::Window, colorFromStored(m_color));
    m_swatch->setPalette(pal);
    // colorFromStored feeds both the palette and the style sheet. name() gives the "#rrggbb" form
    // that the style sheet needs.
    m_swatch->setStyleSheet(QStringLiteral("background-color: %1;").arg(colorFromStored(m_color).name()));
}

void Tfrmpara::showWebAddress()
{
    // A non-empty result from checkHost is a problem message. In that case the address and the QR
    // code are blanked, so no address is shown for a host that cannot be used.
    if (!WebSettings::checkHost(m_webHost->text()).isEmpty()) {
        m_webAddress->setText(QString());
        m_webQr->clear();
        return;
    }
    const QString address = WebSettings::tabletAddress(m_webHost->text(), m_webPort->value());
    m_webAddress->setText(address);
    // A null image clears the label, so an old code is never left beside a new address.
    const QImage qr = qrImage(address, 3);
    if (qr.isNull())
        m_webQr->clear();
    else
        m_webQr->setPixmap(QPixmap::fromImage(qr.scaled(m_webQr->size(), Qt::KeepAspectRatio)));
}

void Tfrmpara::chooseColor()
{
    // In script mode no colour dialog opens and the colour is left unchanged.
    if (MsgBox::isScripted())
        return;
    const QColor c = QColorDialog::getColor(colorFromStored(m_color), this, QStringLiteral("设置号牌网格背景色"));
    // Cancelling the dialog gives an invalid colour, which leaves the current one in place.
    if (!c.isValid())
        return;
    m_color = colorToStored(c);
    showColor();
}

void Tfrmpara::chooseBackground()
{
    // Only JPEG files are offered, matching the JPG format used as a fallback in save.
    const QString file = FileDialog::getOpenFileName(this, QStringLiteral("选择资源附件图片"),
                                                     QStringLiteral("JPEG图片(*.jpg *.jpeg *.JPG *.JPEG)"));
    if (file.isEmpty())
        return;
    const QImage img(file);
    // A file that will not load as an image shows a warning. The previous picture, source and
    // changed flag are left as they were.
    if (img.isNull()) {
        MsgBox::warning(this, QStringLiteral("选定的文件可能不是完整的图片文件，不能打开查看！"));
        return;
    }
    m_background = img;
    m_backgroundSource = file;
    // The flag defers the copy until save, so closing the dialog without saving discards the
    // choice.
    m_backgroundChanged = true;
    m_preview->setPixmap(
        QPixmap::fromImage(img.scaled(m_preview->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

void Tfrmpara::save()
{
    // Starting from m_row means fields with no widget, including id, are written back with their
    // stored values.
    ParaRow row = m_row;
    readInto(row);
    // The host is checked before anything is written, so a bad host saves nothing and returns
    // focus to the host field.
    const QString hostProblem = WebSettings::checkHost(m_webHost->text());
    if (!hostProblem.isEmpty()) {
        MsgBox::warning(this, hostProblem);
        m_webHost->setFocus();
        return;
    }
    QString error;
    if (!SysParamsStore::saveRow(m_dm, row, &error)) {
        MsgBox::error(this, QStringLiteral("存储数据发生错误！"));
        return;
    }
    // m_row is updated as soon as the database write succeeds. If the settings file then fails,
    // the dialog stays open and the next save starts from the stored row.
    m_row = row;
    // The web settings are written only after the row is stored. A failure here leaves the
    // database saved and reports the settings file path with the error.
    if (!readWeb().saveForThisDesk(&error)) {
        MsgBox::error(this, QStringLiteral("存储数据发生错误！\n本台的设置文件 %1 不能写入：%2")
                                .arg(QDir::toNativeSeparators(AppPaths::settingsFile()), error));
        return;
    }
    if (m_backgroundChanged) {
        // The picture is a convenience: failing to store it does not undo the save.
        QDir().mkpath(QFileInfo(paddleSelectBackgroundFile()).absolutePath());
        // If copying the chosen file fails, the loaded image is re-encoded as JPG at the same path
        // instead. The result of that fallback is not checked.
        if (!CopyFileStream(m_backgroundSource, paddleSelectBackgroundFile()))
            m_background.save(paddleSelectBackgroundFile(), "JPG");
    }
    // This is reached only after both the database and the settings-file writes succeed. The
    // picture step cannot stop it.
    accept();
}
