/*
 * Fills the widget with the uic-built page and passes its button's click on as `close_clicked`.
 */
#include "instruction.h"

#include "ui_instruction.h"

Instruction::Instruction(QWidget* parent)
    : QWidget(parent)
    , ui(std::make_unique<instruction::Ui_Form>()) {
    ui->setupUi(this);
    connect(ui->pushButton, &QPushButton::clicked, this, &Instruction::close_clicked);
}

Instruction::~Instruction() = default;
