/*
 * Edits one fee bracket: a lower and an upper bound in whole 万元 and four percentages. The
 * constructor reads the bracket by ID through CastRateStore::load; when none is found it starts
 * from a default Fees::Bracket, and either way resType and marketType take the caller's values.
 * confirm() parses the six texts into a copy, saves the copy, and only then adopts it and accepts,
 * after which ShowEditCastRate reads savedId(). When the read fails the message is shown and
 * m_ready stays false, so ShowEditCastRate returns false without showing the dialog.
 */
#include "results/ui/TfrmCastRateEdit.h"

#include "app/Money.h"
#include "app/TDM.h"
#include "app/TextUtil.h"
#include "app/ui/DialogLayout.h"
#include "app/ui/EnterMovesFocus.h"
#include "app/ui/MsgBox.h"
#include "app/ui/NumberEdit.h"
#include "results/CastRateStore.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QVBoxLayout>

TfrmCastRateEdit::TfrmCastRateEdit(TDM &dm, int resType, int marketType, int id, QWidget *parent)
    : QDialog(parent), m_dm(dm), m_min(new QLineEdit(this)), m_max(new QLineEdit(this)),
      m_rate(new NumberEdit(2, 2, this)), m_rateZR(new NumberEdit(2, 2, this)), m_bx(new NumberEdit(2, 2, this)),
      m_other(new NumberEdit(2, 2, this)), m_btnM(new QPushButton(QStringLiteral("M"), this)),
      m_btnInfinity(new QPushButton(QStringLiteral("∞"), this)),
      m_btnOk(new QPushButton(QStringLiteral("确认"), this)), m_btnCancel(new QPushButton(QStringLiteral("取消"), this))
{
    setWindowTitle(QStringLiteral("新增/修改收费比例信息"));
    const std::pair<QWidget *, const char *> names[] = {
        {m_min, "edtMinMoney"}, {m_max, "edtMaxMoney"}, {m_rate, "edtRate"},         {m_rateZR, "edtRateZR"},
        {m_bx, "edtBXCust"},    {m_other, "edtOtherCust"}, {m_btnM, "btnMaxBound"}, {m_btnInfinity, "btnInfinity"},
        {m_btnOk, "btnOk"},     {m_btnCancel, "btnCancel"}};
    for (const auto &[w, name] : names)
        w->setObjectName(QLatin1String(name));
    // With autoDefault off, Enter is left to installEnterMovesFocus below instead of pressing a
    // focused button.
    for (QPushButton *b : {m_btnM, m_btnInfinity, m_btnOk, m_btnCancel})
        b->setAutoDefault(false);
    m_btnM->setToolTip(QStringLiteral("自动获取本类已经有的最大上限"));
    m_btnInfinity->setToolTip(QStringLiteral("设置为系统支持最大数值"));

    // Whole 万元 of up to ten digits; the upper bound may also be "∞".
    m_min->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^[0-9]{0,10}$")), m_min));
    m_max->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^(∞|[0-9]{0,10})$")), m_max));
    for (QLineEdit *e : {m_min, m_max})
        e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // All six fields report mouse presses to eventFilter; the casts are needed because the rate
    // fields are NumberEdits.
    for (QLineEdit *e : {static_cast<QLineEdit *>(m_min), static_cast<QLineEdit *>(m_max),
                         static_cast<QLineEdit *>(m_rate), static_cast<QLineEdit *>(m_rateZR),
                         static_cast<QLineEdit *>(m_bx), static_cast<QLineEdit *>(m_other)})
        e->installEventFilter(this);

    auto *grid = new QGridLayout;
    auto label = [this](const char16_t *text) { return new QLabel(QString::fromUtf16(text), this); };
    grid->addWidget(label(u"费用下限"), 0, 0);
    grid->addWidget(m_min, 0, 1);
    grid->addWidget(label(u"万元"), 0, 2);
    grid->addWidget(m_btnM, 0, 3);
    grid->addWidget(label(u"费用上限"), 1, 0);
    grid->addWidget(m_max, 1, 1);
    grid->addWidget(label(u"万元"), 1, 2);
    grid->addWidget(m_btnInfinity, 1, 3);
    const std::pair<const char16_t *, NumberEdit *> rates[] = {
        {u"竞买方收费比例", m_rate}, {u"委托方收费比例", m_rateZR}, {u"保险费比例", m_bx}, {u"其它费比例", m_other}};
    // The four rate rows follow the two bound rows, each with a % label in the third column.
    int row = 2;
    for (const auto &[caption, edit] : rates) {
        grid->addWidget(label(caption), row, 0);
        grid->addWidget(edit, row, 1);
        grid->addWidget(label(u"%"), row, 2);
        ++row;
    }
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(rightButtonRow({m_btnOk, m_btnCancel}));

    connect(m_btnOk, &QPushButton::clicked, this, &TfrmCastRateEdit::confirm);
    connect(m_btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_btnM, &QPushButton::clicked, this, &TfrmCastRateEdit::takeMaxUpperBound);
    connect(m_btnInfinity, &QPushButton::clicked, this, &TfrmCastRateEdit::setOpenUpperBound);
    installEnterMovesFocus(this);

    bool failed = false;
    const auto loaded = CastRateStore::load(dm, id, &failed);
    // The fields stay empty and m_ready stays false, so the dialog is never shown.
    if (failed) {
        MsgBox::error(this, CastRateStore::msgReadFailed());
        return;
    }
    if (loaded) {
        m_bracket = *loaded;
        setWindowTitle(QStringLiteral("查看/修改收费比例信息"));
    } else {
        // A default bracket; the fields below show its values.
        m_bracket = Fees::Bracket{};
        setWindowTitle(QStringLiteral("新增收费比例信息"));
    }
    // Saved as given, also when an existing bracket is edited.
    m_bracket.resType = resType;
    m_bracket.marketType = marketType;
    m_min->setText(QString::number(m_bracket.minMoney));
    m_max->setText(CastRateStore::boundText(m_bracket.maxMoney));
    m_rate->setText(Money::f2(m_bracket.rate));
    m_rateZR->setText(Money::f2(m_bracket.rateZR));
    m_bx->setText(Money::f2(m_bracket.bxCust));
    m_other->setText(Money::f2(m_bracket.otherCust));
    // Set only once the fields hold the bracket's values.
    m_ready = true;
}

