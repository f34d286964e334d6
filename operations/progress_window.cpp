#include "operations/progress_window.h"

#include "widgets/ui_style.h"
#include "widgets/user_input.h"

#include "operations/chip_messages.h"
#include "operations/operation_host.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace tarvello {

namespace {

// "1:05", or "1:02:03" past an hour.
QString clock_text(qint64 seconds) {
    const qint64 h = seconds / 3600;
    const qint64 m = seconds / 60 % 60;
    const qint64 s = seconds % 60;
    if (h > 0) {
        return QStringLiteral("%1:%2:%3")
            .arg(h)
            .arg(m, 2, 10, QLatin1Char('0'))
            .arg(s, 2, 10, QLatin1Char('0'));
    }
    return QStringLiteral("%1:%2").arg(m).arg(s, 2, 10, QLatin1Char('0'));
}

} // namespace

ProgressWindow::ProgressWindow(OperationHost& host)
    : DialogBase(host.main_window(), QStringLiteral("Programming"), 240, 190, BorderIcons::none,
                 arial_font(13, true)) {
    now_label = make_label(this, QStringLiteral("now"), 14, 18, 27, 16);
    // Sizes itself to its text; 4 pixels wide while empty.
    operation_label = make_label(this, QString(), 50, 18, 4, 16);
    wait_label = make_label(this, QStringLiteral("Please wait"), 14, 44, 81, 16);
    address_caption = make_label(this, QStringLiteral("Current address:"), 14, 72, 106, 16);
    // Fixed size: it does not grow or shrink with the address shown.
    address_label = make_label(this, QStringLiteral("65536"), 122, 72, 40, 16);
    hex_address_label = make_label(this, QString(), 162, 72, 64, 16);
    progress_bar = new QProgressBar(this);
    progress_bar->setGeometry(14, 98, 212, 18);
    progress_bar->setRange(0, 1);
    progress_bar->setValue(0);
    progress_bar->setAccessibleName(QStringLiteral("Progress"));
    time_label = make_label(this, QString(), 14, 122, 212, 16);
    cancel_button =
        make_kind_button(this, ButtonKind::cancel, QStringLiteral("&Cancel"), 83, 148, 73, 33);
    cancel_button->setToolTip(QStringLiteral("Stop the operation (Escape). A write stops after "
                                             "the byte it is programming."));
    connect(cancel_button, &QPushButton::clicked, this, [this] { request_cancel(); });
    close_refused_label =
        make_label(this, QStringLiteral("Please wait: the chip operation must finish first"), 14,
                   188, 212, 32);
    close_refused_label->setWordWrap(true);
    close_refused_label->setVisible(false);
}

void ProgressWindow::refuse_close() {
    // Said once: later requests find the notice already up.
    if (close_refused_label->isVisible()) {
        return;
    }
    setFixedSize(width(), close_refused_label->geometry().bottom() + 8);
    close_refused_label->setVisible(true);
    // Painted at the loop's next report, which lets repaints through.
    update();
}

ProgressWindow::~ProgressWindow() {
    if (filtering_ && QCoreApplication::instance() != nullptr) {
        QCoreApplication::instance()->removeEventFilter(this);
    }
}

void ProgressWindow::request_cancel() {
    if (!isVisible() || cancel_requested_) {
        return;
    }
    cancel_requested_ = true;
    cancel_button->setEnabled(false);
    wait_label->setText(QStringLiteral("Stopping..."));
    wait_label->adjustSize();
    wait_label->repaint();
}

void ProgressWindow::begin_operation(const QString& caption, const QString& word,
                                     std::int32_t first, std::int32_t count) {
    close_refused_label->setVisible(false);
    setFixedSize(width(), 190);
    first_ = first;
    count_ = count;
    word_ = word;
    passes_done_ = 0;
    passes_ = 1;
    cancel_requested_ = false;
    cancel_button->setEnabled(true);
    wait_label->setText(QStringLiteral("Please wait"));
    wait_label->resize(81, 16);
    hex_address_label->clear();
    time_label->clear();
    progress_bar->setRange(0, std::max(count, 1));
    progress_bar->setValue(0);
    show_word(word);
    setWindowTitle(caption);
    setVisible(true);
    raise();
    activateWindow();
    cancel_button->setFocus();
    if (!filtering_) {
        QCoreApplication::instance()->installEventFilter(this);
        filtering_ = true;
    }
    clock_.start();
    // A newly shown window must be mapped by the window system before it
    // can be painted; let that happen, but deliver no input meanwhile.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    repaint();
}

void ProgressWindow::show_word(const QString& word) {
    operation_label->setText(word);
    operation_label->adjustSize();
    operation_label->resize(operation_label->width(), 16);
}

void ProgressWindow::begin_pass(int pass, int passes) {
    passes_ = std::max(passes, 1);
    passes_done_ = std::clamp(pass - 1, 0, passes_ - 1);
    progress_bar->setRange(0, std::max(count_, 1) * passes_);
    show_word(passes_ > 1 ? QStringLiteral("%1, pass %2 of %3").arg(word_).arg(pass).arg(passes_)
                          : word_);
    operation_label->repaint();
}

void ProgressWindow::show_address(std::int32_t address) {
    address_label->setText(QString::number(address));
    hex_address_label->setText(QString::fromStdString(hex_address(address)));
    // The bar repaints itself when the shown percentage changes. A read of
    // several passes counts the passes behind it too.
    const qint64 total = qint64{std::max(count_, 1)} * passes_;
    const qint64 done = qint64{passes_done_} * std::max(count_, 1) +
                        std::clamp(address - first_, 0, std::max(count_, 1));
    progress_bar->setValue(static_cast<int>(done));
    // The rate so far gives the time left; it needs a few seconds and some
    // bytes behind it to mean anything.
    const qint64 elapsed_ms = clock_.elapsed();
    QString times = clock_text(elapsed_ms / 1000) + QStringLiteral(" taken");
    if (done > 0 && elapsed_ms >= 2000 && total > done) {
        const qint64 left_ms = elapsed_ms * (total - done) / done;
        times += QStringLiteral(", about %1 left").arg(clock_text((left_ms + 999) / 1000));
    }
    if (time_label->text() != times) {
        time_label->setText(times); // painted with the rest below
    }
    // The decimal address is painted at once, as the loop reaches it; the
    // hex address, the bar and the times follow in the one repaint that the
    // events below bring, so a report costs a single flush to the screen.
    address_label->repaint();
    // Repaints, window-system housekeeping and a click on Cancel; the
    // event filter holds back every other input. Every command handler
    // does nothing while operation_running is set.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void ProgressWindow::end_operation() {
    if (filtering_) {
        QCoreApplication::instance()->removeEventFilter(this);
        filtering_ = false;
    }
    setVisible(false);
}

bool ProgressWindow::input_for_cancel(QObject* watched, QEvent* event) const {
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Space or Enter work the focused button as they always do.
        return watched == cancel_button &&
               (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter);
    }
    return watched == cancel_button && event->type() != QEvent::ContextMenu;
}

bool ProgressWindow::eventFilter(QObject* watched, QEvent* event) {
    if (!is_user_input(event->type())) {
        return false;
    }
    if (event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        request_cancel();
        return true;
    }
    // Everything else is held back: no command may start while a loop runs.
    return !input_for_cancel(watched, event);
}

} // namespace tarvello
