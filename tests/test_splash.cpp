// The splash screen as it shows during start-up, and the order of start-up:
// the main window is built only after the splash has closed.

#include "logo.h"
#include "start_up.h"
#include "ui_start_logo.h"

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QWindow>
#include <QtTest>

class test_splash : public QObject {
    Q_OBJECT

private slots:
    void showsFramelessWithVersionWhileWaiting();
    void widgets_data();
    void widgets();
    void mainWindowBuiltOnlyAfterSplash_data();
    void mainWindowBuiltOnlyAfterSplash();
};

namespace {

Logo* shown_splash() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* splash = qobject_cast<Logo*>(widget); splash && splash->isVisible())
            return splash;
    return nullptr;
}

// A widget of the splash's form, by the name the form gives it.
template <typename Widget> Widget* part(const Logo& splash, const char* name) {
    return splash.findChild<Widget*>(QLatin1String(name));
}

} // namespace

// What the splash looks like is sampled from a timer that runs during its own
// event processing, since it is gone when its constructor returns.
void test_splash::showsFramelessWithVersionWhileWaiting() {
    int samples = 0;
    int other_windows = 0;
    Qt::WindowFlags flags;
    QString version, title;
    bool busy = false;
    QTimer sampler;
    connect(&sampler, &QTimer::timeout, [&] {
        const Logo* splash = shown_splash();
        if (!splash)
            return;
        ++samples;
        flags = splash->windowFlags();
        version = part<QLabel>(*splash, "label_2")->text();
        title = part<QLabel>(*splash, "label_5")->text();
        busy = part<QProgressBar>(*splash, "progressBar")->minimum() == 0 &&
               part<QProgressBar>(*splash, "progressBar")->maximum() == 0;
        for (const QWidget* widget : QApplication::topLevelWidgets())
            if (widget != splash && widget->isVisible())
                ++other_windows;
    });
    sampler.start(0);
    const Logo splash;
    sampler.stop();

    QVERIFY(samples > 0);
    QVERIFY(flags.testFlag(Qt::FramelessWindowHint));
    QVERIFY(!flags.testFlag(Qt::WindowTitleHint));
    QVERIFY(!flags.testFlag(Qt::WindowSystemMenuHint));
    QCOMPARE(version, QStringLiteral("Версия программы: 2.2"));
    QCOMPARE(title, QStringLiteral("Велтора"));
    QVERIFY(busy);
    QCOMPARE(other_windows, 0);
    QVERIFY(splash.isHidden());
    QCOMPARE(splash.size(), QSize(709, 240));
    QCOMPARE(splash.windowTitle(), QStringLiteral("LOGO"));
    QVERIFY(!splash.windowIcon().isNull());
    QVERIFY(!part<QLabel>(splash, "label_1")->pixmap(Qt::ReturnByValue).isNull());
    QVERIFY(part<QLabel>(splash, "label_1")->hasScaledContents());
    QVERIFY(part<QLabel>(splash, "label_3")->text().contains(QStringLiteral("ООО «Велтора Софт»")));
    QVERIFY(part<QLabel>(splash, "label_4")->text().isEmpty());
    QVERIFY(part<QLabel>(splash, "label_6")->text().isEmpty());
}

// Bottom to top of the stacking order, with the geometry the splash is drawn in.
void test_splash::widgets_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    QTest::newRow("logo") << "label_1" << QRect(10, -10, 200, 200);
    QTest::newRow("busy bar") << "progressBar" << QRect(0, 163, 709, 4);
    QTest::newRow("version") << "label_2" << QRect(305, 213, 391, 21);
    QTest::newRow("credit") << "label_3" << QRect(13, 191, 461, 20);
    QTest::newRow("empty line") << "label_4" << QRect(13, 213, 301, 20);
    QTest::newRow("title") << "label_5" << QRect(280, 56, 341, 21);
    QTest::newRow("second title line") << "label_6" << QRect(280, 86, 341, 21);
    QTest::newRow("line") << "line" << QRect(0, 180, 711, 16);
}

void test_splash::widgets() {
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    QWidget host;
    start_logo::Ui_Form form;
    form.setupUi(&host);
    const QWidget* widget = host.findChild<QWidget*>(name);
    QVERIFY(widget);
    QCOMPARE(widget->geometry(), geometry);
    // Children are stacked in the order they are listed.
    const QObjectList children = host.children();
    QStringList widgets_in_order;
    for (const QObject* child : children)
        if (child->isWidgetType())
            widgets_in_order << child->objectName();
    QCOMPARE(widgets_in_order, (QStringList{"label_1", "progressBar", "label_2", "label_3",
                                            "label_4", "label_5", "label_6", "line"}));
}

// Start-up observed from outside: the events the splash and the main window
// receive, in the order they arrive. "closed early" has the window system
// close the splash at once; the main window must still wait for the splash's
// full event processing.
void test_splash::mainWindowBuiltOnlyAfterSplash_data() {
    QTest::addColumn<bool>("closed_early");
    QTest::newRow("left alone") << false;
    QTest::newRow("closed early") << true;
}

namespace {

class start_up_observer : public QObject {
public:
    QStringList events;
    int passes_since_splash_hid = 0;
    bool splash_hidden = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (qobject_cast<Logo*>(watched)) {
            if (event->type() == QEvent::Show)
                note(QStringLiteral("splash shown"));
            if (event->type() == QEvent::Hide) {
                note(QStringLiteral("splash hidden"));
                splash_hidden = true;
            }
        } else if (qobject_cast<main_window*>(watched)) {
            if (!events.contains(QStringLiteral("window being built")))
                note(QStringLiteral("window being built"));
            if (event->type() == QEvent::Show)
                note(QStringLiteral("window shown"));
        }
        return false;
    }

private:
    void note(const QString& what) {
        if (events.isEmpty() || events.last() != what)
            events << what;
    }
};

} // namespace

void test_splash::mainWindowBuiltOnlyAfterSplash() {
    QFETCH(bool, closed_early);
    start_up_observer observer;
    qApp->installEventFilter(&observer);
    QTimer closer;
    connect(&closer, &QTimer::timeout, [&] {
        if (Logo* splash = shown_splash(); splash && closed_early) {
            QCloseEvent close;
            QApplication::sendEvent(splash->windowHandle(), &close);
        }
        if (observer.splash_hidden)
            ++observer.passes_since_splash_hid;
    });
    closer.start(0);

    const auto window = start_up();

    closer.stop();
    qApp->removeEventFilter(&observer);
    QCOMPARE(observer.events,
             (QStringList{"splash shown", "splash hidden", "window being built", "window shown"}));
    QVERIFY(window->isVisible());
    QVERIFY(!shown_splash());
    // Hidden at once when closed early, but nearly all of the 400001 passes
    // of event processing still came after that.
    if (closed_early)
        QVERIFY2(observer.passes_since_splash_hid > 390000,
                 qPrintable(QString::number(observer.passes_since_splash_hid)));
    else
        QVERIFY(observer.passes_since_splash_hid < 10);
}

QTEST_MAIN(test_splash)
#include "test_splash.moc"
