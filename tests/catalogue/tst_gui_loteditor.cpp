// The lot editor window: a whole new lot entered in 元 with a parameter
// template whose formula fills a second parameter and two pictures, the
// refusals with the focus on their field, the attachment files left behind
// by a cancelled edit, a stored picture replaced only by a save, and the
// read-only view. The flows press the window's own buttons.
#include "ModalDialog.h"
#include "TestDb.h"
#include "UserInput.h"

#include "app/ui/ListGrid.h"
#include "app/ui/MsgBox.h"
#include "app/ui/NumberEdit.h"
#include "catalogue/LotStore.h"
#include "catalogue/ui/LotParamGrid.h"
#include "catalogue/ui/TfrmEditARes.h"
#include "catalogue/ui/TfrmExdPara.h"
#include "display/ui/TfrmFaceModelList.h"
#include "documents/ui/TfrmResFJEdit.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlRecord>
#include <QTimer>
#include <QtTest>

#include <functional>

// Drives the lot editor window against a fresh database for each test function. init builds an
// announcement with its three face templates and two JPEG files. The tests fill the window and
// press its buttons. Message boxes are scripted, so each refusal is checked by its exact text and
// database rows are read back afterwards.
class TestLotEditorGui : public QObject
{
    Q_OBJECT
private slots:
    // Runs before each test. The three face models go in as kinds 5, 6 and 7 and are linked to the
    // announcement at the steps of the same numbers. Only the bidding one has IncludePIC 1, and
    // newLotEndToEnd expects its save to be refused for want of a main picture.
    void init()
    {
        QUILLON_OPEN_TEST_DB(m_db, m_dm);
        // From here on message boxes collect their texts in shownTexts and take yes/no answers
        // from queueAnswer, which every check on messages below relies on.
        MsgBox::setScripted(true);
        MsgBox::clearShown();
        m_pub = m_dm.insert(QStringLiteral("TPubMain"), {{QStringLiteral("PubCode"), QStringLiteral("2025-09")}});
        m_bidPic = addModel(QStringLiteral("竞价带图"), 5, 1);
        m_noSale = addModel(QStringLiteral("流拍"), 6, 0);
        m_deal = addModel(QStringLiteral("成交"), 7, 0);
        addPubModel(5, m_bidPic, QStringLiteral("竞价带图"));
        addPubModel(6, m_noSale, QStringLiteral("流拍"));
        addPubModel(7, m_deal, QStringLiteral("成交"));
        // The attachment folder must exist before a picture is added, or copied in by
        // storedLotWithPicture.
        QDir().mkpath(LotStore::attachmentFolder());
        // Photo A's name has a second dot; newLotEndToEnd expects its attachment name to be "远景",
        // the part before the first dot.
        m_photoA = writeJpeg(QStringLiteral("远景.现场.jpg"), Qt::darkGreen);
        m_photoB = writeJpeg(QStringLiteral("近景.jpg"), Qt::darkBlue);
    }
    void cleanup()
    {
        m_db.tearDown();
        // Dropping m_pics lets the temporary directory go with both photos; the next init writes
        // them again.
        m_pics.reset();
    }

