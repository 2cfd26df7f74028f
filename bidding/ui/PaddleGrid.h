#pragma once

#include <QList>
#include <QTableWidget>

// The desk's grid of the paddles that may bid on the lot: a click (or Enter
// on a cell) hands the paddle number to the desk.
class PaddleGrid : public QTableWidget
{
    Q_OBJECT
public:
    explicit PaddleGrid(QWidget *parent = nullptr);
    void setPaddles(const QList<int> &paddles);
    const QList<int> &paddles() const { return m_paddles; }
    // Lays the paddles out k × k in the grid's present size.
    void ResetGrid(int k);
    // The paddle shown in a cell, or 0.
    int paddleAt(int row, int column) const;
    // The cell of a paddle (for tests and keyboard moves).
    QModelIndex indexOfPaddle(int hpCode) const;

signals:
    void paddleChosen(int hpCode);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QList<int> m_paddles;
    int m_k = 1;
};
