// How long the main window's event loop takes to answer while a send runs, against the same
// window at rest. The answer time is the delay of a zero-timer: from QTimer::singleShot(0)
// to its call, as an input event would wait for its turn.
//
// The program makes a temporary profile (dresk.ini; a configuration declaring one file echo;
// one file to hatch) whose processor is `sleeper`, starts the windows as dresk does, shows
// the main one and waits until it is on screen and has settled. It selects the file and the
// echo, measures the delay for IDLE ms, then presses the send button and measures the same
// for as long as the window is sending, while the processor sleeps SEND ms.
//
// usage: latency-bench [--settle-ms N] [--idle-ms N] [--send-ms N] [--every-ms N]
//                      [--processor PATH] [--profile-in DIR] [--trace FILE]
//   --settle-ms  time left to the window once it is on screen, before anything is measured:
//                the directory tree still reads the directories on the way to the one shown
//                (default 1000)
//   --idle-ms    length of the phase at rest (default 3000)
//   --send-ms    how long the processor sleeps (default 3000)
//   --every-ms   a zero-timer every N ms (default 1); 0: back to back, the next one posted
//                from the call of the last
//   --processor  the stand-in processor (default: sleeper beside this program)
//   --profile-in where the temporary profile is made (default: the temporary directory).
//                The directory tree watches the directories on the way to the one shown,
//                and a busy one, such as a /tmp that compilers write to, keeps the window
//                at work whatever else it does
//   --trace      also writes every zero-timer to this file: when it was posted (ms from the
//                start of the phase at rest), its delay (ms), the window thread's CPU time
//                since the call of the one before (ms) and its phase (idle, send, after, -)
//
// Prints median, 99th percentile and maximum of both phases and the difference of the 99th
// percentiles; then the same for the 250 ms after the send, when the window is redrawn enabled
// (not part of the target). Exit status: 0 when that difference is within 2 ms, 1 when it is not, 2
// when the run itself went wrong (the window did not come up, the send failed or ended before the
// processor could have).
#include "app/DreskApplication.h"
#include "ui/browser/FileList.h"
#include "ui/main/MainWindow.h"

#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <time.h>
#include <vector>

namespace {

constexpr double kTargetMs = 2.0;
// The window is redrawn enabled once the send has ended; that is shown apart, as "after".
constexpr int kAfterMs = 250;

struct Options {
    int settleMs = 1000;
    int idleMs = 3000;
    int sendMs = 3000;
    int everyMs = 1;
    QString processor;
    QString profileIn;
    QString trace;
};

[[noreturn]] void usage(const char* why) {
    std::fprintf(stderr,
                 "latency-bench: %s\nusage: latency-bench [--settle-ms N] [--idle-ms N] "
                 "[--send-ms N] [--every-ms N] [--processor PATH] [--profile-in DIR] "
                 "[--trace FILE]\n",
                 why);
    std::exit(2);
}

Options parseOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        if (i + 1 >= argc)
            usage(("no value after " + name).c_str());
        const char* value = argv[++i];
        QString* text = name == "--processor"    ? &options.processor
                        : name == "--profile-in" ? &options.profileIn
                        : name == "--trace"      ? &options.trace
                                                 : nullptr;
        if (text != nullptr) {
            *text = QFile::decodeName(value);
            continue;
        }
        char* end = nullptr;
        const long number = std::strtol(value, &end, 10);
        if (*end != '\0' || end == value || number < 0 || number > 600000)
            usage((name + " takes a number of milliseconds, not '" + value + "'").c_str());
        if (name == "--settle-ms")
            options.settleMs = static_cast<int>(number);
        else if (name == "--idle-ms")
            options.idleMs = static_cast<int>(number);
        else if (name == "--send-ms")
            options.sendMs = static_cast<int>(number);
        else if (name == "--every-ms")
            options.everyMs = static_cast<int>(number);
        else
            usage(("unknown option " + name).c_str());
    }
    return options;
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The profile of one run: the settings file names the configuration, the processor and the
// directory of the file to hatch.
bool makeProfile(const QString& dir, const QString& processor) {
    const QByteArray root = QFile::encodeName(dir);
    return QDir(dir).mkdir(QStringLiteral("files")) &&
           writeFile(dir + QStringLiteral("/files/a.zip"), QByteArray(1024, 'a')) &&
           writeFile(dir + QStringLiteral("/olvane.cfg"), "filearea X /x\n") &&
           writeFile(dir + QStringLiteral("/dresk.ini"),
                     "[path]\nconfig=" + root + "/olvane.cfg\nkelto=" +
                         QFile::encodeName(processor) + "\nlast=" + root + "/files\n");
}

