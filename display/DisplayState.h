#pragma once

#include "display/CalcFields.h"
#include "display/ResultsSummary.h"
#include "display/TemplateRenderer.h"
#include "display/TemplateStore.h"

#include <QList>
#include <QString>

class TDM;

// What the projection window shows, without the window: the template of the
// last request with its placeholders filled, the lot picture, or an
// attachment picture, a document or the results summary covering it. The
// window draws scene() through the renderer and feeds the requests in.
class DisplayState
{
public:
    enum class Mode { Designer, SmallWindow, SecondScreen };
    enum class Panel { None, Document, Summary };
    using Variables = DisplayVariableList;

    DisplayState(TDM &dm, Mode mode, const QString &modelDir);

    Mode mode() const { return m_mode; }
    int scale() const { return m_mode == Mode::SmallWindow ? 3 : 1; }
    // The window's size in this mode: 341 × 256 small, else 1024 × 768.
    QSize windowSize() const;

    // ReadyBasicModel: the template afresh from the database and its files.
    // The background stays what it was when the template has none. A
    // database failure returns "读取数据库发生错误！"; a template that is
    // gone counts as empty.
    QString ReadyBasicModel(int templateId);
    // ReadyAllPara: every variable line in order, the first occurrence of its
    // key in every item replaced by its value; "[<MainMapFile>]" loads the
    // lot picture when a reload is due.
    void ReadyAllPara(const Variables &variables);
    // ReadyParaExd: the lot's extended parameters (also appended to the
    // variable list for the calculated fields) and its start price and step
    // where nothing filled them.
    void ReadyParaExd(int lotId);
    const Variables &variables() const { return m_variables; }
    QList<TDisplayText> &items() { return m_items; }

    // A ModelID.txt request: marks the picture for reloading when the
    // template or the lot changed, loads the template and fills it. The
    // calculated fields are the caller's (they need the variable list).
    QString showTemplate(int templateId, int lotId, const Variables &variables);
    // An FJID.txt request: the template is dropped and the picture becomes
    // the background (a picture that does not load keeps the old one).
    void showAttachmentPicture(const QString &path);
    // FJDocID.txt and PMCG.txt requests cover everything with their panel.
    void setPanel(Panel panel);
    Panel panel() const { return m_panel; }
    // The calculated fields over the filled items (after showTemplate).
    void ReadyCalcPara();

    // One tick of the poller: at most one request from DisplayWork/, in
    // the order template, picture, document, summary. A file that is not
    // ready stays for the next tick; a handled one is deleted.
    enum class Handled { Nothing, Template, Picture, Document, Summary, Retry };
    Handled pollOnce();
    // What the last document and summary requests asked for.
    QString documentPath() const { return m_documentPath; }
    const SummaryTable &summary() const { return m_summary; }

    int shownTemplate() const { return m_templateId; }
    int shownLot() const { return m_lotId; }
    bool pictureVisible() const { return m_pictureVisible; }
    QRect pictureArea() const { return m_pictureArea; }

    // The scene to draw at this moment.
    RenderScene scene(const QDateTime &now, const QStringList &progressLines, bool countdownOn,
                      const QString &countdownCaption, const QDateTime &countdownTarget) const;

    static QString readFailedText();

private:
    void substitute(const QString &key, const QString &value);
    void loadLotPicture(const QString &path);

    TDM &m_dm;
    Mode m_mode;
    QString m_modelDir;
    TemplateRow m_row;
    QList<TDisplayText> m_items;
    QImage m_background;
    Variables m_variables;
    int m_templateId = -1;
    int m_lotId = -1;
    bool m_reloadPicture = true;
    bool m_pictureVisible = false;
    QRect m_pictureArea;
    QImage m_picture;
    Panel m_panel = Panel::None;
    QString m_documentPath;
    SummaryTable m_summary;
};
