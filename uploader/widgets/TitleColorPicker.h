#pragma once
// Picker of a title colour (index 0 = none, 1 to 5 = the colours of
// titleColorValue) and of a title weight. The forms that hold one remove it
// right after construction; nothing reads its choice.

#include <QFrame>
#include <QString>

class QSignalMapper;

namespace Ui {
class TitleColorPicker;
}

class TitleColorPicker : public QFrame {
    Q_OBJECT
public:
    explicit TitleColorPicker(QWidget *parent = nullptr);
    ~TitleColorPicker() override;

    // Frames the button of the index (1 to 5; the first button for any
    // other value, which stores 0) and shows it in the preview; reports the
    // index as given.
    void setColor(int colorIndex);
    void setBold(bool isBold);

    int currentColorIndex() const { return colorIndex; }
    bool bold() const { return isBold; }

    // "#F08942" ... for 1 to 5; empty for any other index.
    static QString titleColorValue(int colorIndex);

signals:
    void onColorChanged(int colorIndex);
    void onIsBoldChanged(bool isBold);

public slots:
    // 0 to 5: a colour button; 6: bold; 7: normal.
    void onTitleStyleClicked(int index);

private:
    Ui::TitleColorPicker *ui;
    QSignalMapper *mapper;
    bool isBold = false;
    int colorIndex = 0;
};