// CPU time of the calling thread (ns). On the window's thread it tells the window's own
// work from time the machine gave to other processes.
qint64 threadCpuNs() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<qint64>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// One zero-timer: when it was posted and how long it waited for its call (ns, on the probe's
// clock), and the window's thread's CPU time at the call.
struct Sample {
    qint64 postedAt;
    qint64 delay;
    qint64 windowCpu;
};

// Posts zero-timers to the window's thread and keeps their delays. Paced, they come from a
// thread of their own, one every everyMs, whatever the window's thread is doing: when its
// loop is held up, those posted meanwhile queue up and each waits its part of the hold-up,
// so the figures weigh a hold-up by its length, as input arriving at any moment meets it.
// Back to back (everyMs 0), the window's thread posts the next from the call of the last.
class Probe {
public:
    explicit Probe(int everyMs) : everyMs_(everyMs) { clock_.start(); }
    ~Probe() { stop(); }
    Probe(const Probe&) = delete;
    Probe& operator=(const Probe&) = delete;

    qint64 now() const { return clock_.nsecsElapsed(); }

    void start() {
        running_ = true;
        if (everyMs_ == 0) {
            post();
            return;
        }
        pacer_ = std::thread([this] {
            const auto period = std::chrono::milliseconds(everyMs_);
            auto next = std::chrono::steady_clock::now();
            while (running_) {
                next += period;
                std::this_thread::sleep_until(next);
                // After a hold-up of this thread itself, go on from now rather than burst.
                const auto late = std::chrono::steady_clock::now();
                if (late > next + period)
                    next = late;
                post();
            }
        });
    }

    // Zero-timers still queued are dropped with the receiver.
    void stop() {
        running_ = false;
        if (pacer_.joinable())
            pacer_.join();
    }

    // Only on the window's thread.
    const std::vector<Sample>& samples() const { return samples_; }

private:
    void post() {
        const qint64 postedAt = now();
        QTimer::singleShot(0, &receiver_, [this, postedAt] { fired(postedAt); });
    }

    void fired(qint64 postedAt) {
        samples_.push_back({postedAt, now() - postedAt, threadCpuNs()});
        if (everyMs_ == 0 && running_)
            post();
    }

    const int everyMs_;
    QElapsedTimer clock_;
    QObject receiver_; // lives in the window's thread
    std::atomic<bool> running_{false};
    std::thread pacer_;
    std::vector<Sample> samples_;
};

// A phase: from..to on the probe's clock; a zero-timer counts in the phase it was posted in.
// The window's thread's CPU time is taken at both ends.
struct Phase {
    qint64 from = 0;
    qint64 to = 0;
    qint64 cpuFrom = 0;
    qint64 cpuTo = 0;
    double ms() const { return static_cast<double>(to - from) / 1e6; }
    double cpuMs() const { return static_cast<double>(cpuTo - cpuFrom) / 1e6; }
};

struct Figures {
    std::size_t count = 0;
    double medianMs = 0;
    double p99Ms = 0;
    double maxMs = 0;
};

