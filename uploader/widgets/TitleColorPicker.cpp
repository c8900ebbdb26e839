/*
 * Funnels eight buttons through one signal mapper into onTitleStyleClicked, which turns a button's
 * list position into a call of setColor or setBold. Those two restyle the buttons and the preview,
 * store the choice and then emit their signal. The button order, the two index constants and the
 * colour table have to stay in step.
 */
#include "TitleColorPicker.h"

#include "ui_TitleColorPicker.h"

#include <QSignalMapper>

namespace {
const int BoldIndex = 6;
const int NormalIndex = 7;
} // namespace

QString TitleColorPicker::titleColorValue(int colorIndex)
{
    static const char *const values[] = {"#F08942", "#DB676F", "#3D85B2", "#3A8A56", "#426984"};
    // Index 1 reads values[0], "#F08942", and index 5 reads values[4], "#426984".
    if (colorIndex < 1 || colorIndex > 5)
        return {};
    return QString::fromLatin1(values[colorIndex - 1]);
}

TitleColorPicker::TitleColorPicker(QWidget *parent)
    : QFrame(parent), ui(new Ui::TitleColorPicker), mapper(new QSignalMapper(this))
{
    ui->setupUi(this);
    const QList<QPushButton *> buttons{ui->title_color_btn1, ui->title_color_btn2,
                                       ui->title_color_btn3, ui->title_color_btn4,
                                       ui->title_color_btn5, ui->title_color_btn6,
                                       ui->title_bold_btn,   ui->title_normal_btn};
    for (int index = 0; index < buttons.size(); ++index) {
        connect(buttons[index], &QPushButton::clicked, mapper,
                QOverload<>::of(&QSignalMapper::map));
        // The mapped number is the list position, which puts title_bold_btn at 6 and
        // title_normal_btn at 7.
        mapper->setMapping(buttons[index], index);
    }
    connect(mapper, &QSignalMapper::mappedInt, this, &TitleColorPicker::onTitleStyleClicked);
    // Brings the widgets in line with the default fields; no outside object can be connected yet
    // to hear these two signals.
    setColor(0);
    setBold(false);
}

TitleColorPicker::~TitleColorPicker()
{
    delete ui;
}

void TitleColorPicker::onTitleStyleClicked(int index)
{
    if (index == BoldIndex) {
        // Pressing the weight already chosen emits nothing, while a colour button reports again
        // even if its colour is unchanged.
        if (!isBold)
            setBold(true);
    } else if (index == NormalIndex) {
        if (isBold)
            setBold(false);
    } else {
        setColor(index);
    }
}

void TitleColorPicker::setColor(int index)
{
    const QList<QPushButton *> buttons{ui->title_color_btn1, ui->title_color_btn2,
                                       ui->title_color_btn3, ui->title_color_btn4,
                                       ui->title_color_btn5, ui->title_color_btn6};
    // Every frame is cleared first, so one button alone ends up framed, whichever was framed
    // before.
    for (QPushButton *button : buttons)
        button->setStyleSheet(QStringLiteral("border: none;"));
    const bool colour = index >= 1 && index <= 5;
    buttons[colour ? index : 0]->setStyleSheet(QStringLiteral("border: 2px solid #272C36;"));
    colorIndex = colour ? index : 0;
    // Index 3 gives "image: none;  background: #3D85B2;", while index 0 shows the no-colour image
    // on no background.
    ui->title_color_current->setStyleSheet(
        QStringLiteral("image: %1;  background: %2;")
            .arg(colour ? QStringLiteral("none") : QStringLiteral("url(:/images/btn_item_colorNone.png)"),
                 colour ? titleColorValue(index) : QStringLiteral("none")));
    emit onColorChanged(index);
}

void TitleColorPicker::setBold(bool bold)
{
    const QString strong = QStringLiteral("border: 1px solid #272C36;");
    const QString faint = QStringLiteral("border: 1px solid #D9D9DB;");
    ui->title_bold_btn->setStyleSheet(bold ? strong : faint);
    ui->title_normal_btn->setStyleSheet(bold ? faint : strong);
    ui->title_current_weight->setStyleSheet(bold ? QStringLiteral("font-weight: bold;")
                                                 : QStringLiteral("font-weight: normal;"));
    ui->title_current_weight->setText(bold ? QStringLiteral("굵게") : QStringLiteral("보통"));
    // Stored before the signal goes out, so a slot that calls bold() reads the new value.
    isBold = bold;
    emit onIsBoldChanged(bold);
}
