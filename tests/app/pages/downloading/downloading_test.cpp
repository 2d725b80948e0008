// The downloading page's holder and the rows' progress, over a real
// download manager.
#include "app/pages/downloading/downloading_cubit.h"
#include "app/startup/qml_types.h"
#include "pages/downloads/download_fixture.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTcpServer>

#include <functional>
#include <memory>

#include <vector>

namespace tunora::app {
namespace {

using namespace Qt::Literals::StringLiterals;
using test::DownloadHolderTest;

class DownloadingPageTest : public DownloadHolderTest {};

QStringList ids(const DownloadRowModel& model) {
    QStringList all;
    for (int row = 0; row < model.rowCount(); ++row) {
        all << model.data(model.index(row), DownloadRowModel::VideoIdRole).toString();
    }
    return all;
}

TEST_F(DownloadingPageTest, RunningRecordsAndTheWaitingQueueInTheirOrder) {
    DownloadingCubit holder;
    holder.emitState();
    EXPECT_EQ(holder.state(), PageCubit::State::Success);
    EXPECT_EQ(holder.running()->count(), 0);
    EXPECT_EQ(holder.queued()->count(), 0);

    put(record(u"r2"_s, "DOWNLOADING", Map{{u"songs"_s, u"Songs"_s}}));
    put(record(u"r1"_s, "DOWNLOADING", Map{{u"songs"_s, u"Songs"_s}}));
    put(record(u"d1"_s, "DOWNLOADED", Map{{u"songs"_s, u"Songs"_s}}));
    put(record(u"x1"_s, "DELETED", Map{{u"songs"_s, u"Songs"_s}}));
    EXPECT_EQ(ids(*holder.running()), (QStringList{u"r1"_s, u"r2"_s}));  // the box's key order

    // Five asked for at once: three take the slots, two wait, oldest first.
    for (int i = 1; i <= 5; ++i) {
        detach(manager->downloadSong(Map{{u"videoId"_s, u"s%1"_s.arg(i)}, {u"title"_s, u"Song"_s}}), "test");
    }
    holder.emitState();
    EXPECT_EQ(ids(*holder.queued()), (QStringList{u"s4"_s, u"s5"_s}));
    // Nothing answers on the host: every transfer fails, and the page follows.
    ASSERT_TRUE(tunora::test::runUntil([&] { return manager->idle(); }));
    ASSERT_TRUE(tunora::test::runUntil([&] { return holder.queued()->count() == 0; }));
    EXPECT_EQ(ids(*holder.running()), (QStringList{u"r1"_s, u"r2"_s}));
}

// The items named `name` in the tree under `root`.
int itemsNamed(QQuickItem* root, const QString& name) {
    int found = root->objectName() == name ? 1 : 0;
    for (QQuickItem* child : root->childItems()) {
        found += itemsNamed(child, name);
    }
    return found;
}

// Thousands can wait for a slot: the page makes the waiting songs' rows,
// each with its picture, only while they are in view.
TEST_F(DownloadingPageTest, WaitingRowsAreMadeOnlyWhileInView) {
    // Transfers that wait on a host that takes the connection and never
    // answers: three run and the rest wait as long as the case needs.
    auto silent = std::make_unique<QTcpServer>();
    ASSERT_TRUE(silent->listen(QHostAddress::LocalHost));
    sl().clear();
    manager.reset();
    services::DownloadManager::Options options;
    options.unspool.videoOrigin = QUrl(u"http://127.0.0.1:%1"_s.arg(silent->serverPort()));
    options.unspool.pause = [](std::chrono::milliseconds) -> Task<> { co_return; };
    manager = std::make_shared<services::DownloadManager>(*storage, *settings, *client, options);
    sl().registerSingleton(manager, u"DownloadManager"_s);
    constexpr int kWaiting = 60;
    for (int i = 0; i < kWaiting + services::DownloadManager::maxConcurrent; ++i) {
        detach(manager->downloadSong(
                   Map{{u"videoId"_s, u"q%1"_s.arg(i, 10, 10, QChar(u'0'))}, {u"title"_s, u"Waiting %1"_s.arg(i)}}),
               "test");
    }
    ASSERT_EQ(manager->getDownloadQueue().size(), kWaiting);

    registerQmlTypes();
    QQmlEngine engine;
    engine.addImportPath(u"qrc:/"_s);
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nimport Tunora.App\nDownloadingPage { width: 800; height: 600 }",
                      QUrl(u"qrc:/t.qml"_s));
    std::unique_ptr<QObject> object(component.create());
    auto* page = qobject_cast<QQuickItem*>(object.get());
    ASSERT_NE(page, nullptr) << component.errorString().toStdString();
    QQuickWindow window;
    window.resize(800, 600);
    page->setParentItem(window.contentItem());
    window.show();
    ASSERT_TRUE(tunora::test::runUntil([&] { return itemsNamed(page, u"queuedRow"_s) > 0; }));
    tunora::test::drainEvents();
    EXPECT_EQ(manager->getDownloadQueue().size(), kWaiting);
    EXPECT_EQ(itemsNamed(page, u"runningRow"_s), services::DownloadManager::maxConcurrent);
    EXPECT_LT(itemsNamed(page, u"queuedRow"_s), 30) << "a row for every waiting song";

