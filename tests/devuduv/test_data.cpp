/*
 * Supplies the tests with JSON values: files parsed on first use, inline text parsed on each call,
 * and continuation entries and answers assembled in code. File values live in one cache and are
 * handed out by reference, so a change made through one would reach every later test. The PrintTo
 * overloads are found by GoogleTest through the namespace of the value types.
 */
#include "test_data.h"

#include "platform/json/json.h"
#include "support/fixtures.h"

#include <map>

namespace tunora::devuduv::test {

namespace {

const Value& parsedOnce(const QString& path) {
    // A node-based map: references handed out stay valid as entries are added.
    static std::map<QString, Value> cache;
    auto it = cache.find(path);
    if (it == cache.end()) {
        // The bytes are a temporary that lasts until this statement ends, long enough for the
        // view. If reading or parsing throws, nothing is cached.
        it = cache.emplace(path, parseJson(QByteArrayView(tunora::test::readFixture(path)))).first;
    }
    return it->second;
}

}  // namespace

const Value& handMade(const QString& file) {
    return parsedOnce(tunora::test::testData(QStringLiteral("devuduv/") + file));
}

const Value& recorded(const QString& file) {
    return parsedOnce(tunora::test::sharedFixture(QStringLiteral("music/") + file));
}

Value json(const char* text) { return parseJson(QByteArrayView(text)); }

Value continuationItem(const QString& token) {
    const Value item = json(R"({"continuationItemRenderer": {"trigger": "CONTINUATION_TRIGGER_ON_ITEM_SHOWN",
        "continuationEndpoint": {"clickTrackingParams": "CAAQ", "commandMetadata": {"webCommandMetadata":
        {"sendPost": true, "apiUrl": "/youtubei/v1/browse"}}, "continuationCommand":
        {"request": "CONTINUATION_REQUEST_TYPE_BROWSE"}}}})");
    // toMap() reaches the map inside item, not a copy, so the token lands in item although it is
    // const.
    item["continuationItemRenderer"]["continuationEndpoint"]["continuationCommand"].toMap().insert(
        QStringLiteral("token"), token);
    return item;
}

Value appendedContinuation(const List& entries, const QString& token) {
    // Copied in depth so that the answer shares no rows with the caller's list.
    List items = Value(entries).deepCopy().toList();
    if (!token.isEmpty()) {
        items.append(continuationItem(token));
    }
    return Map{{QStringLiteral("responseContext"), Map()},
               {QStringLiteral("onResponseReceivedActions"),
                List{Map{{QStringLiteral("clickTrackingParams"), QStringLiteral("CAAQ")},
                         {QStringLiteral("appendContinuationItemsAction"),
                          Map{{QStringLiteral("continuationItems"), items},
                              {QStringLiteral("targetId"), QStringLiteral("browse-feedVL")}}}}}}};
}

}  // namespace tunora::devuduv::test

namespace tunora {

void PrintTo(const Value& value, std::ostream* os) {
    // A value that cannot be written as JSON is shown by its type name, so the failure message
    // still appears.
    try {
        *os << writeJson(value).toStdString();
    } catch (const Error&) {
        *os << "<" << value.typeName().toStdString() << ">";
    }
}
void PrintTo(const Map& map, std::ostream* os) { PrintTo(Value(map), os); }
void PrintTo(const List& list, std::ostream* os) { PrintTo(Value(list), os); }

}  // namespace tunora
