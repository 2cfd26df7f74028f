/*
 * Edits one bracket of a ladder template. The constructor either starts a blank bracket under the
 * given template or loads an existing one through LadderStore, then copies it into the fields.
 * confirm() parses the fields back into a Bracket, keeps the loaded id and template, saves it and
 * closes with Accepted; a parse or save failure keeps the dialog open with a message.
 * ShowEditLadderBracket runs the dialog only when construction succeeded, and hands back the saved
 * id.
 */
#include "bidding/ui/TfrmDTJJJTEdit.h"

#include "app/TDM.h"
#include "app/ui/DialogLayout.h"
#include "app/ui/EnterMovesFocus.h"
#include "app/ui/MsgBox.h"
#include "app/ui/NumberEdit.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QVBoxLayout>

TfrmDTJJJTEdit::TfrmDTJJJTEdit(TDM &dm, int templateId, int bracketId, QWidget *parent)
    : QDialog(parent), m_dm(dm), m_lower(new NumberEdit(10, 0, this)), m_upper(new QLineEdit(this)),
      m_btnInfinity(new QPushButton(LadderStore::infinityText(), this)),
      m_btnMax(new QPushButton(QStringLiteral("M"), this)), m_style(new QComboBox(this)),
      m_step(new NumberEdit(11, 0, this)), m_btnOk(new QPushButton(QStringLiteral("确认"), this)),
      m_btnCancel(new QPushButton(QStringLiteral("取消"), this))
{
    m_lower->setObjectName(QStringLiteral("edtMinMoney"));
    m_upper->setObjectName(QStringLiteral("edtMaxMoney"));
    m_style->setObjectName(QStringLiteral("cmbStyle"));
    m_step->setObjectName(QStringLiteral("edtStep"));
    m_btnInfinity->setObjectName(QStringLiteral("btnInfinity"));
    m_btnMax->setObjectName(QStringLiteral("btnMax"));
    m_btnOk->setObjectName(QStringLiteral("btnOk"));
    m_btnCancel->setObjectName(QStringLiteral("btnCancel"));
    // With auto-default off, no button becomes the dialog's default when it gets focus, so Enter
    // in a field does not press OK or Cancel.
    for (QPushButton *b : {m_btnInfinity, m_btnMax, m_btnOk, m_btnCancel})
        b->setAutoDefault(false);
    m_btnInfinity->setToolTip(QStringLiteral("设置为系统支持最大数值"));
    m_btnMax->setToolTip(QStringLiteral("自动获取本类已经有的最大上限"));
    // The upper bound takes ten digits or the "no upper bound" mark.
    m_upper->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]{0,10}|") + LadderStore::infinityText()), m_upper));
    // The order of these two items matters: the constructor maps kStyleFixed to index 1 and every
    // other style to 0, and confirm() passes the index itself to parseBracket.
    m_style->addItems({QStringLiteral("2,5,8,0增价模式"), QStringLiteral("等幅增价")});
    for (QLineEdit *e : {static_cast<QLineEdit *>(m_lower), m_upper, static_cast<QLineEdit *>(m_step)})
        e->installEventFilter(this);

    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("费用下限"), this), 0, 0);
    grid->addWidget(m_lower, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("万元"), this), 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("费用上限"), this), 1, 0);
    grid->addWidget(m_upper, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("万元"), this), 1, 2);
    grid->addWidget(m_btnInfinity, 1, 3);
    grid->addWidget(m_btnMax, 1, 4);
    grid->addWidget(new QLabel(QStringLiteral("增价规则"), this), 2, 0);
    grid->addWidget(m_style, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("等额增价幅度"), this), 3, 0);
    grid->addWidget(m_step, 3, 1);
    grid->addWidget(new QLabel(QStringLiteral("元"), this), 3, 2);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(rightButtonRow({m_btnOk, m_btnCancel}));

    connect(m_btnOk, &QPushButton::clicked, this, &TfrmDTJJJTEdit::confirm);
    connect(m_btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_btnInfinity, &QPushButton::clicked, this, &TfrmDTJJJTEdit::setNoUpperBound);
    connect(m_btnMax, &QPushButton::clicked, this, &TfrmDTJJJTEdit::continueFromMax);
    installEnterMovesFocus(this);

    setWindowTitle(bracketId < 0 ? QStringLiteral("新增竞价阶梯约定信息") : QStringLiteral("查看/修改竞价阶梯约定信息"));
    // A negative bracketId starts a new bracket: only its template is set, and the fields show the
    // default-constructed Bracket's values.
    if (bracketId < 0) {
        m_bracket.mainId = templateId;
    } else {
        const auto loaded = LadderStore::loadBracket(dm, bracketId);
        // Returning here leaves the fields unfilled as well as m_ready false.
        if (!loaded) {
            MsgBox::error(this, LadderStore::msgReadFailed());
            return;
        }
        m_bracket = *loaded;
    }
    m_lower->setText(QString::number(m_bracket.minMoney));
    m_upper->setText(LadderStore::boundText(m_bracket.maxMoney));
    m_style->setCurrentIndex(m_bracket.style == Increment::kStyleFixed ? 1 : 0);
    m_step->setText(QString::number(m_bracket.step));
    m_ready = true;
}

