// The help menu's commands alone: the instruction overlay covers its window and
// hides the menu bar until it is closed, and the about box holds a running
// batch between files until the box is closed.

#include "batch_job.h"
#include "complete_form.h"
#include "generation_machine.h"
#include "instruction.h"
#include "menu_commands.h"
#include "modal_boxes.h"

#include <QAction>
#include <QDir>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

struct stand_in {
    QWidget window;
    QMenuBar* menu_bar = new QMenuBar(&window);
    Instruction* instruction = new Instruction(&window);
    QAction open_instruction{nullptr};
    QAction about{nullptr};
    generation_machine machine;
    menu_commands commands{
        menu_commands::widgets{&window, menu_bar, instruction, &open_instruction, &about}, machine};

    stand_in() {
        instruction->hide();
        window.resize(640, 480);
        window.show();
    }
};

int files_in(const QTemporaryDir& folder) {
    return QDir(folder.path()).entryList(QDir::Files).size();
}

} // namespace

class test_menu_commands final : public QObject {
    Q_OBJECT
private slots:
    void instructionCoversTheWindow();
    void aboutBoxHoldsTheBatch();
};

void test_menu_commands::instructionCoversTheWindow() {
    stand_in shown;
    shown.open_instruction.trigger();
    QVERIFY(shown.instruction->isVisible());
    QVERIFY(shown.menu_bar->isHidden());
    shown.window.resize(800, 600);
    shown.commands.window_resized();
    QCOMPARE(shown.instruction->size(), QSize(800, 600));
    emit shown.instruction->close_clicked();
    QVERIFY(shown.instruction->isHidden());
    QVERIFY(shown.menu_bar->isVisible());
}

// A hold stops the worker after the file it is on. The test's own hold keeps
// the worker at its first file until the box is open; released then, the box's
// hold alone keeps the batch waiting.
void test_menu_commands::aboutBoxHoldsTheBatch() {
    QTemporaryDir folder;
    stand_in shown;
    veltora::form_model form = complete_form();
    form.total_results = 3;
    form.results_in_app = 1;
    const veltora::batch_job job = *veltora::batch_job::of(form);
    shown.machine.gate_evaluated(true);
    QVERIFY(shown.machine.begin());
    auto started = std::make_unique<generation_machine::hold>(shown.machine);
    shown.machine.write(job.writer(), folder.path(), job.plan, {}, {});
    int written_while_open = -1;
    modal_answers boxes({[&](QWidget* box) {
        started.reset();
        QTest::qWait(200);
        written_while_open = files_in(folder);
        click_button(QStringLiteral("Закрыть"))(box);
    }});
    shown.about.trigger();
    QVERIFY(boxes.all_answered());
    QCOMPARE(boxes.seen.size(), std::size_t(1));
    QCOMPARE(boxes.seen[0].title, QStringLiteral("Информация"));
    QVERIFY(!boxes.seen[0].has_parent);
    QCOMPARE(boxes.seen[0].buttons, QStringList{QStringLiteral("Закрыть")});
    QCOMPARE(written_while_open, 1);
    QTRY_COMPARE_WITH_TIMEOUT(files_in(folder), 3, 15000);
}

QTEST_MAIN(test_menu_commands)
#include "test_menu_commands.moc"
