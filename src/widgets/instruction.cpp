#include "instruction.h"

Instruction::Instruction(QWidget* parent)
    : QWidget(parent) {
    setupUi(this);
}
