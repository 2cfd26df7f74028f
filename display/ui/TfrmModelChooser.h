#pragma once

#include <QDialog>

#include <functional>

class ListGrid;
class QPushButton;
class QTimer;
class TDM;

// "显示模板实时显示选择": beside the desk, on top, the announcement's
// templates (left) and the current lot's attachments (right); either can be
// put on the display. It follows the desk: another lot reloads the
// attachments, another announcement closes it.
class TfrmModelChooser : public QDialog
{
    Q_OBJECT
public:
    // What the chooser asks the desk every 300 ms.
    struct DeskView
    {
        int pubId = -1;
        int lotId = -1;
        int pmSort = 0;
        int lotCount = 0;
    };
    using DeskQuery = std::function<DeskView()>;

    TfrmModelChooser(TDM &dm, DeskQuery desk, QWidget *parent = nullptr);

    int lotId() const { return m_lotId; }

public slots:
    void showTemplate();
    void showAttachment();

private:
    void followDesk();
    void loadAttachments();

    friend class TestGuiDisplay;
    TDM &m_dm;
    DeskQuery m_desk;
    int m_pubId;
    int m_lotId;
    int m_pmSortAtOpen; // the sale order written with a template does not follow later lots
    int m_lotCount;
    ListGrid *m_templates;
    ListGrid *m_attachments;
    QPushButton *m_btnTemplate;
    QPushButton *m_btnAttachment;
    QPushButton *m_btnClose;
    QTimer *m_follow;
};

// "其他拍品关键信息": without an announcement "请首先选择用于交易的公告/批次！";
// otherwise the chooser opens (non-modal) at the left edge of the screen.
void ShowModelChooser(QWidget *parent, TDM &dm, const TfrmModelChooser::DeskQuery &desk);
