#include "batch_report.h"

#include "batch_report_texts.h"

#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QToolButton>

namespace {

QString counted(qint64 count, const char* one, const char* few, const char* many) {
    return report_text::tr(veltora::plural(count, one, few, many)).arg(count);
}

// The folder in at most `room` pixels. Its last folder says most (the month, the
// order), so it stays whole while it fits and the path before it gives way.
QString fitted_folder(const QString& folder, const QFontMetrics& metrics, int room) {
    if (metrics.horizontalAdvance(folder) <= room)
        return folder;
    const int last_at = folder.lastIndexOf(QDir::separator());
    if (last_at > 0) {
        const QString last = folder.mid(last_at);
        const QString head = metrics.elidedText(folder.left(last_at), Qt::ElideRight,
                                                room - metrics.horizontalAdvance(last));
        if (!head.isEmpty())
            return head + last;
    }
    const QString middle = metrics.elidedText(folder, Qt::ElideMiddle, room);
    return middle.isEmpty() ? QStringLiteral("…") : middle;
}

} // namespace

QString files_created_text(int files) {
    return counted(files, report_text::files_created_one, report_text::files_created_few,
                   report_text::files_created_many);
}

batch_report::batch_report(QStatusBar* bar)
    : QWidget(bar)
    , open_url([](const QUrl& url) { return QDesktopServices::openUrl(url); })
    , summary_label(new QLabel(this))
    , open_folder(new QPushButton(report_text::tr(report_text::open_folder), this))
    , check(new QToolButton(this))
    , carry_on(new QPushButton(report_text::tr(report_text::carry_on), this))
    , status_bar(bar) {
    setObjectName(QStringLiteral("batch_report"));
    summary_label->setObjectName(QStringLiteral("batch_summary"));
    open_folder->setObjectName(QStringLiteral("open_folder"));
    check->setObjectName(QStringLiteral("check_batch"));
    // A check mark without its word: at the default width the line has room
    // for no further word, and the tooltip says what it checks.
    check->setText(report_text::tr(report_text::check));
    check->setToolTip(report_text::tr(report_text::check_tip));
    check->setIcon(style()->standardIcon(QStyle::SP_DialogApplyButton));
    check->setToolButtonStyle(Qt::ToolButtonIconOnly);
    check->setAutoRaise(true);
    carry_on->setObjectName(QStringLiteral("carry_on"));
    auto* const row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    // A long folder must not widen the window: the label takes what is left and
    // the folder is shortened in its middle to fit it.
    summary_label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    summary_label->installEventFilter(this);
    row->addWidget(summary_label, 1);
    row->addWidget(open_folder);
    row->addWidget(check);
    row->addWidget(carry_on);
    // A permanent widget, so that the status bar leaves its visibility to the
    // report; the report steps aside for the bar's messages itself.
    bar->addPermanentWidget(this, 1);
    // The line needs the bar's whole width at the window's default width; the
    // window's frame still resizes it.
    bar->setSizeGripEnabled(false);
    hide();
    connect(bar, &QStatusBar::messageChanged, this, &batch_report::show_when_free);
    connect(open_folder, &QPushButton::clicked, this,
            [this] { open_url(QUrl::fromLocalFile(folder)); });
    connect(check, &QToolButton::clicked, this, [this] { emit check_asked(files); });
    connect(carry_on, &QPushButton::clicked, this, [this] {
        own_edit = true;
        carry_on->hide();
        emit carry_on_asked(next_counter, next_sticker);
    });
}

void batch_report::show_batch(const veltora::batch_summary& summary, const QString& directory,
                              const QStringList& written, const QStringList& removed) {
    folder = directory;
    files = written;
    next_counter = summary.next_counter;
    next_sticker = summary.next_sticker;
    const QString records = counted(summary.records, report_text::records_one,
                                    report_text::records_few, report_text::records_many);
    // The line is short enough for the window's default width, and its folder's
    // place is kept open so that the folder alone gives way (`fit_line`); the
    // tooltip says it all in whole words.
    const QString line = report_text::tr(report_text::batch_line)
                             .arg(counted(summary.files, report_text::files_one,
                                          report_text::files_few, report_text::files_many),
                                  records);
    const int folder_at = line.indexOf(QLatin1String("%3"));
    line_before = line.left(folder_at);
    line_after = line.mid(folder_at + 2).arg(summary.last_number);
    QString tip = report_text::tr(report_text::batch_summary)
                      .arg(files_created_text(summary.files), records,
                           QDir::toNativeSeparators(directory), summary.last_number);
    if (!removed.isEmpty()) {
        line_after += report_text::tr(report_text::earlier_removed_line).arg(removed.size());
        tip += QLatin1Char('\n') + report_text::tr(report_text::earlier_removed_tip)
                                       .arg(removed.size())
                                       .arg(removed.first());
    }
    tip += QLatin1Char('\n') + report_text::tr(report_text::number_range_tip)
                                   .arg(summary.first_number, summary.last_number);
    if (summary.first_sticker != summary.last_sticker)
        tip += QLatin1Char('\n') + report_text::tr(report_text::sticker_range_tip)
                                       .arg(summary.first_sticker, summary.last_sticker);
    else if (!summary.first_sticker.isEmpty())
        tip += QLatin1Char('\n') +
               report_text::tr(report_text::one_sticker_tip).arg(summary.first_sticker);
    summary_label->setToolTip(tip);
    QString carry_on_tip = report_text::tr(report_text::carry_on_tip).arg(next_counter);
    if (!next_sticker.isEmpty())
        carry_on_tip += report_text::tr(report_text::carry_on_sticker_tip).arg(next_sticker);
    carry_on->setToolTip(carry_on_tip);
    carry_on->setVisible(!next_counter.isEmpty());
    check->setVisible(!files.isEmpty());
    own_edit = false;
    standing = true;
    show_when_free();
    fit_line();
}

void batch_report::form_edited() {
    if (std::exchange(own_edit, false))
        return;
    withdraw();
}

void batch_report::withdraw() {
    standing = false;
    own_edit = false;
    hide();
}

void batch_report::show_when_free() {
    setVisible(standing && status_bar->currentMessage().isEmpty());
}

bool batch_report::eventFilter(QObject* watched, QEvent* event) {
    if (watched == summary_label && event->type() == QEvent::Resize)
        fit_line();
    return QWidget::eventFilter(watched, event);
}

void batch_report::fit_line() {
    if (!standing)
        return;
    const QFontMetrics metrics = summary_label->fontMetrics();
    const int room =
        summary_label->contentsRect().width() - metrics.horizontalAdvance(line_before + line_after);
    summary_label->setText(
        line_before + fitted_folder(QDir::toNativeSeparators(folder), metrics, room) + line_after);
}

QString batch_report::text() const {
    return isVisible() ? summary_label->text() : QString();
}
