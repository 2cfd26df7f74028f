#pragma once

#include "app/PendingFiles.h"
#include "catalogue/LotEditStore.h"

#include <QDialog>
#include <QStringList>

class LotParamGrid;
class ListGrid;
class NumberEdit;
class QComboBox;
class QLineEdit;
class QPushButton;
class TDM;

// "新增/修改拍品信息": a lot's basic data, its attachments and its extended
// parameters. Attachment rows and parameters are held here until the save
// writes them together with the lot.
class TfrmEditARes : public QDialog
{
    Q_OBJECT
public:
    TfrmEditARes(TDM &dm, int lotId, int pubId, const QString &pubCode, bool viewOnly, QWidget *parent = nullptr);

    // Reads the lot; false (after saying so) when it cannot be read.
    bool ReadyData();
    int lotId() const { return m_lot.id; }

    QLineEdit *m_pubCode;
    QLineEdit *m_pmSort;
    QLineEdit *m_resCode;
    QLineEdit *m_resName;
    QComboBox *m_resType;
    QComboBox *m_priceStyle;
    NumberEdit *m_qty;
    QComboBox *m_unit;
    QComboBox *m_moneyUnit;
    NumberEdit *m_moneyStart;
    NumberEdit *m_moneyStep;
    NumberEdit *m_ernMoney;
    NumberEdit *m_moneyLimit;
    NumberEdit *m_serverCust;
    QLineEdit *m_provName;
    QLineEdit *m_jjModel;
    QLineEdit *m_cjModel;
    QLineEdit *m_lpModel;
    ListGrid *m_fjGrid;
    LotParamGrid *m_params;
    QPushButton *m_btnSave;
    QPushButton *m_btnClose;
    QPushButton *m_btnChooseParams;
    QPushButton *m_btnAddPicture;
    QPushButton *m_btnAddDocument;
    QPushButton *m_btnEditAttachment;
    QPushButton *m_btnDeleteAttachment;

    const LotAttachmentSet &attachments() const { return m_attachments; }
    // Files to remove when the dialog closes without saving / after a save.
    const QStringList &deleteOnClose() const { return m_files.deleteOnClose(); }
    const QStringList &deleteOnSave() const { return m_files.deleteOnSave(); }
    const PendingFiles &pendingFiles() const { return m_files; }

public slots:
    void save();
    void reject() override;
    void chooseProvider();
    void chooseBidModel();
    void chooseDealModel();
    void chooseNoSaleModel();
    void chooseParamTemplate();
    void addPicture();
    void addDocument();
    void editAttachment();
    void deleteAttachment();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showLot();
    void readFields();
    void showAttachments(int current);
    void editDocument(int index);
    // The bare name of the file staged for the row's stored file, if any.
    QString stagedNameFor(const LotAttachmentRow &row) const;
    void takeEditedFile(const LotAttachmentRow &row, const QString &fileName, const QString &stagedFileName,
                        bool dropStaleStage);
    void chooseModel(int kind, int *id, QString *name, QLineEdit *box);
    void typeChosen(int index);
    void focusField(LotEditStore::LotField field, int paramRow);

    TDM &m_dm;
    bool m_viewOnly;
    int m_requestedId;
    LotRecord m_lot;
    LotAttachmentSet m_attachments;
    PendingFiles m_files;
    bool m_filling = false;
};

// Opens the lot editor on a lot (-1: a new lot of the announcement); true
// when the operator saved, with the lot's ID in *savedId.
bool ShowEditRes(QWidget *parent, TDM &dm, int lotId, int pubId, const QString &pubCode, int *savedId = nullptr);
// The same window for reading only: nothing can be saved.
void ShowViewRes(QWidget *parent, TDM &dm, int lotId, int pubId, const QString &pubCode);
