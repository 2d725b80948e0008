/*
 * Turns JSON text from a test case into the values, models and fake answers that views need, and
 * turns recorded actions back into plain string lists. JSON input passes through value(), so
 * "{base}" works in each helper that takes JSON. Models and progress objects are made with the kit
 * as parent and go with it. ask() returns at once; its result arrives later through setAnswer().
 */
#include "qml/test_kit.h"

#include "app/views/section_list_model.h"
#include "app/views/stored_song_list_model.h"
#include "app/views/value_variant.h"
#include "app/windows/import_progress.h"
#include "app/windows/modals.h"
#include "generated/l10n/accessor_base.h"
#include "platform/json/json.h"
#include "tunora/build_config.h"

#include <QBuffer>
#include <QImage>
#include <QPointer>

using namespace Qt::Literals::StringLiterals;

namespace tunora::app::test {

namespace {

// A plain 64 by 64 image encoded in memory, so artwork needs no file on disk.
QByteArray png() {
    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(QColor(0x15, 0x65, 0xc0));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A free coroutine with its own copy of the message and a guarded pointer, because the kit may be
// deleted while the sheet is still open; the answer is then dropped.
Task<> askAndKeep(QString message, QPointer<TestKit> kit) {
    const bool done = co_await Modals::instance().showConfirmBottomModal(std::move(message));
    if (!kit.isNull()) {
        kit->setAnswer(done);
    }
}

}  // namespace

TestKit::TestKit(QObject* parent) : QObject(parent) {}

QString TestKit::base() const {
    QString base = server_.baseUrl().toString();
    // Lets a case write "{base}/a.png" without getting a double slash.
    if (base.endsWith(u'/')) {
        base.chop(1);
    }
    return base;
}

void TestKit::setLanguage(const QString& code) { l10n::applyInterfaceLanguage(code); }

QString TestKit::musicOrigin() const { return QString::fromUtf8(build::kMusicOrigin); }

QVariant TestKit::value(const QString& json) const {
    // The replacement is made in the text before parsing, so it also works inside a longer string.
    // It runs on a copy because replace() changes the string it is called on.
    return toVariant(parseJson(QString(json).replace(u"{base}"_s, base())));
}

QObject* TestKit::sections(const QString& json) {
    auto* model = new SectionListModel(this);
    model->setSections(fromVariant(value(json)).toList());
    return model;
}

QObject* TestKit::storedSongs(const QString& json, bool playsList) {
    auto* model = new StoredSongListModel(this);
    model->setPlaysList(playsList);
    model->setSongs(fromVariant(value(json)).toList());
    return model;
}

void TestKit::addMoreAnswer(const QString& json) { actions_.moreAnswers.push_back(fromVariant(value(json)).toMap()); }
void TestKit::setOwnPlaylists(const QString& json) { actions_.ownPlaylists = fromVariant(value(json)).toMap(); }
void TestKit::setLibrary(const QString& json) { actions_.library = fromVariant(value(json)).toMap(); }

void TestKit::serveImage(const QString& path, int status) {
    if (status == 200) {
        server_.on("GET", path, {.body = png()});
    } else {
        server_.on("GET", path, {.status = status});
    }
}

// Far longer than a case should run, so the image stays in its loading state.
void TestKit::holdImage(const QString& path) { server_.on("GET", path, {.delay = std::chrono::minutes(5)}); }

QStringList TestKit::requestedPaths() const {
    QStringList paths;
    for (const auto& request : server_.requests()) {
        paths.append(request.path);
    }
    return paths;
}

QStringList TestKit::played() const {
    QStringList titles;
    for (const Map& song : actions_.played) {
        titles.append(song.value(u"title"_s).textOr());
    }
    return titles;
}

QStringList TestKit::playedAll() const {
    QStringList calls;
    // playedAll and playedFrom run in parallel, one entry per call in both. Songs "A" and "B"
    // started from index 1 read "A,B@1".
    for (std::size_t i = 0; i < actions_.playedAll.size(); ++i) {
        QStringList titles;
        for (const Value& song : actions_.playedAll[i]) {
            titles.append(song[u"title"_s].textOr());
        }
        calls.append(titles.join(u',') + u'@' + QString::number(actions_.playedFrom[i]));
    }
    return calls;
}

QStringList TestKit::pushed() const {
    QStringList locations;
    for (const auto& [location, extra] : actions_.pushed) {
        locations.append(location);
    }
    return locations;
}

QStringList TestKit::additions() const {
    QStringList keys;
    for (const auto& [song, key] : actions_.additions) {
        keys.append(key);
    }
    return keys;
}

void TestKit::ask(const QString& message) {
    // Clears the previous result without a signal, so answered() tells of real answers only; a
    // binding on `answer` is not refreshed by this reset.
    answer_ = -1;
    detach(askAndKeep(message, QPointer<TestKit>(this)), "asking in a test");
}

QObject* TestKit::importProgress() { return new ImportProgress(this); }

void TestKit::sendImportState(QObject* progress, int total, int current, const QString& message, bool complete,
                              bool error) {
    // An object of another type, or null, makes the cast give null and the call does nothing.
    if (auto* sink = qobject_cast<ImportProgress*>(progress)) {
        sink->show({total, current, message, complete, error});
    }
}

}  // namespace tunora::app::test
