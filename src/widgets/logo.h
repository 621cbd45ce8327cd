#pragma once

#include <QWidget>

#include <memory>

namespace start_logo {
class Ui_Form;
}

// The splash screen. Its whole life runs inside the constructor: it shows
// itself, lets the application process its events a fixed number of times (so
// it paints and its busy bar runs) and closes again. Start-up builds the main
// window only after the constructor has returned.
class Logo final : public QWidget {
    Q_OBJECT
public:
    // How many times pending events are processed while the splash is up; the
    // splash lasts as long as this machine needs for them, not a fixed time.
    static constexpr int event_passes = 400001;

    explicit Logo(QWidget* parent = nullptr);
    ~Logo() override;

private:
    // The splash as uic builds it; only the splash reaches its widgets.
    std::unique_ptr<start_logo::Ui_Form> ui;
};
