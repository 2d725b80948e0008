// The backup page's holder against real boxes and real file storage, with
// the share interface and the file picker as fakes: the document it fills,
// the outcome it publishes for each way a backup or restore ends, and the
// app folder it follows.
#include "app/pages/backup_storage/backup_storage_cubit.h"
#include "app/registry/service_locator.h"
#include "app/shell/bottom_message.h"
#include "larder/larder.h"
#include "platform/async/task.h"
#include "platform/json/json.h"
#include "platform/share/fake_share.h"
#include "services/storage/file_storage.h"
#include "support/event_loop.h"
#include "support/temp_dir.h"

#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include <sys/stat.h>

using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;

namespace tunora::app {
namespace {

using Result = BackupStorageCubit::Result;

// A picker that answers only once released: a restore that waits for the
// user's choice.
class HeldPicker : public FilePicker {
  public:
    // Read after the release, so a test may set it at any time before that; an empty optional
    // stands for a cancelled dialog.
    std::optional<QString> pick;
    bool released = false;
    // Shows whether a second restore got as far as asking the picker.
    int requests = 0;
    Task<std::optional<QString>> pickFile(QString, QStringList) override {
        ++requests;
        // Waits in steps of 5 ms by suspending, not blocking, so the test body goes on running on
        // the same event loop and can set the flag.
        while (!released) {
            co_await delay(5ms);
        }
        co_return pick;
    }
};

// Gives each test its own store and download folder under dir_, the five boxes opened, and a
// FileStorage registered in sl(), where the holder finds it.
class Backup : public testing::Test {
  protected:
    void SetUp() override {
        // The store's folder has to be set before the first box is opened in it.
        larder::Larder().init(dir_.file(u"store"_s));
        for (const QString& name : {u"SETTINGS"_s, u"LIBRARY"_s, u"FAVOURITES"_s, u"SONG_HISTORY"_s, u"DOWNLOADS"_s}) {
            boxes_.push_back(test::run(larder::Larder().openBox(name)));
        }
        test::run(services::FileStorage::initialise(dir_.file(u"downloads"_s)));
        storage_ = std::make_shared<services::FileStorage>(share_, picker_, services::BackupTargets{});
        // The locator and storage_ now share the storage; a test that wants it gone has to drop
        // both references.
        sl().registerSingleton(storage_, u"FileStorage"_s);
    }
    void TearDown() override {
        // Drops the registration, so the next SetUp() registers its storage in an empty locator.
        sl().clear();
        for (const auto& box : boxes_) {
            // After ABoxThatIsNotOpenFailsTheBackup this is the second close() of DOWNLOADS, so
            // closing a closed box has to be harmless.
            test::run(box->close());
        }
    }
    // Dereferences the lookup without a check, so the name must be one of those SetUp() opens.
    larder::Box& box(const QString& name) { return *larder::Larder().box(name); }
    // A file of the same name is truncated, which lets a loop reuse one name for each case. The
    // QFile closes as the function returns, so the bytes are written out before the caller uses
    // the path.
    QString writeFile(const QString& name, const QByteArray& bytes) {
        const QString path = dir_.file(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    // Call this before building the holder, which looks for its storage during construction. The
    // old registration is cleared first because the new one takes the same name.
    void useHeldPicker() {
        sl().clear();
        storage_ = std::make_shared<services::FileStorage>(share_, held_, services::BackupTargets{});
        sl().registerSingleton(storage_, u"FileStorage"_s);
    }

    test::TempDir dir_;
    std::vector<std::shared_ptr<larder::Box>> boxes_;
    // The share and the pickers are declared before storage_, which is given them, so they are
    // destroyed after it.
    FakeShareInterface share_;
    FakeFilePicker picker_;
    HeldPicker held_;
    std::shared_ptr<services::FileStorage> storage_;
};

// Lists compare in order, so a test against these keys checks the document's sequence as well as
// its members: name, type, version, data is not alphabetical and would fail with a sorted map.
QStringList keysOf(const Map& map) { return map.keys(); }

// One row: the names ticked on the page and the keys expected under "data". The two spellings
// differ, as "song history" is saved as "song_history".
struct PartsCase {
    const char* name;
    QStringList ticked;
    QStringList data;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name instead of its raw
// bytes when a case fails.
void PrintTo(const PartsCase& c, std::ostream* os) { *os << c.name; }

class BackupParts : public Backup, public testing::WithParamInterface<PartsCase> {};

TEST_P(BackupParts, TheDocumentHoldsTheTickedPartsInTheirOrder) {
    const PartsCase& c = GetParam();
    // Put in the box first, so that its absence from the document means it was left out and not
    // that it was missing all along.
    test::run(box(u"SETTINGS"_s).put(u"DEVUDUV_AUTH"_s, Value(u"secret"_s)));
    test::run(box(u"SETTINGS"_s).put(u"LANGUAGE"_s, Value(u"en-IN"_s)));
    test::run(box(u"SONG_HISTORY"_s).put(u"v1"_s, Value(Map{{u"videoId"_s, u"v1"_s}})));
    BackupStorageCubit holder;
    test::run(holder.backupTask(u"Save"_s, c.ticked));
    ASSERT_EQ(holder.result(), Result::BackupSuccess);
    QFile saved(holder.resultText());
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly)) << holder.resultText().toStdString();
    const Map document = parseJson(QByteArrayView(saved.readAll())).toMap();
    EXPECT_EQ(keysOf(document), (QStringList{u"name"_s, u"type"_s, u"version"_s, u"data"_s}));
    EXPECT_EQ(document.value(u"name"_s), Value(u"Tunora"_s));
    EXPECT_TRUE(document.value(u"version"_s).isInteger()) << "the version is the number 1";
    EXPECT_EQ(document.value(u"version"_s), Value(1));
    const Map data = document.value(u"data"_s).toMap();
    EXPECT_EQ(keysOf(data), c.data);
    // Applies to the two rows that tick settings; SongHistoryOnly has no such part to look into.
    if (data.contains(u"settings"_s)) {
        EXPECT_FALSE(data.value(u"settings"_s).toMap().contains(u"DEVUDUV_AUTH"_s));
        EXPECT_EQ(data.value(u"settings"_s)[u"LANGUAGE"_s], Value(u"en-IN"_s));
    }
    EXPECT_EQ(box(u"SETTINGS"_s).get(u"DEVUDUV_AUTH"_s), Value(u"secret"_s)) << "the box keeps it";
}

// AllInAnyOrder ticks downloads first but expects playlists first, so the document's order does
// not depend on the ticking order. In the last row "passwords" matches no part and is dropped,
// while the backup still succeeds with settings alone.
INSTANTIATE_TEST_SUITE_P(
    Table, BackupParts,
    testing::Values(PartsCase{"SongHistoryOnly", {u"song history"_s}, {u"song_history"_s}},
                    PartsCase{"AllInAnyOrder",
                              {u"downloads"_s, u"song history"_s, u"favourites"_s, u"settings"_s, u"playlists"_s},
                              {u"playlists"_s, u"settings"_s, u"favourites"_s, u"song_history"_s, u"downloads"_s}},
                    PartsCase{"UnknownNamesLeftOut", {u"settings"_s, u"passwords"_s}, {u"settings"_s}}),
    [](const auto& row) { return std::string(row.param.name); });

// How the fake share ends: Success and Dismissed are answers it returns, while Fails is set up as
// a failure text.
enum class Share { Success, Dismissed, Fails };

// With publishes at 0 the result and text of a row are not compared, so their values there are
// fillers.
struct OutcomeCase {
    const char* name;
    const char* action;
    QStringList ticked;
    Share share;
    int publishes;
    Result result;
    const char* text;  // "*": the saved file's path; "#": the shared file's name
};

void PrintTo(const OutcomeCase& c, std::ostream* os) { *os << c.name; }

class BackupOutcome : public Backup, public testing::WithParamInterface<OutcomeCase> {};

TEST_P(BackupOutcome, IsPublishedOnceOrNotAtAll) {
    const OutcomeCase& c = GetParam();
    // A failing row gets the success answer here and the failure text below. Its expected
    // BackupFailure therefore also shows that the failure outranks the answer.
    share_.answer = c.share == Share::Dismissed ? kShareDismissed : kShareSuccess;
    if (c.share == Share::Fails) {
        share_.failure = u"no desktop"_s;
    }
    BackupStorageCubit holder;
    // Attached after construction and before the task, so it counts what the backup itself
    // publishes.
    QSignalSpy published(&holder, &PageCubit::published);
    test::run(holder.backupTask(QString::fromUtf8(c.action), c.ticked));
    EXPECT_EQ(published.size(), c.publishes);
    if (c.publishes > 0) {
        EXPECT_EQ(holder.result(), c.result);
        // The view compares characters; == on two const char pointers would compare addresses.
        if (QByteArrayView(c.text) == "*") {
            EXPECT_TRUE(holder.resultText().startsWith(storage_->storagePaths().backupPath));
            EXPECT_TRUE(QFile::exists(holder.resultText()));
        } else if (QByteArrayView(c.text) == "#") {
            // An ASSERT, because files[0] on the next line needs an element to read.
            ASSERT_EQ(share_.files.size(), 1u);
            EXPECT_EQ(holder.resultText(), share_.files[0].fileName);
            EXPECT_TRUE(holder.resultText().endsWith(u"_backup.json"_s));
        } else {
            EXPECT_EQ(holder.resultText(), QString::fromUtf8(c.text));
        }
        // The message the page shows names the file, never the share's word.
        EXPECT_EQ(holder.message(), c.result == Result::BackupSuccess
                                        ? u"Backed up successfully at "_s + holder.resultText()
                                        : u"Failed to back up Data"_s);
        EXPECT_FALSE(holder.message().endsWith(u" "_s + kShareSuccess));
    }
}

// Publishing nothing has two causes here: a share the user dismissed, and a backup with no part
// ticked, which ends without a result even for Save. A broken share is published once, with an
// empty resultText and the fixed failure message.
INSTANTIATE_TEST_SUITE_P(
    Table, BackupOutcome,
    testing::Values(
        OutcomeCase{"SaveNamesTheFile", "Save", {u"favourites"_s}, Share::Success, 1, Result::BackupSuccess, "*"},
        OutcomeCase{"ShareNamesTheFile", "Share", {u"favourites"_s}, Share::Success, 1, Result::BackupSuccess, "#"},
        OutcomeCase{"DismissedShareShowsNothing", "Share", {u"favourites"_s}, Share::Dismissed, 0, Result::None, ""},
        OutcomeCase{"BrokenShareFails", "Share", {u"favourites"_s}, Share::Fails, 1, Result::BackupFailure, ""},
        OutcomeCase{"NothingTickedDoesNothing", "Save", {}, Share::Success, 0, Result::None, ""}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(Backup, ABoxThatIsNotOpenFailsTheBackup) {
    BackupStorageCubit holder;
    // The box is closed after SetUp() opened it, so the backup meets a known name whose box cannot
    // be read, unlike an unknown name, which is just left out.
    test::run(box(u"DOWNLOADS"_s).close());
    test::run(holder.backupTask(u"Save"_s, {u"downloads"_s}));
    EXPECT_EQ(holder.result(), Result::BackupFailure);
}

// One row: what the picker hands over, and the result and message the holder must end with.
struct RestoreCase {
    const char* name;
    const char* file;  // null: nothing picked; "": a FIFO
    Result result;     // None: nothing published
    QString message;
};

void PrintTo(const RestoreCase& c, std::ostream* os) { *os << c.name; }

class BackupRestore : public Backup, public testing::WithParamInterface<RestoreCase> {};

TEST_P(BackupRestore, EveryEndIsReportedWithItsReason) {
    const RestoreCase& c = GetParam();
    // The null test comes first, since *c.file would read through a null pointer in the
    // NothingPicked row.
    if (c.file != nullptr && *c.file == '\0') {
        const QString fifo = dir_.file(u"picked.json"_s);
        // This FIFO has no writer, so an ordinary blocking open for reading would hang. The
        // restore has to find out what kind of file it is before it reads.
        ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        picker_.pick = fifo;
    } else if (c.file != nullptr) {
        picker_.pick = writeFile(u"picked.json"_s, QByteArray(c.file));
    }
    BackupStorageCubit holder;
    QSignalSpy published(&holder, &PageCubit::published);
    test::run(holder.restoreTask());
    // None expects 0 signals, and every other result exactly 1.
    ASSERT_EQ(published.size(), c.result == Result::None ? 0 : 1);
    EXPECT_EQ(holder.result(), c.result);
    EXPECT_EQ(holder.message(), c.message);
    // Must be false again after each ending, cancelled and refused ones included, because a
    // restore is ignored while another runs.
    EXPECT_FALSE(holder.restoring());
}

// The refusals come from successive checks: a pipe by its kind, then text that ends too early or
// is no JSON, then a document that is no Tunora backup, then a part of the wrong kind.
// APartOfTheWrongKind has neither "type" nor "version" and still gets as far as "damaged", so
// their absence alone does not refuse a file.
INSTANTIATE_TEST_SUITE_P(Table, BackupRestore,
                         testing::Values(
                             // A cancelled dialog is no failure: nothing to say.
                             RestoreCase{"NothingPicked", nullptr, Result::None, u""_s},
                             RestoreCase{"CutShort", R"({"name": "Tunora", "data": {)", Result::RestoreFailure,
                                         u"Failed to restore Data: the file is cut short"_s},
                             RestoreCase{"NotJson", "{not json}", Result::RestoreFailure,
                                         u"Failed to restore Data: the file is not a backup"_s},
                             RestoreCase{"NotAnObject", "[1, 2]", Result::RestoreFailure,
                                         u"Failed to restore Data: the file is not a backup"_s},
                             RestoreCase{"NotABackup", R"({"name": "other", "type": "other", "data": {}})",
                                         Result::RestoreFailure, u"Failed to restore Data: the file is not a backup"_s},
                             RestoreCase{"APartOfTheWrongKind", R"({"name": "Tunora", "data": {"favourites": [1]}})",
                                         Result::RestoreFailure, u"Failed to restore Data: the backup is damaged"_s},
                             RestoreCase{"AFifo", "", Result::RestoreFailure,
                                         u"Failed to restore Data: the file is a pipe, not a file"_s},
                             RestoreCase{"Favourites", R"({"name": "Tunora", "type": "backup", "version": 1,
                                    "data": {"favourites": {"v1": {"videoId": "v1"}}}})",
                                         Result::RestoreSuccess, u"Data successfully restored"_s}),
                         [](const auto& row) { return std::string(row.param.name); });

// The device a user can pick in the dialog: /dev/zero never ends.
TEST_F(Backup, ADeviceIsRefusedAsOne) {
    // Reading to the end would not return, so the refusal has to come from the kind of file, as
    // for the FIFO, but with its own wording.
    picker_.pick = u"/dev/zero"_s;
    BackupStorageCubit holder;
    test::run(holder.restoreTask());
    EXPECT_EQ(holder.result(), Result::RestoreFailure);
    EXPECT_EQ(holder.message(), u"Failed to restore Data: the file is a device, not a file"_s);
}

TEST_F(Backup, TwoFailedRestoresReportTwice) {
    BackupStorageCubit holder;
    int failures = 0;
    // Counts at each signal, because both runs end in the same result: afterwards the holder's
    // state could not tell one report from two.
    QObject::connect(&holder, &PageCubit::published, &holder,
                     [&] { failures += holder.result() == Result::RestoreFailure ? 1 : 0; });
    picker_.pick = writeFile(u"picked.json"_s, "{not json}");
    test::run(holder.restoreTask());
    test::run(holder.restoreTask());
    EXPECT_EQ(failures, 2);
}

TEST_F(Backup, ARestoreAskedForWhileOneRunsIsIgnored) {
    useHeldPicker();
    held_.pick = writeFile(u"picked.json"_s, R"({"name": "Tunora", "data": {"favourites": {"v1": {"a": 1}}}})");
    BackupStorageCubit holder;
    QSignalSpy published(&holder, &PageCubit::published);
    // Starts the restore and returns at once, whereas the other tests run restoreTask() to its
    // end.
    holder.restore();
    // Makes sure the first restore is waiting in the picker before the second is asked for.
    ASSERT_TRUE(test::runUntil([&] { return held_.requests == 1; }));
    EXPECT_TRUE(holder.restoring());
    holder.restore();
    // Gives a wrongly accepted second restore the chance to reach the picker, which would raise
    // requests to 2.
    test::drainEvents();
    held_.released = true;
    ASSERT_TRUE(test::runUntil([&] { return !holder.restoring(); }));
    // A late second signal would arrive here, before the counts are checked.
    test::drainEvents();
    EXPECT_EQ(held_.requests, 1);
    EXPECT_EQ(published.size(), 1);
    EXPECT_EQ(holder.result(), Result::RestoreSuccess);
    EXPECT_EQ(box(u"FAVOURITES"_s).get(u"v1"_s)[u"a"_s], Value(1));
}

// The picked file is checked off the window's thread. A page closed or
// destroyed meanwhile hears nothing, and nothing of the backup is written;
// a bad backup's failure then touches no holder either. The user still
// hears how it ended, in a bottom message: stopped, or the file's refusal.
TEST_F(Backup, ARestoreWhosePageGoesWhileTheFileIsCheckedWritesNothing) {
    struct Case {
        const char* name;
        const char* file;
        // True destroys the holder during the check; false closes it and keeps the object alive.
        bool destroyed;
        QString message;
    };
    // The two differ in the favourites part alone: a map can be restored, a list is refused as
    // damaged.
    const char* good = R"({"name": "Tunora", "data": {"favourites": {"v1": {"a": 1}}}})";
    const char* bad = R"({"name": "Tunora", "data": {"favourites": [1]}})";
    const QString stopped = u"Restore stopped: its page was closed before the backup was read"_s;
    const QString damaged = u"Failed to restore Data: the backup is damaged"_s;
    const Case cases[] = {
        {"closed", good, false, stopped},
        {"destroyed", good, true, stopped},
        {"closed, the backup bad", bad, false, damaged},
        {"destroyed, the backup bad", bad, true, damaged},
    };
    BottomMessage& messages = BottomMessage::instance();
    // Keeps each message up briefly, so that one case's message is soon gone. The instance is
    // shared with other tests, so the normal duration is put back after the loop.
    messages.setDuration(1ms);
    QStringList shown;
    // Bounds the connection to this test, since the messages object outlives it. It is declared
    // after shown, so it is destroyed first and the lambda cannot run on a list that is gone.
    QObject context;
    QObject::connect(&messages, &BottomMessage::textChanged, &context, [&] {
        // Takes the text only while a message is up, so a change made as it disappears adds no
        // entry.
        if (messages.showing()) {
            shown << messages.text();
        }
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shown.clear();
        picker_.pick = writeFile(u"picked.json"_s, QByteArray(c.file));
        auto holder = std::make_unique<BackupStorageCubit>();
        QSignalSpy published(holder.get(), &PageCubit::published);
        // Runs up to the check: the picker answers at once.
        Task<> restoring = holder->restoreTask();
        EXPECT_TRUE(holder->restoring());
        if (c.destroyed) {
            holder.reset();
        } else {
            holder->close();
        }
        // The task is a local separate from the holder, so it can be run to its end even after the
        // holder was destroyed; the steps left must not touch it.
        test::run(std::move(restoring));
        test::drainEvents();
        EXPECT_EQ(published.size(), 0);
        // In the good cases a restore that went on would have written v1 and made this 1.
        EXPECT_EQ(box(u"FAVOURITES"_s).length(), 0);
        // The message may arrive after the task has ended, so the test waits for it instead of
        // reading shown at once.
        ASSERT_TRUE(test::runUntil([&] { return !shown.isEmpty(); }));
        EXPECT_EQ(shown, QStringList{c.message});
    }
    messages.setDuration(BottomMessage::kDuration);
    // The storage restores for the next page as before.
    picker_.pick = writeFile(u"picked.json"_s, QByteArray(good));
    BackupStorageCubit holder;
    test::run(holder.restoreTask());
    EXPECT_EQ(holder.result(), Result::RestoreSuccess);
    EXPECT_EQ(box(u"FAVOURITES"_s).get(u"v1"_s)[u"a"_s], Value(1));
}

// The program's file storage going while a page's restore checks its file:
// the restore fails and is reported, and nothing is written.
TEST_F(Backup, ARestoreWhoseStorageGoesWhileTheFileIsCheckedFails) {
    picker_.pick = writeFile(u"picked.json"_s, R"({"name": "Tunora", "data": {"favourites": {"v1": {}}}})");
    BackupStorageCubit holder;
    QSignalSpy published(&holder, &PageCubit::published);
    Task<> restoring = holder.restoreTask();
    // The locator and the fixture each hold the storage, so both must let go before the task runs
    // on; with one reference left the storage would still be alive.
    sl().clear();
    storage_.reset();
    test::run(std::move(restoring));
    test::drainEvents();
    ASSERT_EQ(published.size(), 1);
    EXPECT_EQ(holder.result(), Result::RestoreFailure);
    EXPECT_FALSE(holder.restoring());
    EXPECT_EQ(box(u"FAVOURITES"_s).length(), 0);
}

TEST_F(Backup, TheAppFolderIsFollowedUntilThePageGoes) {
    BackupStorageCubit holder;
    // With no APP_FOLDER set, the folder is the storage's own base path.
    EXPECT_EQ(holder.appFolder(), storage_->storagePaths().basePath);
    QSignalSpy published(&holder, &PageCubit::published);
    test::run(box(u"SETTINGS"_s).put(u"APP_FOLDER"_s, Value(u"/music/here"_s)));
    ASSERT_TRUE(test::runUntil([&] { return published.size() == 1; }));
    EXPECT_EQ(holder.appFolder(), u"/music/here"_s);
    // A new folder is published with the result still None, which tells it apart from the end of a
    // backup or restore.
    EXPECT_EQ(holder.result(), Result::None);
    test::run(box(u"SETTINGS"_s).put(u"LANGUAGE"_s, Value(u"en-IN"_s)));
    test::drainEvents();
    EXPECT_EQ(published.size(), 1) << "another key is not followed";
    holder.close();
    // The closed holder must neither publish this change nor take it over, so the folder checked
    // below is the earlier one.
    test::run(box(u"SETTINGS"_s).put(u"APP_FOLDER"_s, Value(u"/elsewhere"_s)));
    test::drainEvents();
    EXPECT_EQ(published.size(), 1);
    EXPECT_EQ(holder.appFolder(), u"/music/here"_s);
}

TEST_F(Backup, WithoutFileStorageThePageShowsAnError) {
    sl().clear();
    BackupStorageCubit holder;
    EXPECT_EQ(holder.state(), PageCubit::State::Error);
    // Neither call has a storage to work with. Nothing is asserted after them: the check is that
    // both return and the remaining events run without a crash.
    holder.restore();
    holder.backup(u"Save"_s, {u"settings"_s});
    test::drainEvents();
}

}  // namespace
}  // namespace tunora::app