bool TfrmCastRateEdit::eventFilter(QObject *watched, QEvent *event)
{
    // A click into a field that holds 0 (or "∞") selects it, so typing replaces it.
    if (event->type() == QEvent::MouseButtonPress) {
        if (auto *edit = qobject_cast<QLineEdit *>(watched)) {
            const QString text = edit->text();
            if (text.startsWith(QChar(0x221E)) || NormalizeNumberText(text).toDouble() == 0)
                QTimer::singleShot(0, edit, &QLineEdit::selectAll);
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmCastRateEdit::takeMaxUpperBound()
{
    // A failed read leaves the field alone; a type without brackets starts at 0.
    const auto highest = CastRateStore::maxUpperBound(m_dm, m_bracket.resType, m_bracket.marketType);
    // The type's highest upper bound becomes this bracket's lower bound, so the new bracket starts
    // where the last one ends.
    if (highest)
        m_min->setText(QString::number(*highest));
}

void TfrmCastRateEdit::setOpenUpperBound()
{
    // Shows the open upper bound in the form the field expects, the ∞ the validator allows.
    m_max->setText(CastRateStore::boundText(Fees::NoUpperBound));
}

void TfrmCastRateEdit::confirm()
{
    // Working on a copy leaves m_bracket unchanged when the texts are refused or the save fails,
    // so the user can correct the fields and confirm again.
    Fees::Bracket edited = m_bracket;
    const QString refusal = CastRateStore::parse(
        {m_min->text(), m_max->text(), m_rate->text(), m_rateZR->text(), m_bx->text(), m_other->text()}, edited);
    // A non-empty refusal is the message to show; the dialog stays open.
    if (!refusal.isEmpty()) {
        MsgBox::warning(this, refusal);
        return;
    }
    if (!CastRateStore::save(m_dm, edited)) {
        MsgBox::error(this, CastRateStore::msgSaveFailed());
        return;
    }
    // Adopted only after a successful save, so savedId() reflects what was stored.
    m_bracket = edited;
    accept();
}

bool ShowEditCastRate(QWidget *parent, TDM &dm, int resType, int marketType, int id, int *savedId)
{
    TfrmCastRateEdit dlg(dm, resType, marketType, id, parent);
    // A dialog that could not read its bracket is not shown, and nothing is reported as saved.
    if (!dlg.isReady() || dlg.exec() != QDialog::Accepted)
        return false;
    // savedId may be null when the caller does not need the ID.
    if (savedId)
        *savedId = dlg.savedId();
    return true;
}
