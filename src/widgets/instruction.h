#pragma once

#include <QWidget>

#include <memory>

namespace instruction {
class Ui_Form;
}

// The instruction page as an overlay over the main window. The page is built
// once and never rebuilt, so its list keeps the place the operator scrolled to;
// the main window sizes it and shows it, and hides it on `close_clicked`.
class Instruction final : public QWidget {
    Q_OBJECT
public:
    explicit Instruction(QWidget* parent = nullptr);
    ~Instruction() override;

signals:
    // Its "Закрыть" button was clicked.
    void close_clicked();

private:
    // The page as uic builds it; only the page reaches its widgets.
    std::unique_ptr<instruction::Ui_Form> ui;
};
