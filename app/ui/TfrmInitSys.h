#pragma once

#include <QDialog>
#include <QImage>

class QTimer;

// "企业形象展示终端": the start-up picture, faded in on a borderless window
// for two seconds while the program gets ready. Img/Spash.BMP under the
// installation folder replaces the built-in picture when it can be read.
class TfrmInitSys : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmInitSys(QWidget *parent = nullptr);

    // The picture shown (the file's, or the built-in one).
    const QImage &picture() const { return m_picture; }
    // Fade steps taken so far; the picture's opacity is (tick & 0xFF) / 255.
    int tick() const { return m_tick; }
    QTimer *tmrShowBitmap() const { return m_tmrShowBitmap; }
    QTimer *Timer1() const { return m_timer1; }

    // The picture to show: the file if it loads, else the built-in one.
    static QImage loadPicture(const QString &file);
    static QImage builtInPicture();
    // White is the window's transparent colour, so a picture can give the
    // window any outline.
    static QImage whiteAsTransparent(const QImage &picture);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void fadeStep();

    QImage m_picture;
    QImage m_painted; // m_picture with its white made transparent
    int m_tick = 0;
    QTimer *m_tmrShowBitmap;
    QTimer *m_timer1;
};
