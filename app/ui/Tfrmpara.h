#pragma once

#include "app/SysParams.h"

#include <QDialog>
#include <QImage>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class TDM;
struct WebSettings;

// "系统参数设置": the auction house's data and the program's switches.
// exec() returns Accepted when the row was saved.
class Tfrmpara : public QDialog
{
    Q_OBJECT
public:
    explicit Tfrmpara(TDM &dm, QWidget *parent = nullptr);

    // False when the row could not be read (the message was shown; do not exec()).
    bool isReady() const { return m_ready; }

public slots:
    void save();
    void chooseColor();
    void chooseBackground();

private:
    void fillFrom(const ParaRow &row);
    void readInto(ParaRow &row) const;
    void fillWeb(const WebSettings &web);
    WebSettings readWeb() const;
    void showColor();
    // The address to type on a tablet for the room screen, with its QR code.
    void showWebAddress();

    friend class TestParaDialog;
    TDM &m_dm;
    ParaRow m_row;
    bool m_ready = false;
    QLineEdit *m_entName, *m_entAddress, *m_orderCity, *m_orderCitySmp, *m_bankName, *m_bankNo, *m_tlCust;
    QComboBox *m_serverCustStyle, *m_useCJZS;
    QCheckBox *m_checkZCRInfo, *m_showHisPub, *m_canUseDec, *m_jjHPNoReg, *m_autoBak;
    QSpinBox *m_autoBakMinutes, *m_autoBakKeep;
    QLabel *m_swatch, *m_preview;
    // "局域网投影网页": this desk's own (WebSettings), not the shared row's.
    QCheckBox *m_webServe;
    QLineEdit *m_webHost;
    QSpinBox *m_webPort;
    QLabel *m_webAddress, *m_webQr;
    int m_color = 5951908;
    QImage m_background;
    QString m_backgroundSource;
    bool m_backgroundChanged = false;
};