    void newLotEndToEnd()
    {
        // A parameter template for houses: the area in 平方米, and the area in
        // 亩 computed from it.
        const int tpl = m_dm.insert(QStringLiteral("TExdPara"), {{QStringLiteral("UseForType"), 3},
                                                                 {QStringLiteral("Title"), QStringLiteral("住宅")}});
        // UseForType 3 matches the type index 3 chosen below, so this is the template offered for
        // that type.
        addParam(tpl, 1, QStringLiteral("面积"), QStringLiteral("999999.99"), QString());
        // Worked through: an area of 2000 gives Round(2000*0.0015,4) = 3, shown with the four
        // decimals of the format as "3.0000".
        addParam(tpl, 2, QStringLiteral("折合亩数"), QStringLiteral("9999.9999"),
                 QStringLiteral("Round([面积]*0.0015,4)"));

        // -1 asks for a new lot, and the final false leaves the window editable, unlike
        // viewOnlyCannotSave; ReadyData must succeed before the window is shown.
        TfrmEditARes dlg(m_dm, -1, m_pub, QStringLiteral("2025-09"), false);
        QVERIFY(dlg.ReadyData());
        dlg.show();
        // The announcement has no lots yet, so the order of sale proposed is 1; the bidding
        // template defaults to the announcement's step-5 model.
        QCOMPARE(dlg.m_pmSort->text(), QStringLiteral("1"));
        QCOMPARE(dlg.m_jjModel->text(), QStringLiteral("竞价带图"));
        QCOMPARE(dlg.m_resType->currentIndex(), -1);

        dlg.m_resCode->setText(QStringLiteral("F-001"));
        dlg.m_resName->setText(QStringLiteral("临江住宅一套"));
        // Choosing the type with no parameters yet offers the templates of
        // the type; the only one is taken by itself.
        bool sawChooser = false;
        // Armed before the type is chosen, since the chooser opens modally from the activation;
        // the handler leaves the chooser alone and sawChooser records that it appeared.
        onModal<TfrmExdPara>([](TfrmExdPara *) {}, &sawChooser);
        dlg.m_resType->setCurrentIndex(3);
        // setCurrentIndex alone does not emit activated, which Qt sends only for a user's choice,
        // so the signal is emitted by hand.
        emit dlg.m_resType->activated(3);
        QVERIFY(sawChooser);
        QCOMPARE(dlg.m_params->rows().size(), size_t(2));
        // Setting the area fills the second row at once: 2000 becomes "3.0000" as worked out
        // above.
        dlg.m_params->setValue(0, QStringLiteral("2000"));
        QCOMPARE(dlg.m_params->rows()[1].paraValue, QStringLiteral("3.0000"));

        dlg.m_qty->setText(QStringLiteral("1"));
        dlg.m_unit->setCurrentText(QStringLiteral("套"));
        // With money unit 1 the prices are entered in 元: the 800 typed is stored as 0.08, a factor
        // of 10000, and reads back as "800.00".
        dlg.m_moneyUnit->setCurrentIndex(1);
        dlg.m_moneyStart->setText(QStringLiteral("800"));
        dlg.m_moneyStep->setText(QStringLiteral("50"));

        // The bidding template shows the main picture: without one the save
        // is refused.
        QVERIFY(press(dlg.m_btnSave));
        QCOMPARE(MsgBox::shownTexts().value(0),
                 QStringLiteral("您选择的竞价模板有拍品主图显示，但您没有在附件文件中选择图片作为主图！"));
        // Either the window is still up or it was not accepted; in both cases the refused save
        // left the lot unsaved.
        QVERIFY(dlg.isVisible() || dlg.result() != QDialog::Accepted);

        // Both photos are added as main picture; the second clears the mark on the first, so
        // exactly one of the two rows is main.
        addPicture(dlg, m_photoA, true);
        addPicture(dlg, m_photoB, true); // the second main picture takes over
        QCOMPARE(dlg.attachments().count(), 2);
        QCOMPARE(dlg.attachments().rows().at(0).fjName, QStringLiteral("远景"));
        QVERIFY(!dlg.attachments().rows().at(0).asMainMap);
        QVERIFY(dlg.attachments().rows().at(1).asMainMap);

        MsgBox::clearShown();
        QVERIFY(press(dlg.m_btnSave));
        // On failure the texts shown are joined with '|' into the failure message.
        QVERIFY2(MsgBox::shownTexts().isEmpty(), qPrintable(MsgBox::shownTexts().join(QLatin1Char('|'))));
        QCOMPARE(dlg.result(), int(QDialog::Accepted));

        const QSqlRecord row = m_dm.row(QStringLiteral("TRes"), dlg.lotId());
        QCOMPARE(row.value(QStringLiteral("MoneyStart")).toDouble(), 0.08);
        QCOMPARE(row.value(QStringLiteral("MoneyUnit")).toInt(), 1);
        QCOMPARE(row.value(QStringLiteral("ResType")).toInt(), 3);
        // One attachment row per picture and one parameter row per template parameter.
        QCOMPARE(m_dm.GetFltDataBySQL(QStringLiteral("Count(*) from TResFJ where MainID=?"), {dlg.lotId()}), 2.0);
        QCOMPARE(m_dm.GetFltDataBySQL(QStringLiteral("Count(*) from TResPara where ResID=?"), {dlg.lotId()}), 2.0);
        // Each attachment was copied into the attachment folder under the file name its row keeps.
        for (const LotAttachmentRow &a : dlg.attachments().rows())
            QVERIFY(QFile::exists(LotStore::attachmentFolder() + a.fileName));

        // Opened again it shows the prices in 元 as typed.
        TfrmEditARes again(m_dm, dlg.lotId(), m_pub, QStringLiteral("2025-09"), false);
        QVERIFY(again.ReadyData());
        QCOMPARE(again.m_moneyStart->text(), QStringLiteral("800.00"));
        QCOMPARE(again.m_moneyStep->text(), QStringLiteral("50"));
        // The quantity comes back with five decimals, the start price with two and the step as
        // typed.
        QCOMPARE(again.m_qty->text(), QStringLiteral("1.00000"));
        QCOMPARE(again.m_moneyUnit->currentIndex(), 1);
        QCOMPARE(again.m_params->rows()[1].paraValue, QStringLiteral("3.0000"));
    }