    object.reset();
    // The host goes: every transfer fails, and the fixture ends on an idle
    // manager.
    silent.reset();
    EXPECT_TRUE(tunora::test::runUntil([&] { return manager->idle(); }, std::chrono::seconds(60)));
}

// A transfer reports every chunk; its row is told at most once a frame, and
// only its progress roles, and the list is never rebuilt for it.
TEST_F(DownloadingPageTest, ProgressReachesARowAtMostOncePerFrame) {
    auto progress = std::make_shared<DownloadRowModel::Progress>(0.0);
    DownloadRowModel rows;
    rows.setProgressSource([&](const QString& id) { return id == u"v2"_s ? progress : nullptr; });
    rows.setRows(List{Map{{u"videoId"_s, u"v1"_s}}, Map{{u"videoId"_s, u"v2"_s}}});
    rows.flushProgress();
    QSignalSpy changed(&rows, &QAbstractItemModel::dataChanged);
    QSignalSpy resets(&rows, &QAbstractItemModel::modelReset);
    for (int i = 1; i <= 50; ++i) {
        progress->setValue(i / 50.0);
    }
    EXPECT_EQ(changed.count(), 0);  // folded until the frame
    rows.flushProgress();
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][0].toModelIndex().row(), 1);
    EXPECT_TRUE(changed[0][2].value<QList<int>>().contains(DownloadRowModel::ProgressRole));
    EXPECT_EQ(rows.data(rows.index(1), DownloadRowModel::ProgressRole).toDouble(), 1.0);
    EXPECT_EQ(resets.count(), 0);

    struct Case {
        double value;
        double shown;
        bool indeterminate;
    };
    changed.clear();
    for (const Case c : {Case{-1.0, 0.0, true}, Case{1.7, 1.0, false}, Case{0.25, 0.25, false}}) {
        progress->setValue(c.value);
        EXPECT_TRUE(tunora::test::runUntil([&] { return changed.count() > 0; }));
        changed.clear();
        EXPECT_EQ(rows.data(rows.index(1), DownloadRowModel::ProgressRole).toDouble(), c.shown);
        EXPECT_EQ(rows.data(rows.index(1), DownloadRowModel::IndeterminateRole).toBool(), c.indeterminate);
    }
    // A row that goes stops following its notifier.
    rows.setRows(List{Map{{u"videoId"_s, u"v1"_s}}});
    rows.flushProgress();
    changed.clear();
    progress->setValue(0.5);
    rows.flushProgress();
    EXPECT_EQ(changed.count(), 0);
}

// The page opened on a transfer that has made progress and is waiting for
// the host: a row inserted shows where its transfer stands, not an empty bar
// until the next chunk.
TEST_F(DownloadingPageTest, ARowShowsTheProgressItsTransferHasMadeWhenItIsInserted) {
    auto progress = std::make_shared<DownloadRowModel::Progress>(0.4);
    DownloadRowModel rows;
    rows.setProgressSource([&](const QString& id) { return id == u"v2"_s ? progress : nullptr; });
    std::vector<double> seen;
    QObject::connect(&rows, &QAbstractItemModel::rowsInserted, [&](const QModelIndex&, int first, int last) {
        for (int row = first; row <= last; ++row) {
            seen.push_back(rows.data(rows.index(row), DownloadRowModel::ProgressRole).toDouble());
        }
    });
    rows.setRows(List{Map{{u"videoId"_s, u"v1"_s}}});
    rows.setRows(List{Map{{u"videoId"_s, u"v1"_s}}, Map{{u"videoId"_s, u"v2"_s}}});
    EXPECT_EQ(seen, (std::vector<double>{0.0, 0.4}));
}

}  // namespace
}  // namespace tunora::app