// Nearest-rank percentiles of the delays posted within the phase.
Figures figuresOf(const std::vector<Sample>& samples, const Phase& phase) {
    std::vector<qint64> delays;
    for (const Sample& sample : samples)
        if (sample.postedAt >= phase.from && sample.postedAt < phase.to)
            delays.push_back(sample.delay);
    Figures figures;
    figures.count = delays.size();
    if (delays.empty())
        return figures;
    std::sort(delays.begin(), delays.end());
    const auto rank = [&](double share) {
        const auto n = static_cast<double>(delays.size());
        const auto index = static_cast<std::size_t>(std::max(1.0, std::ceil(share * n))) - 1;
        return static_cast<double>(delays[index]) / 1e6;
    };
    figures.medianMs = rank(0.5);
    figures.p99Ms = rank(0.99);
    figures.maxMs = static_cast<double>(delays.back()) / 1e6;
    return figures;
}

bool writeTrace(const QString& path, const std::vector<Sample>& samples, const Phase& idle,
                const Phase& send, const Phase& after) {
    std::FILE* file = std::fopen(QFile::encodeName(path).constData(), "w");
    if (file == nullptr)
        return false;
    qint64 lastCpu = samples.empty() ? 0 : samples.front().windowCpu;
    for (const Sample& sample : samples) {
        const auto in = [&](const Phase& phase) {
            return sample.postedAt >= phase.from && sample.postedAt < phase.to;
        };
        const char* name = in(idle) ? "idle" : in(send) ? "send" : in(after) ? "after" : "-";
        std::fprintf(file, "%.3f %.3f %.3f %s\n",
                     static_cast<double>(sample.postedAt - idle.from) / 1e6,
                     static_cast<double>(sample.delay) / 1e6,
                     static_cast<double>(sample.windowCpu - lastCpu) / 1e6, name);
        lastCpu = sample.windowCpu;
    }
    return std::fclose(file) == 0;
}

void print(const char* name, const Figures& figures, const Phase& phase) {
    std::printf("%-5s samples %7zu  median %8.3f ms  p99 %8.3f ms  max %9.3f ms  over %7.1f ms  "
                "window thread CPU %7.1f ms\n",
                name, figures.count, figures.medianMs, figures.p99Ms, figures.maxMs, phase.ms(),
                phase.cpuMs());
}

} // namespace