    void refusalsKeepTheDialogAndFocusTheField()
    {
        TfrmEditARes dlg(m_dm, -1, m_pub, QStringLiteral("2025-09"), false);
        QVERIFY(dlg.ReadyData());
        dlg.show();
        // Focus checks need an active window; without one focusWidget would give nothing to
        // compare.
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        QVERIFY(press(dlg.m_btnSave));
        // An empty lot code is the first thing refused, and the window stays open with the focus
        // on that field.
        QCOMPARE(MsgBox::shownTexts(), QStringList{QStringLiteral("请输入拍品编号！")});
        QVERIFY(dlg.isVisible());
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(dlg.m_resCode));

        // A type without parameter templates offers no chooser.
        bool sawChooser = false;
        // The only template is for type 3, so for type 5 this handler, which would reject a
        // chooser, should never run.
        onModal<TfrmExdPara>([](TfrmExdPara *d) { d->reject(); }, &sawChooser);
        dlg.m_resType->setCurrentIndex(5);
        emit dlg.m_resType->activated(5);
        // A short wait lets a chooser opened later through the event loop still be seen.
        QTest::qWait(20);
        QVERIFY(!sawChooser);
        // The type is cleared again so that the next save stops at the missing type.
        dlg.m_resType->setCurrentIndex(-1);
        dlg.m_resCode->setFocus();

        // Enter goes on along the form, left to right.
        QTest::keyClick(dlg.m_resCode, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(dlg.m_resType));
        // F4 on a chooser box opens its chooser: the bidding templates only.
        bool sawTemplates = false;
        int listed = -1;
        onModal<TfrmFaceModelList>(
            [&listed](TfrmFaceModelList *list) {
                // Of the three face models only the one of kind 5 is a bidding template, hence one
                // row.
                listed = list->m_grid->rowCount();
                list->reject();
            },
            &sawTemplates);
        // F4 on the bidding template box opens the face model list.
        QTest::keyClick(dlg.m_jjModel, Qt::Key_F4);
        QVERIFY(sawTemplates);
        QCOMPARE(listed, 1);

        // With code and name filled, even a code holding a quote gets past the code check, and the
        // save stops at the missing type.
        dlg.m_resCode->setText(QStringLiteral("A'1"));
        dlg.m_resName->setText(QStringLiteral("名"));
        MsgBox::clearShown();
        QVERIFY(press(dlg.m_btnSave));
        QCOMPARE(MsgBox::shownTexts(), QStringList{QStringLiteral("请选择拍品类型！")});
        // (the window's own focus: the chooser that just closed may have
        // taken the activation with it on the offscreen platform)
        QCOMPARE(dlg.focusWidget(), static_cast<QWidget *>(dlg.m_resType));

