#pragma once

#include "ui_instruction.h"

#include <QWidget>

// The instruction page as an overlay over the main window. The page is built
// once and never rebuilt, so its list keeps the place the operator scrolled to;
// the main window sizes it, shows it, and connects its "Закрыть" button.
class Instruction final : public QWidget, public instruction::Ui_Form {
    Q_OBJECT
public:
    explicit Instruction(QWidget* parent = nullptr);
};
