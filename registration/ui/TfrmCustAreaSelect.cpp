/*
 * Builds a two-list region chooser in which the current province on the left decides which cities
 * are read into the list on the right. SelectArea takes the shared TDM, calls ReadyData to load
 * the provinces before exec(), and returns the text that confirm stores. Each province row change
 * calls ReadyCities, which asks a fresh AreaStore for that province's cities. Adding, renaming and
 * deleting a city each write through AreaStore at once and then re-read the city list, keeping the
 * affected or nearest row current.
 */
#include "registration/ui/TfrmCustAreaSelect.h"

#include "app/TDM.h"
#include "app/ui/EnterMovesFocus.h"
#include "app/ui/ListGrid.h"
#include "app/ui/MsgBox.h"
#include "registration/AreaStore.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {
// The same prompt serves the add and the rename dialogs.
const QString kAskName = QStringLiteral("请输入新的地区名称：");
}

TfrmCustAreaSelect::TfrmCustAreaSelect(TDM &dm, QWidget *parent)
    : QDialog(parent), m_dm(dm), m_provinces(new ListGrid(this)), m_cities(new ListGrid(this))
{
    setWindowTitle(QStringLiteral("全国区县选择"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    m_provinces->setObjectName(QStringLiteral("gridProvince"));
    m_provinces->setColumns({GridColumn::hiddenField(QStringLiteral("ID")),
                             GridColumn::text(QStringLiteral("province"), QStringLiteral("省/市/自治区"), 180)});
    // The lists come in pinyin order; a title click would re-sort by code point.
    m_provinces->setSortable(false);
    m_cities->setObjectName(QStringLiteral("gridCity"));
    m_cities->setColumns({GridColumn::hiddenField(QStringLiteral("ID")),
                          GridColumn::text(QStringLiteral("city"), QStringLiteral("城市/地区"), 220)});
    m_cities->setSortable(false);

    auto *left = new QGroupBox(QStringLiteral("省/市/自治区"), this);
    (new QVBoxLayout(left))->addWidget(m_provinces);
    auto *right = new QGroupBox(QStringLiteral("选定区域对应的地级市/区"), this);
    (new QVBoxLayout(right))->addWidget(m_cities);
    auto *lists = new QHBoxLayout;
    lists->addWidget(left);
    lists->addWidget(right);

    // Every button has auto-default off, so pressing Enter in the dialog does not click a button.
    auto button = [this](const QString &caption, const char *name) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        return b;
    };
    QPushButton *add = button(QStringLiteral("添加县市"), "btnAdd");
    QPushButton *edit = button(QStringLiteral("修改县市"), "btnEdit");
    QPushButton *del = button(QStringLiteral("删除县市"), "btnDelete");
    QPushButton *ok = button(QStringLiteral("确认"), "btnOK");
    QPushButton *cancel = button(QStringLiteral("取消"), "btnCancel");
    connect(add, &QPushButton::clicked, this, &TfrmCustAreaSelect::addCity);
    connect(edit, &QPushButton::clicked, this, &TfrmCustAreaSelect::editCity);
    connect(del, &QPushButton::clicked, this, &TfrmCustAreaSelect::deleteCity);
    connect(ok, &QPushButton::clicked, this, &TfrmCustAreaSelect::confirm);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(add);
    buttons->addWidget(edit);
    buttons->addWidget(del);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(lists, 1);
    layout->addLayout(buttons);
    resize(560, 480);

    // A province change reloads the cities with no preferred ID, so the first city becomes
    // current.
    connect(m_provinces, &ListGrid::currentRowChanged, this, [this] { ReadyCities(); });
    // Activating a city, for example by double-click, confirms it as the choice.
    connect(m_cities, &ListGrid::activated, this, &TfrmCustAreaSelect::confirm);
    // Enter on a city chooses it; on a province it moves on to the cities.
    m_provinces->setEnterActivates(false);
    installEnterMovesFocus(this);
}

bool TfrmCustAreaSelect::ReadyData()
{
    AreaStore store(m_dm);
    const auto rows = store.provinces();
    if (!rows) {
        MsgBox::error(this, AreaStore::readError());
        return false;
    }
    m_provinces->model()->setRecords(*rows);
    // With no provinces, currentRowChanged has nothing to report, so the city list is cleared
    // here; otherwise setting row 0 relies on that connection to load the first province's cities.
    if (m_provinces->isEmpty())
        m_cities->clear();
    else
        m_provinces->setCurrentRow(0);
    return true;
}

QString TfrmCustAreaSelect::currentProvinceId() const
{
    // An empty string means no province is chosen, and ReadyCities and addCity both stop on it.
    return m_provinces->isEmpty() ? QString() : m_provinces->currentValue(QStringLiteral("provinceID")).toString();
}

// selectId is the record ID to make current after the reload; -1, or an ID not in the new list,
// falls back to the first row. For example, addCity passes the new city's ID so the added row is
// selected.
void TfrmCustAreaSelect::ReadyCities(int selectId)
{
    const QString province = currentProvinceId();
    if (province.isEmpty()) {
        m_cities->clear();
        return;
    }
    AreaStore store(m_dm);
    const auto rows = store.cities(province);
    if (!rows) {
        // The province stays chosen; its city list simply shows nothing.
        m_cities->clear();
        MsgBox::error(this, AreaStore::readError());
        return;
    }
    m_cities->model()->setRecords(*rows);
    if (m_cities->isEmpty())
        return;
    if (selectId < 0 || !m_cities->selectId(selectId))
        m_cities->setCurrentRow(0);
}

void TfrmCustAreaSelect::confirm()
{
    // Nothing is accepted unless both lists hold rows, so the result always has a province and a
    // city part.
    if (m_provinces->isEmpty() || m_cities->isEmpty())
        return;
    // The names are joined with a backslash, so province "A" and city "B" give "A\B".
    m_result = m_provinces->currentValue(QStringLiteral("province")).toString() + QLatin1Char('\\')
               + m_cities->currentValue(QStringLiteral("city")).toString();
    accept();
}

void TfrmCustAreaSelect::addCity()
{
    const QString province = currentProvinceId();
    if (province.isEmpty())
        return;
    bool ok = false;
    // The entered name is trimmed; Cancel or a blank name leaves everything unchanged.
    const QString name = MsgBox::getText(this, QStringLiteral("添加县市"), kAskName, QString(), &ok).trimmed();
    if (!ok || name.isEmpty())
        return;
    AreaStore store(m_dm);
    // A negative ID means the insert failed.
    const int id = store.addCity(province, name);
    if (id < 0) {
        MsgBox::error(this, AreaStore::saveError());
        return;
    }
    ReadyCities(id);
}

void TfrmCustAreaSelect::editCity()
{
    if (m_cities->isEmpty())
        return;
    // The ID is taken before the prompt so the rename and the reselection apply to the row that
    // was current when editing began.
    const int id = m_cities->currentId();
    bool ok = false;
    const QString name = MsgBox::getText(this, QStringLiteral("修改县市"), kAskName,
                                         m_cities->currentValue(QStringLiteral("city")).toString(), &ok)
                             .trimmed();
    if (!ok || name.isEmpty())
        return;
    AreaStore store(m_dm);
    if (!store.renameCity(id, name)) {
        MsgBox::error(this, AreaStore::saveError());
        return;
    }
    ReadyCities(id);
}

void TfrmCustAreaSelect::deleteCity()
{
    if (m_cities->isEmpty())
        return;
    if (!MsgBox::question(this, QStringLiteral("您确认删除选定地区信息吗？")))
        return;
    // The row position is kept before the reload so the cursor stays in place. Deleting row 4 of 5
    // leaves 4 rows, and qMin(4, 3) puts it on the new last row, 3.
    const int row = m_cities->currentRow();
    AreaStore store(m_dm);
    // A failed deletion changes nothing: the re-read list shows the row still there.
    store.deleteCity(m_cities->currentId());
    ReadyCities();
    m_cities->setCurrentRow(qMin(row, m_cities->rowCount() - 1));
}

QString SelectArea(QWidget *parent)
{
    // Without a TDM instance the caller gets the same empty text as on cancel.
    TDM *dm = TDM::instance();
    if (!dm)
        return {};
    TfrmCustAreaSelect dialog(*dm, parent);
    // When the provinces cannot be read, ReadyData has already shown the error and the chooser is
    // not opened.
    if (!dialog.ReadyData())
        return {};
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.resultText();
}