bool TfrmDTJJJTEdit::eventFilter(QObject *watched, QEvent *event)
{
    // A click on a zero selects it, so the first digit typed replaces it.
    if (event->type() == QEvent::MouseButtonPress) {
        auto *edit = qobject_cast<QLineEdit *>(watched);
        // Selecting is deferred by a zero-delay timer because the line edit's own press handling
        // runs after this filter and would place the cursor, dropping a selection made now; only
        // text that trims to exactly "0" qualifies, so "10" is left alone.
        if (edit && edit->text().trimmed() == QLatin1String("0"))
            QTimer::singleShot(0, edit, &QLineEdit::selectAll);
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmDTJJJTEdit::setNoUpperBound() { m_upper->setText(LadderStore::infinityText()); }

void TfrmDTJJJTEdit::continueFromMax()
{
    // The new bracket starts where the highest one of the template ends.
    const auto max = LadderStore::maxUpperBound(m_dm, m_bracket.mainId);
    // On a read failure the lower bound keeps its current text.
    if (!max) {
        MsgBox::error(this, LadderStore::msgReadFailed());
        return;
    }
    // If the template's highest upper bound is 500, the lower bound becomes 500; mainId is the
    // templateId for a new bracket, or the loaded bracket's template otherwise.
    m_lower->setText(QString::number(*max));
}

void TfrmDTJJJTEdit::confirm()
{
    QString why;
    const auto parsed =
        LadderStore::parseBracket(m_lower->text(), m_upper->text(), m_style->currentIndex(), m_step->text(), &why);
    if (!parsed) {
        MsgBox::warning(this, why);
        return;
    }
    LadderStore::Bracket edited = *parsed;
    // The id and template come from m_bracket, not from the fields, so the save always targets the
    // same record, or the same template for a new one.
    edited.id = m_bracket.id;
    edited.mainId = m_bracket.mainId;
    const LadderStore::SaveResult res = LadderStore::saveBracket(m_dm, edited);
    // A failed save keeps the dialog open with the store's message and leaves m_bracket, and so
    // savedId(), unchanged.
    if (!res.ok()) {
        MsgBox::error(this, res.message);
        return;
    }
    m_bracket = edited;
    accept();
}

bool ShowEditLadderBracket(QWidget *parent, TDM &dm, int templateId, int bracketId, int *savedId)
{
    TfrmDTJJJTEdit dlg(dm, templateId, bracketId, parent);
    // A dialog whose load failed has already shown its error, so it is never executed; savedId is
    // written only after an accepted save.
    if (!dlg.isReady() || dlg.exec() != QDialog::Accepted)
        return false;
    if (savedId)
        *savedId = dlg.savedId();
    return true;
}