        // Without a type the parameter templates cannot be offered.
        MsgBox::clearShown();
        // With no type chosen the window refuses to offer parameter templates.
        QVERIFY(press(dlg.m_btnChooseParams));
        QCOMPARE(MsgBox::shownTexts(),
                 QStringList{QStringLiteral("请首先选择拍品类型，以方便自动选择导入扩展指标参数！")});
        QVERIFY(press(dlg.m_btnClose));
    }

    void cancelledEditLeavesNoFilesBehind()
    {
        // A stored lot with one picture.
        const int lot = storedLotWithPicture(QStringLiteral("S-1"));
        // Path of the stored picture, checked after each close and save.
        const QString stored = LotStore::attachmentFolder() + kStoredPicture;

        // Close without saving: the new picture's file goes, the stored
        // picture stays although its row was removed in the dialog.
        {
            TfrmEditARes dlg(m_dm, lot, m_pub, QStringLiteral("2025-09"), false);
            QVERIFY(dlg.ReadyData());
            dlg.show();
            // The stored start price of 10 is shown with four decimals.
            QCOMPARE(dlg.m_moneyStart->text(), QStringLiteral("10.0000"));
            addPicture(dlg, m_photoB, false);
            // The new picture is row 1, after the stored one, and its file is already in the
            // attachment folder before any save.
            const QString added = LotStore::attachmentFolder() + dlg.attachments().rows().at(1).fileName;
            QVERIFY(QFile::exists(added));
            dlg.m_fjGrid->setCurrentRow(0);
            // The yes answer is queued before the press, since the delete asks for confirmation
            // first.
            MsgBox::queueAnswer(true);
            QVERIFY(press(dlg.m_btnDeleteAttachment));
            QCOMPARE(dlg.attachments().count(), 1);
            // Closing removes the new picture's file but keeps the stored file and its database
            // row, as nothing was saved.
            QVERIFY(press(dlg.m_btnClose));
            QVERIFY(!QFile::exists(added));
            QVERIFY(QFile::exists(stored));
            QCOMPARE(m_dm.GetFltDataBySQL(QStringLiteral("Count(*) from TResFJ where MainID=?"), {lot}), 1.0);
        }

        // Delete it and save: the row and, after the save, the file go.
        {
            TfrmEditARes dlg(m_dm, lot, m_pub, QStringLiteral("2025-09"), false);
            QVERIFY(dlg.ReadyData());
            dlg.show();
            // This time the new picture is main, so the lot still has a main picture once the
            // stored one is deleted.
            addPicture(dlg, m_photoB, true);
            dlg.m_fjGrid->setCurrentRow(0);
            MsgBox::queueAnswer(true);
            QVERIFY(press(dlg.m_btnDeleteAttachment));
            // Only this save removes the deleted picture's file; the one row left is the new
            // picture's.
            QVERIFY(press(dlg.m_btnSave));
            QCOMPARE(dlg.result(), int(QDialog::Accepted));
            QVERIFY(!QFile::exists(stored));
            QCOMPARE(m_dm.GetFltDataBySQL(QStringLiteral("Count(*) from TResFJ where MainID=?"), {lot}), 1.0);
            QVERIFY(QFile::exists(LotStore::attachmentFolder() + dlg.attachments().rows().at(0).fileName));
        }
    }

    void replacedPictureTakesEffectOnlyWhenTheLotIsSaved()
    {
        const int lot = storedLotWithPicture(QStringLiteral("R-1"));
        const QString folder = LotStore::attachmentFolder();
        const QString stored = folder + kStoredPicture;
        // readAll gives an empty array on failure; the check below makes sure both files were read
        // and differ, which the two colours of writeJpeg provide.
        const QByteArray oldBytes = readAll(stored);
        const QByteArray newBytes = readAll(m_photoB);
        QVERIFY(!oldBytes.isEmpty() && oldBytes != newBytes);

        // The close pass must run first: both passes expect the stored file to hold oldBytes
        // before leaving, and the save pass replaces it with newBytes.
        for (const bool save : {false, true}) {
            TfrmEditARes dlg(m_dm, lot, m_pub, QStringLiteral("2025-09"), false);
            QVERIFY(dlg.ReadyData());
            dlg.show();
            dlg.m_fjGrid->setCurrentRow(0);
            // Another picture for the stored attachment, chosen and confirmed.
            {
                // The edit dialog opens on the stored file name; photo B is queued for the file
                // dialog that the choose button opens, then confirmed.
                ModalDialog<TfrmResFJEdit> edit([this](TfrmResFJEdit *d) {
                    QCOMPARE(d->fileName(), kStoredPicture);
                    FileDialog::queueFileName(m_photoB);
                    QVERIFY(press(d->m_choose));
                    QVERIFY(press(d->m_ok));
                });
                QVERIFY(press(dlg.m_btnEditAttachment));
                QVERIFY(edit.verify());
            }
            // The row keeps the stored file name while the new picture waits in a staged copy.
            QCOMPARE(dlg.attachments().rows().at(0).fileName, kStoredPicture);
            // Until the save, the stored picture is what every other window
            // (and the projector) shows.
            QCOMPARE(readAll(stored), oldBytes);
            // stagedFor gives the staged copy for the stored path; empty would mean nothing was
            // staged.
            const QString staged = dlg.pendingFiles().stagedFor(stored);
            QVERIFY(!staged.isEmpty());
            QCOMPARE(readAll(staged), newBytes);

            // Opened once more, the dialog shows the picture chosen, and
            // confirming it as it is stages nothing new.
            {
                // Reopened, the edit dialog shows the staged picture, and confirming it unchanged
                // keeps the same staged path.
                ModalDialog<TfrmResFJEdit> again([&staged](TfrmResFJEdit *d) {
                    QCOMPARE(d->picturePath(), staged);
                    QVERIFY(press(d->m_ok));
                });
                QVERIFY(press(dlg.m_btnEditAttachment));
                QVERIFY(again.verify());
            }
            QCOMPARE(dlg.pendingFiles().stagedFor(stored), staged);

            // Close discards the staged copy, save puts its bytes into the stored file; either way
            // the window goes with no message.
            QVERIFY(press(save ? dlg.m_btnSave : dlg.m_btnClose));
            QVERIFY(!dlg.isVisible());
            QVERIFY(MsgBox::shownTexts().isEmpty());
            QCOMPARE(readAll(stored), save ? newBytes : oldBytes);
            // Nothing staged is left behind either way.
            QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{kStoredPicture});
            QCOMPARE(m_dm.GetDataBySQL(QStringLiteral("Select FileName from TResFJ where MainID=?"), {lot}),
                     kStoredPicture);
        }
    }

    void viewOnlyCannotSave()
    {
        const int lot = m_dm.insert(QStringLiteral("TRes"), {{QStringLiteral("PubID"), m_pub},
                                                            {QStringLiteral("PMSort"), 1},
                                                            {QStringLiteral("ResCode"), QStringLiteral("V-1")},
                                                            {QStringLiteral("ResName"), QStringLiteral("看")}});
        // The final true opens the lot read-only.
        TfrmEditARes dlg(m_dm, lot, m_pub, QStringLiteral("2025-09"), true);
        QVERIFY(dlg.ReadyData());
        QVERIFY(dlg.m_btnSave->isHidden());
        QVERIFY(dlg.m_btnChooseParams->isHidden());
        QVERIFY(dlg.m_resCode->isReadOnly());
        QCOMPARE(dlg.m_resCode->text(), QStringLiteral("V-1"));
        // Nothing gets past the hidden button either.
        dlg.m_resCode->setText(QStringLiteral("changed"));
        // save() is called directly, past the hidden button, and the stored code stays "V-1".
        dlg.save();
        QCOMPARE(m_dm.row(QStringLiteral("TRes"), lot).value(QStringLiteral("ResCode")).toString(),
                 QStringLiteral("V-1"));
    }

    void unknownLotCannotBeReadWhenTheDatabaseFails()
    {
        // Without the attachment table, reading the lot fails.
        QVERIFY(m_dm.exec(QStringLiteral("DROP TABLE TResFJ")));
        const int lot = m_dm.insert(QStringLiteral("TRes"), {{QStringLiteral("PubID"), m_pub},
                                                            {QStringLiteral("ResCode"), QStringLiteral("E-1")}});
        // ShowEditRes returns false and reports the reading error instead of opening the window.
        QVERIFY(!ShowEditRes(nullptr, m_dm, lot, m_pub, QStringLiteral("2025-09")));
        QCOMPARE(MsgBox::shownTexts(), QStringList{QStringLiteral("读取数据库发生错误！")});
    }

