#pragma once

// Answers the modal boxes that an action opens, from a timer, so that a test
// drives the real boxes without blocking. The wait is bounded: when no box
// appears within it, `seen` stays short and the test fails instead of hanging.

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <deque>
#include <functional>
#include <vector>

// What a box showed when it appeared.
struct seen_box {
    QString title;
    QString text;
    QString informative_text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;
    QString default_button;
    bool has_parent = false;
};

class modal_answers final : public QObject {
public:
    using answer = std::function<void(QWidget* box)>;

    // One answer per expected box, used in order.
    explicit modal_answers(std::deque<answer> answers, int bound_ms = 5000)
        : pending(std::move(answers))
        , bound(bound_ms) {
        clock.start();
        connect(&poll, &QTimer::timeout, this, [this] { look(); });
        poll.start(5);
    }

    std::vector<seen_box> seen;

    // Waits, within the bound, until every answer has been used.
    bool all_answered() {
        QElapsedTimer waited;
        waited.start();
        while (!pending.empty() && waited.elapsed() < bound)
            QTest::qWait(5);
        return pending.empty();
    }

private:
    void look() {
        if (pending.empty() || clock.elapsed() > bound) {
            poll.stop();
            return;
        }
        QWidget* const modal = QApplication::activeModalWidget();
        if (!modal || modal == last)
            return;
        last = modal;
        seen_box box_seen;
        box_seen.title = modal->windowTitle();
        box_seen.has_parent = modal->parentWidget() != nullptr;
        if (const auto* box = qobject_cast<QMessageBox*>(modal)) {
            box_seen.text = box->text();
            box_seen.informative_text = box->informativeText();
            box_seen.icon = box->icon();
            for (const QAbstractButton* button : box->buttons())
                box_seen.buttons << button->text();
            if (box->defaultButton())
                box_seen.default_button = box->defaultButton()->text();
        }
        seen.push_back(box_seen);
        const answer next = pending.front();
        pending.pop_front();
        next(modal);
    }

    std::deque<answer> pending;
    const int bound;
    QElapsedTimer clock;
    QTimer poll;
    QPointer<QWidget> last; // a later box may reuse the address of a destroyed one
};

// Answers: a click on the button with the given caption, a key, a close.
inline modal_answers::answer click_button(const QString& caption) {
    return [caption](QWidget* modal) {
        for (QAbstractButton* button : modal->findChildren<QAbstractButton*>())
            if (button->text() == caption && button->isVisible()) {
                QTest::mouseClick(button, Qt::LeftButton);
                return;
            }
        QFAIL(qPrintable(QStringLiteral("no button ") + caption));
    };
}

inline modal_answers::answer press_key(Qt::Key key) {
    return [key](QWidget* modal) { QTest::keyClick(modal, key); };
}

inline modal_answers::answer close_box() {
    return [](QWidget* modal) { modal->close(); };
}
