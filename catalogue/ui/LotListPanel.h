#pragma once

#include "catalogue/LotStore.h"

#include <QString>
#include <QWidget>

#include <functional>

class ListGrid;
class QComboBox;
class QLineEdit;
class QPushButton;
class TDM;

// The lots of the current announcement on the auction information page: the
// filter bar, the lot grid and the buttons under it. It fills the group box
// "公告<code>的拍品信息" of the main window.
class LotListPanel : public QWidget
{
    Q_OBJECT
public:
    explicit LotListPanel(TDM &dm, QWidget *parent = nullptr);

    // Shows the lots of this announcement (-1 closes the list).
    void setPub(int pubId, const QString &pubCode);
    int pubId() const { return m_pubId; }
    QString pubCode() const { return m_pubCode; }
    // "公告<code>的拍品信息", the title of exports and prints.
    QString title() const;

    // Opens the lot editor for a lot (-1: a new lot of the current
    // announcement) and returns the saved lot's ID, or -1 when the operator
    // did not save. Until it is set, "添加拍品" and "修改拍品" stay disabled.
    using Editor = std::function<int(int lotId)>;
    void setEditor(Editor editor);
    // Opens the lot import for an announcement and returns true when lots
    // were written. Until it is set, "拍品导入" stays disabled.
    using Importer = std::function<bool(int pubId)>;
    void setImporter(Importer importer);

    int currentLotId() const;
    LotFilter filter() const;
    ListGrid *grid() const { return m_grid; }

    QComboBox *m_type;
    QLineEdit *m_code;
    QLineEdit *m_prov;
    QPushButton *m_provButton;
    QComboBox *m_state;
    QPushButton *m_query;
    QPushButton *m_add;
    QPushButton *m_edit;
    QPushButton *m_delete;
    QPushButton *m_excel;
    QPushButton *m_withdraw;
    QPushButton *m_import;
    QPushButton *m_up;
    QPushButton *m_down;

public slots:
    // Re-reads the list with the filter bar; false (after saying so) when it
    // cannot be read.
    bool RreadyPubResList();
    void addLot();
    void importLots();
    void editLot();
    void deleteLot();
    void toggleWithdraw();
    void moveUp();
    void moveDown();
    void moveToOtherPub();
    void chooseProvider();
    void sendToExcel();

signals:
    // The current lot changed (-1 when the list is empty or closed).
    void currentLotChanged(int lotId);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void lotChanged();
    void updateButtons();
    void move(bool up);

    TDM &m_dm;
    ListGrid *m_grid;
    int m_pubId = -1;
    QString m_pubCode;
    Editor m_editor;
    Importer m_importer;
    bool m_loading = false;
};
