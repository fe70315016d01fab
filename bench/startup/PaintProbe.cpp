// Linked into both measured programs: at the first paint of a window, prints
// the monotonic clock and the peak resident memory so far, then ends the
// process at once. What follows start-up is not measured.
#include <sys/resource.h>
#include <time.h>

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>

namespace {

void Report() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("painted %lld %ld\n",
                static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec, usage.ru_maxrss);
    std::fflush(stdout);
    std::_Exit(0);
}

class FirstPaint : public QObject {
  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!reported_ && event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->isWindow()) {
            reported_ = true;
            // Queued behind this paint, so the painted window has been flushed.
            QTimer::singleShot(0, Report);
        }
        return false;
    }

  private:
    bool reported_ = false;
};

void Install() { qApp->installEventFilter(new FirstPaint); }

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(Install)
