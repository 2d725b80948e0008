// The real program, started as users start it, against a loopback fake of
// the music service: the boxes appear in the data folder, a first start
// stores the visitor id the service hands out and a second start reads it
// back instead of asking again; a data folder that cannot be made ends the
// program with status 1 and its message; SIGTERM, SIGINT and SIGHUP end it
// as its window's close does.
#include "support/event_loop.h"
#include "support/fake_http_server.h"
#include "support/temp_dir.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <csignal>

using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;

namespace tunora {
namespace {

const QStringList kBoxFiles = {u"settings.larder"_s,     u"library.larder"_s,    u"search_history.larder"_s,
                               u"song_history.larder"_s, u"favourites.larder"_s, u"downloads.larder"_s};

QByteArray homePage(const QByteArray& visitorId) {
    return "<html><script>ytcfg.set({\"VISITOR_DATA\": \"" + visitorId + "\"});</script></html>";
}

// One run of the program; killed when it goes out of scope.
class Program {
  public:
    Program(const QString& dataFolder, const QUrl& origin, const QString& home,
            const QList<std::pair<QString, QString>>& extra = {}) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"TUNORA_DATA_DIR"_s, dataFolder);
        env.insert(u"TUNORA_MUSIC_ORIGIN"_s, origin.toString(QUrl::StripTrailingSlash));
        env.insert(u"HOME"_s, home);
        env.insert(u"XDG_CONFIG_HOME"_s, home + u"/config"_s);
        env.insert(u"XDG_CACHE_HOME"_s, home + u"/cache"_s);
        // Under Xvfb the program draws on its display; run by hand without
        // one it stays off screen.
        if (!env.value(u"DISPLAY"_s).isEmpty()) {
            env.remove(u"QT_QPA_PLATFORM"_s);
        }
        // The runs end by a kill or an early exit; leaks are not what they check.
        env.insert(u"ASAN_OPTIONS"_s, u"detect_leaks=0"_s);
        for (const auto& [name, value] : extra) {
            env.insert(name, value);
        }
        process_.setProcessEnvironment(env);
        process_.start(QString::fromUtf8(TUNORA_PROGRAM), {});
    }
    ~Program() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }

    QProcess& process() { return process_; }
    QString errors() {
        errors_ += QString::fromLocal8Bit(process_.readAllStandardError());
        return errors_;
    }
    bool waitForLine(const QString& line) {
        return test::runUntil([&] { return errors().contains(line) || process_.state() == QProcess::NotRunning; },
                              60s) &&
               errors().contains(line);
    }

  private:
    QProcess process_;
    QString errors_;
};

bool boxFilesPresent(const QString& database) {
    const QDir dir(database);
    for (const QString& name : kBoxFiles) {
        if (!dir.exists(name)) {
            return false;
        }
    }
    return true;
}

bool fileHolds(const QString& path, const QByteArray& text) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    const QByteArray bytes = file.readAll();
    const QString asText = QString::fromLatin1(text);
    const QByteArray utf16(reinterpret_cast<const char*>(asText.utf16()), asText.size() * 2);
    return bytes.contains(text) || bytes.contains(utf16);
}

TEST(Program, StoresTheVisitorIdOnItsFirstStartAndReadsItBackOnTheNext) {
    test::TempDir home;
    const QString data = home.file(u"data"_s);
    const QString database = data + u"/database"_s;
    test::FakeHttpServer service;
    service.on("GET", u"/"_s, {.body = homePage("CgtGaXJzdFN0YXJ0")});

    {
        Program first(data, service.baseUrl(), home.path());
        ASSERT_TRUE(first.waitForLine(u"The window is open"_s)) << first.errors().toStdString();
        EXPECT_TRUE(boxFilesPresent(database));
        ASSERT_TRUE(
            test::runUntil([&] { return fileHolds(database + u"/settings.larder"_s, "CgtGaXJzdFN0YXJ0"); }, 30s))
            << "the visitor id was not stored";
        const auto fetched = service.requestsTo(u"/"_s);
        ASSERT_FALSE(fetched.empty());
        for (const auto& request : fetched) {
            EXPECT_FALSE(request.headers.contains("X-Goog-Visitor-Id")) << "asked without an id";
        }
    }

    service.clearRequests();
    service.on("GET", u"/"_s, {.body = homePage("U2Vjb25kU3RhcnQ")});
    {
        Program second(data, service.baseUrl(), home.path());
        ASSERT_TRUE(second.waitForLine(u"The window is open"_s)) << second.errors().toStdString();
        test::drainEvents();
        EXPECT_TRUE(service.requestsTo(u"/"_s).empty()) << "the stored id was not read back";
        EXPECT_TRUE(fileHolds(database + u"/settings.larder"_s, "CgtGaXJzdFN0YXJ0"));
        EXPECT_FALSE(fileHolds(database + u"/settings.larder"_s, "U2Vjb25kU3RhcnQ"));
    }
}

