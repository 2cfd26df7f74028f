#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

// "关于" + enterprise name: logo, name, address, version. The box deletes
// itself when closed.
class TfrmAbout : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmAbout(QWidget *parent = nullptr);

    // Opens a new box modally over parent without blocking the caller.
    static TfrmAbout *showAbout(QWidget *parent);

    QLabel *titleLabel() const { return m_title; }
    QLabel *nameLink() const { return m_nameLink; }
    QLabel *addressLink() const { return m_addressLink; }
    QLabel *versionLabel() const { return m_version; }
    QPushButton *closeButton() const { return m_close; }

    // The program icon, or a painted one when Img/quillon.png is missing.
    static QPixmap logo(int size);

private:
    void openMakerSite();

    QLabel *m_title;
    QLabel *m_nameLink;
    QLabel *m_addressLink;
    QLabel *m_version;
    QPushButton *m_close;
};
