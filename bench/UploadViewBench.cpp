// Measures the upload page's main road (see upload-view-benchmark.sh):
//   uploadview-bench add-folder <folder> <runs>   adding a folder until its row and file list show
//   uploadview-bench fingerprints <folder> <runs> the registration's file entries (with fingerprints)
//   uploadview-bench ticks <items>                registrations against a local stand-in site
// Each prints one line "<mode> best_ms=<n> ..." with the best of its runs.

#include "ApplicationSetup.h"
#include "ClientClassStore.h"
#include "ContentData.h"
#include "FakeHttpServer.h"
#include "ImplementationConfig.h"
#include "StandinRoutes.h"
#include "UploadClientHost.h"
#include "UploadView.h"
#include "kxwTarvexControl.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QTimer>
#include <QTreeView>
#include <algorithm>

namespace {

QTextStream out(stdout);

// Start and end times of the registrations, from the first start.
class TimedTarvexControl : public kxwTarvexControl {
public:
    bool registerContent(QSharedPointer<CONTENT_DATA> content) override
    {
        if (!clock.isValid())
            clock.start();
        starts << clock.elapsed();
        const bool registered = kxwTarvexControl::registerContent(content);
        ends << clock.elapsed();
        return registered;
    }
    QElapsedTimer clock;
    QList<qint64> starts;
    QList<qint64> ends;
};

bool spinUntil(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// The page is shown as the main window shows it (style sheet, fonts, its
// form's size); the time runs from the add until the item's row and the
// file list's rows on screen, with their views, are painted.
int addFolder(const QString &folder, int runs)
{
    installEmbeddedFonts();
    qApp->setStyleSheet(buildApplicationStyleSheet());
    qint64 best = -1;
    int files = 0;
    for (int run = 0; run < runs; ++run) {
        UploadView view;
        view.resize(1252, 850);
        view.show();
        if (!QTest::qWaitForWindowExposed(&view))
            return 1;
        auto *fileList = view.findChild<QTreeView *>(QStringLiteral("fileListView"));
        QElapsedTimer clock;
        clock.start();
        view.addContent(folder);
        files = view.contentAt(0)->files.size();
        const auto rowsShown = [&] {
            QAbstractItemModel *model = fileList->model();
            if (model->rowCount() != files)
                return false;
            const QModelIndex last = fileList->indexAt(QPoint(0, fileList->viewport()->height() - 1));
            const int lastShown = last.isValid() ? last.row() : files - 1;
            for (int row = 0; row <= lastShown; ++row) {
                if (!fileList->indexWidget(model->index(row, 0)))
                    return false;
            }
            return true;
        };
        if (!spinUntil(rowsShown, 120000))
            return 1;
        view.repaint();
        const qint64 elapsed = clock.elapsed();
        best = best < 0 ? elapsed : std::min(best, elapsed);
    }
    // The scan alone, for telling the scan from the list's widgets.
    qint64 bestScan = -1;
    for (int run = 0; run < runs; ++run) {
        CONTENT_DATA content;
        content.path = folder;
        QElapsedTimer clock;
        clock.start();
        content.scanFiles();
        const qint64 elapsed = clock.elapsed();
        bestScan = bestScan < 0 ? elapsed : std::min(bestScan, elapsed);
    }
    out << "add-folder best_ms=" << best << " scan_ms=" << bestScan << " files=" << files << " runs=" << runs
        << Qt::endl;
    return 0;
}

// The registration's own path over a folder item's files: each file's
// record and its entry, with the fingerprint, as registerContent makes them.
int fingerprints(const QString &folder, int runs)
{
    CONTENT_DATA content;
    content.path = folder;
    content.scanFiles();
    qint64 best = -1;
    qint64 bytes = 0;
    for (int run = 0; run < runs; ++run) {
        kxwTarvexControl control;
        bytes = 0;
        QElapsedTimer clock;
        clock.start();
        for (const QSharedPointer<FILE_DATA> &file : qAsConst(content.files)) {
            control.addUploadFile(content.path, QFileInfo(file->path));
            bytes += file->size;
        }
        const qint64 elapsed = clock.elapsed();
        best = best < 0 ? elapsed : std::min(best, elapsed);
    }
    out << "fingerprints best_ms=" << best << " files=" << content.files.size() << " bytes=" << bytes
        << " runs=" << runs << Qt::endl;
    return 0;
}

int ticks(int items)
{
    QTemporaryDir work;
    fakehttp::Server server;
    if (!work.isValid() || !server.start())
        return 1;
    StandinContext context;
    context.origin = server.origin();
    context.dataDir = work.filePath(QStringLiteral("standin"));
    registerStandinRoutes(server, context);
    ImplementationConfig::instance().setValue(QStringLiteral("hosts/tarvex"), server.origin());

    ClientClassStore store(work.filePath(QStringLiteral("clients.ini")));
    store.registerClient(QString::fromLatin1(kxwTarvexControl::UploadClientClassId),
                         QCoreApplication::applicationDirPath() + QStringLiteral("/recording-upload-client"),
                         {QStringLiteral("--log"), work.filePath(QStringLiteral("calls.log"))});
    auto control = QSharedPointer<TimedTarvexControl>::create();
    control->uploadControl()->setClassStore(store);
    QString nickname, message;
    if (!control->login(context.userId, context.password, nickname, message))
        return 1;

    UploadView view;
    view.setSiteControl(control);
    for (int i = 0; i < items; ++i) {
        const QString path = work.filePath(QStringLiteral("items/벤치마크 항목 번호 %1.mp4").arg(i + 1, 3, 10, QLatin1Char('0')));
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(QByteArray(1024, 'b'));
        file.close();
        auto content = QSharedPointer<CONTENT_DATA>::create();
        content->path = path;
        content->title = QFileInfo(path).completeBaseName();
        content->body = QStringLiteral("<p>벤치마크</p>");
        content->scanFiles();
        view.appendContent(content);
    }
    QCoreApplication::processEvents();
    // The completion alert is closed as soon as it shows.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [] {
        if (QWidget *modal = QApplication::activeModalWidget())
            modal->close();
    });
    closer.start(50);
    view.findChild<QPushButton *>(QStringLiteral("registerContentButton"))->click();
    if (!spinUntil([&] { return !view.isRegistering(); }, items * 5000 + 10000))
        return 1;
    // The first item goes from the button; the timer starts when it is done,
    // and the k-th tick falls due k seconds later.
    qint64 worst = 0;
    QStringList lateness;
    const qint64 timerStart = control->ends.value(0);
    for (int k = 1; k < control->starts.size(); ++k) {
        const qint64 late = control->starts.at(k) - timerStart - k * 1000;
        worst = std::max(worst, std::abs(late));
        lateness << QString::number(late);
    }
    out << "ticks items=" << control->starts.size() << " first_step_ms=" << timerStart << " worst_ms=" << worst
        << " offsets=" << lateness.join(',') << Qt::endl;
    return control->starts.size() == items ? 0 : 1;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication::setOrganizationName(QStringLiteral("Tarvex"));
    QCoreApplication::setApplicationName(QStringLiteral("yomdar-bench"));
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    // Every page the benchmark opens stays on this machine.
    ImplementationConfig::instance().setValue(QStringLiteral("hosts/tarvex"), QStringLiteral("http://127.0.0.1:9"));
    const QStringList args = app.arguments();
    const QString mode = args.value(1);
    if (mode == QLatin1String("add-folder") && args.size() >= 3)
        return addFolder(args.at(2), args.value(3, QStringLiteral("3")).toInt());
    if (mode == QLatin1String("fingerprints") && args.size() >= 3)
        return fingerprints(args.at(2), args.value(3, QStringLiteral("3")).toInt());
    if (mode == QLatin1String("ticks"))
        return ticks(args.value(2, QStringLiteral("20")).toInt());
    QTextStream(stderr) << "usage: uploadview-bench add-folder|fingerprints <folder> [runs] | ticks [items]\n";
    return 2;
}
