#include "style.h"

namespace veltora {

// A tooltip takes the style sheet of the widget it tells about: a mark's colour
// would colour its words too, red or amber on the pale tooltip. Dark on light,
// whatever the mark.
#define READABLE_TIP_LOOK "{color: black; background-color: #ffffe1; border: 1px solid #767676;}"
#define READABLE_TIP "QToolTip" READABLE_TIP_LOOK

#define RED_MARK                                                                                   \
    "{border: 1px solid #ff0000; border-radius: 3px; background: #ffbcbc; "                        \
    "selection-background-color: darkgray;}"
#define AMBER_MARK                                                                                 \
    "{border: 1px solid #e08a00; border-radius: 3px; background: #ffe2a8; "                        \
    "selection-background-color: darkgray;}"

// A marked field's tooltip is drawn as it was while the mark was the field's
// own style sheet: the tooltip's style parent is the field it tells about.
const QString mark_sheet =
    QStringLiteral("QLineEdit[mark=\"red\"]" RED_MARK "QTextEdit[mark=\"red\"]" RED_MARK
                   "QLineEdit[mark=\"amber\"]" AMBER_MARK "QTextEdit[mark=\"amber\"]" AMBER_MARK
                   "*[mark=\"red\"] QToolTip, *[mark=\"amber\"] QToolTip" READABLE_TIP_LOOK);

#undef RED_MARK
#undef AMBER_MARK

const QString amber_words = QStringLiteral("QLabel{color: #6b4000;}" READABLE_TIP);
const QString red_words = QStringLiteral("QLabel{color: #d00000;}" READABLE_TIP);

const QString alert_line = QStringLiteral(
    "*{color: rgb(255, 0, 0);}*[alert=\"amber\"]{color: rgb(224, 138, 0);}" READABLE_TIP);

const QString qss = QStringLiteral(
    "QToolBox::tab{background: #e6e6e6; border-radius: 3px; border: 1px solid #d8d8d8; "
    "color: #5f5f5f;}"
    "QToolBox::tab:selected{font: bold; color: black;}"
    "QTabBar::close-button{image: url(:/icons/close_red_3.png); subcontrol-position: right;}"
    "QTabBar::close-button:hover{image: url(:/icons/close_red_hover.png);}"
    "QTabBar::close-button:pressed{image: url(:/icons/close_red_clicked.png);}"
    "QWidget#page, QWidget#page_2, QWidget#page_3, QWidget#page_4, QWidget#page_5, "
    "QWidget#page_6{background: white;}"
    "QWidget#widget_header{background: white; border-radius: 1px; border: 1px solid #b1b1b1;}"
    "QCalendarWidget QWidget#qt_calendar_navigationbar{background-color: rgb(245, 245, 245);}"
    "QCalendarWidget QAbstractItemView:enabled{font-size:12px; color:rgb(0, 0, 0); "
    "background-color:rgb(255, 255, 255); selection-background-color:rgb(0, 85, 255); "
    "selection-color: rgb(255, 255, 255);}"
    "QCalendarWidget QToolButton{color:rgb(0, 0, 0);}");

#undef READABLE_TIP
#undef READABLE_TIP_LOOK

} // namespace veltora
