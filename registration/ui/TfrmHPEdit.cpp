/*
 * Edits one paddle of the pool. The constructor loads it with PaddleStore::load (id -1 for a new
 * one) and sets m_ready only when that succeeds; ShowEditHP does not exec() otherwise. confirm
 * validates the number with PaddleStore::parseHPCode, saves a copy through PaddleStore::save, and
 * copies it into m_paddle only after the save succeeds, so savedId reflects the stored paddle.
 */
#include "registration/ui/TfrmHPEdit.h"

#include "app/TDM.h"
#include "app/ui/DialogLayout.h"
#include "app/ui/EnterMovesFocus.h"
#include "app/ui/MsgBox.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QVBoxLayout>

TfrmHPEdit::TfrmHPEdit(TDM &dm, int id, QWidget *parent)
    : QDialog(parent), m_dm(dm), m_code(new QLineEdit(this)), m_useStu(new QComboBox(this)),
      m_btnOk(new QPushButton(QStringLiteral("确认"), this)), m_btnCancel(new QPushButton(QStringLiteral("取消"), this))
{
    m_code->setObjectName(QStringLiteral("edtHPCode"));
    m_useStu->setObjectName(QStringLiteral("cmbUseStu"));
    m_btnOk->setObjectName(QStringLiteral("btnOk"));
    m_btnCancel->setObjectName(QStringLiteral("btnCancel"));
    m_btnOk->setAutoDefault(false);
    m_btnCancel->setAutoDefault(false);

    // At most three digits, as the number field of the pool always was.
    m_code->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,3}")), m_code));
    // The length limit matches the validator's three digits.
    m_code->setMaxLength(3);
    m_code->installEventFilter(this);
    m_useStu->addItems(PaddleStore::useStuCaptions());

    auto *mark = new QLabel(QStringLiteral("*"), this);
    mark->setStyleSheet(QStringLiteral("color: red"));
    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("竞价牌号"), this), 0, 0);
    grid->addWidget(m_code, 0, 1);
    grid->addWidget(mark, 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("启用状态"), this), 1, 0);
    grid->addWidget(m_useStu, 1, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(rightButtonRow({m_btnOk, m_btnCancel}));

    connect(m_btnOk, &QPushButton::clicked, this, &TfrmHPEdit::confirm);
    connect(m_btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    installEnterMovesFocus(this);

    QString why;
    const auto loaded = PaddleStore::load(dm, id, &why);
    if (!loaded) {
        MsgBox::error(this, PaddleStore::msgReadFailed());
        return;
    }
    m_paddle = *loaded;
    // The title depends on the loaded paddle's ID: a negative ID means a new paddle.
    setWindowTitle(m_paddle.id < 0 ? QStringLiteral("新增竞价牌号信息") : QStringLiteral("查看/修改竞价牌号信息"));
    m_code->setText(QString::number(m_paddle.hpCode));
    // useStu is used directly as the combo index, in the order of useStuCaptions.
    m_useStu->setCurrentIndex(m_paddle.useStu);
    m_ready = true;
}

bool TfrmHPEdit::eventFilter(QObject *watched, QEvent *event)
{
    // A click on a zero number selects it, so the first digit typed replaces it.
    if (watched == m_code && event->type() == QEvent::MouseButtonPress && m_code->text().toInt() == 0)
        QTimer::singleShot(0, m_code, &QLineEdit::selectAll);
    return QDialog::eventFilter(watched, event);
}

void TfrmHPEdit::confirm()
{
    QString why;
    const auto code = PaddleStore::parseHPCode(m_code->text(), &why);
    if (!code) {
        MsgBox::warning(this, why);
        // The number gets focus again with its text selected, so the next typing replaces it.
        m_code->setFocus();
        m_code->selectAll();
        return;
    }
    // Working on a copy leaves m_paddle unchanged when validation or the save fails.
    Paddle edited = m_paddle;
    edited.hpCode = *code;
    // Combo index 0 is stored as 0 and any other index as 1.
    edited.useStu = m_useStu->currentIndex() == 0 ? 0 : 1;
    const PaddleStore::SaveResult res = PaddleStore::save(m_dm, edited);
    if (!res.ok()) {
        MsgBox::error(this, res.message);
        m_code->setFocus();
        m_code->selectAll();
        return;
    }
    m_paddle = edited;
    accept();
}

bool ShowEditHP(QWidget *parent, TDM &dm, int id, int *savedId)
{
    TfrmHPEdit dlg(dm, id, parent);
    if (!dlg.isReady() || dlg.exec() != QDialog::Accepted)
        return false;
    // savedId may be null when the caller does not need the ID.
    if (savedId)
        *savedId = dlg.savedId();
    return true;
}