int main(int argc, char** argv) {
    const Options parsed = parseOptions(argc, argv);
    // The processor inherits the environment: this is how long it sleeps.
    ::setenv("SLEEPER_MS", std::to_string(parsed.sendMs).c_str(), 1);

    dresk::DreskApplication app(argc, argv);
    Options options = parsed;
    if (options.processor.isEmpty())
        options.processor = QCoreApplication::applicationDirPath() + QStringLiteral("/sleeper");
    // Both are named from where the program was started; it then moves into its profile.
    options.processor = QFileInfo(options.processor).absoluteFilePath();
    if (!options.trace.isEmpty())
        options.trace = QFileInfo(options.trace).absoluteFilePath();
    if (!QFileInfo(options.processor).isExecutable()) {
        std::fprintf(stderr, "latency-bench: no processor %s: build the target sleeper\n",
                     qPrintable(options.processor));
        return 2;
    }

    QTemporaryDir profile(options.profileIn.isEmpty()
                              ? QDir::tempPath() + QStringLiteral("/latency-profile-XXXXXX")
                              : QFileInfo(options.profileIn).absoluteFilePath() +
                                    QStringLiteral("/latency-profile-XXXXXX"));
    if (!profile.isValid() || !makeProfile(profile.path(), options.processor)) {
        std::fprintf(stderr, "latency-bench: cannot write the profile in %s\n",
                     qPrintable(profile.path()));
        return 2;
    }
    // dresk reads its settings from the directory it is started in.
    QDir::setCurrent(profile.path());

    int status = 0;
    {
        dresk::Windows windows;
        dresk::MainWindow& mainform = *windows.mainform;
        mainform.show();

        Probe probe(options.everyMs);
        Phase idle;
        Phase send;
        Phase after;
        QPushButton* hatch = nullptr;

        const auto fail = [&](const QString& why) {
            if (status != 0)
                return;
            std::fprintf(stderr, "latency-bench: %s\n", qPrintable(why));
            status = 2;
            app.quit();
        };

        // Looked at a moment after the send, once a failure would have shown its message box
        // (which holds the loop until it is answered) and the window has been redrawn.
        const auto checkSend = [&] {
            after.to = probe.now();
            after.cpuTo = threadCpuNs();
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                const QString text = box->text();
                box->reject();
                fail(QStringLiteral("the send failed: ") + text);
            } else if (send.ms() < options.sendMs) {
                fail(QStringLiteral("the send ended after %1 ms, before the processor's %2 ms")
                         .arg(send.ms(), 0, 'f', 1)
                         .arg(options.sendMs));
            } else {
                app.quit();
            }
        };
        QObject::connect(&mainform, &dresk::MainWindow::sendFinished, &app, [&] {
            send.to = probe.now();
            send.cpuTo = threadCpuNs();
            after.from = send.to;
            after.cpuFrom = send.cpuTo;
            QTimer::singleShot(kAfterMs, Qt::PreciseTimer, &app, checkSend);
        });

        const auto startSend = [&] {
            idle.to = probe.now();
            idle.cpuTo = threadCpuNs();
            send.from = idle.to;
            send.cpuFrom = idle.cpuTo;
            hatch->click();
            if (!mainform.isSending() && send.to == 0)
                std::fprintf(stderr, "latency-bench: the window is not sending after the click\n");
        };

        // The form is made ready for the send first, so that the phase at rest measures the
        // very window that is then sent from.
        const auto prepare = [&] {
            hatch = mainform.findChild<QPushButton*>(QStringLiteral("hatch"));
            auto* echo = mainform.findChild<QComboBox*>(QStringLiteral("fileecho"));
            if (hatch == nullptr || echo == nullptr || echo->count() == 0) {
                fail(QStringLiteral("no send button or no echo to choose"));
                return;
            }
            mainform.fileList().selectNames({"a.zip"});
            echo->setCurrentIndex(0);
            if (mainform.fileList().selectedCount() != 1) {
                fail(QStringLiteral("a.zip is not in the file list"));
                return;
            }
            probe.start();
            idle.from = probe.now();
            idle.cpuFrom = threadCpuNs();
            QTimer::singleShot(options.idleMs, Qt::PreciseTimer, &app, startSend);
        };

        // The measurement starts once the window is on screen and its list is filled.
        QElapsedTimer waited;
        waited.start();
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &app, [&] {
            const bool up = mainform.isVisible() && mainform.windowHandle() != nullptr &&
                            mainform.windowHandle()->isExposed() && mainform.fileList().count() > 0;
            if (up) {
                poll.stop();
                QTimer::singleShot(options.settleMs, &app, prepare);
            } else if (waited.elapsed() > 60000) {
                poll.stop();
                fail(QStringLiteral("the main window did not come up"));
            }
        });
        poll.start(10);

        // Nothing here may hang a timing run.
        QTimer::singleShot(60000 + options.settleMs + options.idleMs + options.sendMs, &app,
                           [&] { fail(QStringLiteral("the run took too long")); });
        app.exec();
        probe.stop();

        if (!options.trace.isEmpty() &&
            !writeTrace(options.trace, probe.samples(), idle, send, after))
            std::fprintf(stderr, "latency-bench: cannot write %s\n", qPrintable(options.trace));
        if (status == 0) {
            const Figures atRest = figuresOf(probe.samples(), idle);
            const Figures sending = figuresOf(probe.samples(), send);
            std::printf("zero-timer delay, %s\n",
                        options.everyMs > 0
                            ? qPrintable(QStringLiteral("one every %1 ms").arg(options.everyMs))
                            : "back to back");
            print("idle", atRest, idle);
            print("send", sending, send);
            print("after", figuresOf(probe.samples(), after), after);
            const double difference = sending.p99Ms - atRest.p99Ms;
            const bool met = difference <= kTargetMs;
            std::printf("p99 difference %+.3f ms (target: at most %.0f ms): %s\n", difference,
                        kTargetMs, met ? "met" : "MISSED");
            status = met ? 0 : 1;
        }
    }
    QDir::setCurrent(QDir::rootPath());
    return status;
}