TEST(Program, ADataFolderThatCannotBeMadeEndsItWithItsMessage) {
    test::TempDir home;
    // A file where the data folder's parent should be: nothing can be made
    // below it, whoever runs the test.
    test::writeFile(home.file(u"blocked"_s), "not a folder");
    test::FakeHttpServer service;
    Program program(home.file(u"blocked/data"_s), service.baseUrl(), home.path());
    ASSERT_TRUE(test::runUntil([&] { return program.process().state() == QProcess::NotRunning; }, 60s));
    EXPECT_EQ(program.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.process().exitCode(), 1);
    const QString errors = program.errors();
    EXPECT_TRUE(errors.contains(u"Tunora Music could not start: "_s)) << errors.toStdString();
    EXPECT_TRUE(errors.contains(u"blocked/data/database"_s)) << "the message names the folder";
    EXPECT_FALSE(errors.contains(u"The window is open"_s));
    EXPECT_TRUE(service.requests().empty());
}

// libmpv is loaded once the window shows; a libmpv that cannot be loaded then
// ends the program as any failed start-up step does.
TEST(Program, StartsTheAudioBackEndOnceTheWindowShowsAndEndsWhenItCannot) {
    test::TempDir home;
    test::FakeHttpServer service;
    service.on("GET", u"/"_s, {.body = homePage("QXVkaW9CYWNrRW5k")});
    const std::pair<QString, QString> startupLog = {u"QT_LOGGING_RULES"_s, u"Startup.debug=true"_s};
    {
        Program program(home.file(u"data"_s), service.baseUrl(), home.path(), {startupLog});
        ASSERT_TRUE(program.waitForLine(u"The audio back end started"_s)) << program.errors().toStdString();
        const QString errors = program.errors();
        const qsizetype started = errors.indexOf(u"The audio back end started"_s);
        EXPECT_LT(errors.indexOf(u"The window is open"_s), started);
        if (errors.contains(u"First frame"_s)) {
            EXPECT_LT(errors.indexOf(u"First frame"_s), started);
        }
        EXPECT_EQ(program.process().state(), QProcess::Running);
    }
    Program broken(home.file(u"data"_s), service.baseUrl(), home.path(),
                   {startupLog, {u"LIBMPV_LIBRARY_PATH"_s, u"/nonexistent/libmpv-test.so"_s}});
    ASSERT_TRUE(test::runUntil([&] { return broken.process().state() == QProcess::NotRunning; }, 60s));
    EXPECT_EQ(broken.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(broken.process().exitCode(), 1);
    const QString errors = broken.errors();
    EXPECT_TRUE(errors.contains(u"The window is open"_s)) << errors.toStdString();
    EXPECT_TRUE(errors.contains(u"Tunora Music could not start: Could not load libmpv ("_s)) << errors.toStdString();
    EXPECT_TRUE(errors.contains(u"/nonexistent/libmpv-test.so"_s));
    EXPECT_EQ(errors.count(u"could not start"_s), 1) << "reported once";
}

QStringList lockFiles(const QString& database) { return QDir(database).entryList({u"*.lock"_s}, QDir::Files); }

// Ended by the session, a service manager or Ctrl+C, the program goes as
// its window's close has it go: the loop returns with status 0, the store
// closes every box (their lock files go) and the next start reads the
// boxes back without a word of a torn or a locked file.
TEST(Program, EndsCleanlyOnTheSignalsThatAskItTo) {
    struct Case {
        const char* name;
        int signal;
    };
    const Case cases[] = {{"SIGTERM", SIGTERM}, {"SIGINT", SIGINT}, {"SIGHUP", SIGHUP}};
    test::TempDir home;
    const QString data = home.file(u"data"_s);
    const QString database = data + u"/database"_s;
    test::FakeHttpServer service;
    service.on("GET", u"/"_s, {.body = homePage("U2lnbmFsRW5k")});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Program program(data, service.baseUrl(), home.path());
        ASSERT_TRUE(program.waitForLine(u"The window is open"_s)) << program.errors().toStdString();
        ASSERT_TRUE(test::runUntil([&] { return fileHolds(database + u"/settings.larder"_s, "U2lnbmFsRW5k"); }, 30s));
        EXPECT_EQ(lockFiles(database).size(), std::size(kBoxFiles)) << "the boxes are open";

        ASSERT_EQ(::kill(pid_t(program.process().processId()), c.signal), 0);
        ASSERT_TRUE(test::runUntil([&] { return program.process().state() == QProcess::NotRunning; }, 60s));
        EXPECT_EQ(program.process().exitStatus(), QProcess::NormalExit) << program.errors().toStdString();
        EXPECT_EQ(program.process().exitCode(), 0);
        EXPECT_TRUE(program.errors().contains(u"Ending on "_s + QString::fromLatin1(c.name)))
            << program.errors().toStdString();
        EXPECT_EQ(lockFiles(database), QStringList()) << "a box was left open";
        EXPECT_TRUE(boxFilesPresent(database));
    }
    // The next start finds the store as the last one left it.
    service.clearRequests();
    Program next(data, service.baseUrl(), home.path());
    ASSERT_TRUE(next.waitForLine(u"The window is open"_s)) << next.errors().toStdString();
    test::drainEvents();
    EXPECT_TRUE(service.requestsTo(u"/"_s).empty()) << "the stored id was read back";
}

}  // namespace
}  // namespace tunora