private:
    // Fixed name of the stored picture, so the tests can find it in the attachment folder and in
    // TResFJ.
    inline static const QString kStoredPicture = QStringLiteral("20250101080000.JPG");

    // Adds a picture through the add button. The handler runs inside the attachment dialog the
    // press opens: it queues the path for the file dialog and presses Space on the main-picture
    // box only when its state differs from main. It then confirms, and verify() must hold
    // afterwards.
    void addPicture(TfrmEditARes &dlg, const QString &path, bool main)
    {
        ModalDialog<TfrmResFJEdit> picture([path, main](TfrmResFJEdit *d) {
            FileDialog::queueFileName(path);
            QVERIFY(press(d->m_choose));
            if (d->m_asMainMap->isChecked() != main)
                QTest::keyClick(d->m_asMainMap, Qt::Key_Space);
            QVERIFY(press(d->m_ok));
        });
        QVERIFY(press(dlg.m_btnAddPicture));
        QVERIFY(picture.verify());
    }
    // A stored lot whose one picture (the main one) is kStoredPicture, a copy
    // of photo A.
    int storedLotWithPicture(const QString &code)
    {
        const int lot = m_dm.insert(QStringLiteral("TRes"), {{QStringLiteral("PubID"), m_pub},
                                                            {QStringLiteral("PMSort"), 1},
                                                            {QStringLiteral("ResCode"), code},
                                                            {QStringLiteral("ResName"), QStringLiteral("旧")},
                                                            {QStringLiteral("ResType"), 0},
                                                            {QStringLiteral("Qty"), 1},
                                                            {QStringLiteral("Unit"), QStringLiteral("亩")},
                                                            {QStringLiteral("MoneyStart"), 10},
                                                            {QStringLiteral("MoneyStep"), 1},
                                                            {QStringLiteral("JJModelID"), m_bidPic},
                                                            {QStringLiteral("CJModelID"), m_deal},
                                                            {QStringLiteral("LPModelID"), m_noSale}});
        const QString stored = LotStore::attachmentFolder() + kStoredPicture;
        // QFile::copy does not overwrite, so a copy left by an earlier test is removed first; a
        // failed copy only warns.
        QFile::remove(stored);
        if (!QFile::copy(m_photoA, stored))
            qWarning("cannot copy the stored picture");
        // One attachment row, marked main, pointing at the copied file.
        m_dm.insert(QStringLiteral("TResFJ"), {{QStringLiteral("MainID"), lot},
                                               {QStringLiteral("FJType"), 0},
                                               {QStringLiteral("FJName"), QStringLiteral("旧图")},
                                               {QStringLiteral("FileName"), kStoredPicture},
                                               {QStringLiteral("AsMainMap"), 1}});
        return lot;
    }
    static QByteArray readAll(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QString writeJpeg(const QString &name, Qt::GlobalColor colour)
    {
        // The temporary directory is made on first use and kept until cleanup.
        if (!m_pics)
            m_pics = std::make_unique<QTemporaryDir>();
        // A plain 64x48 image of one colour; the two colours give photos whose bytes differ.
        QImage img(64, 48, QImage::Format_RGB32);
        img.fill(colour);
        const QString path = m_pics->filePath(name);
        img.save(path, "JPG");
        return path;
    }
    int addModel(const QString &name, int kind, int pic)
    {
        // Adds a face model of the given kind; pic goes to IncludePIC.
        return m_dm.insert(QStringLiteral("TFaceModel"), {{QStringLiteral("ModelName"), name},
                                                           {QStringLiteral("ModelType"), kind},
                                                           {QStringLiteral("IncludePIC"), pic}});
    }
    void addPubModel(int step, int model, const QString &name)
    {
        // Links a face model to the announcement at the given step.
        m_dm.insert(QStringLiteral("TPubModel"), {{QStringLiteral("MainID"), m_pub},
                                                  {QStringLiteral("UseStep"), step},
                                                  {QStringLiteral("ModelID"), model},
                                                  {QStringLiteral("ModelName"), name}});
    }
    void addParam(int tpl, int sort, const QString &name, const QString &format, const QString &calc)
    {
        // Adds a parameter of type 1 to a template with its display format and an optional formula
        // naming other parameters in brackets.
        m_dm.insert(QStringLiteral("TExdParaDetail"), {{QStringLiteral("MainID"), tpl},
                                                       {QStringLiteral("SortIdx"), sort},
                                                       {QStringLiteral("PropertyName"), name},
                                                       {QStringLiteral("PropertyType"), 1},
                                                       {QStringLiteral("FormatStr"), format},
                                                       {QStringLiteral("CalcStr"), calc},
                                                       {QStringLiteral("HisSelect"), 0},
                                                       {QStringLiteral("NoNull"), 0}});
    }

    TestDb m_db;
    TDM m_dm;
    std::unique_ptr<QTemporaryDir> m_pics;
    QString m_photoA;
    QString m_photoB;
    // The ids stay -1 until init inserts the rows.
    int m_pub = -1;
    int m_bidPic = -1;
    int m_noSale = -1;
    int m_deal = -1;
};

QTEST_MAIN(TestLotEditorGui)
#include "tst_gui_loteditor.moc"
