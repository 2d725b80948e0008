/*
 * Supplies the shelves' base class with the first and next pages of one chip. readChip() takes the
 * title and the request's body from the chip map, and has to run before the first load, which
 * sends endpoint_.
 */
#include "app/pages/chip/chip_cubit.h"

#include "app/registry/service_locator.h"
#include "app/views/value_variant.h"
#include "devuduv/devuduv.h"

using namespace Qt::Literals::StringLiterals;

namespace tunora::app {

namespace {

// The endpoint is taken by value, so the waiting request does not depend on the holder's member.
Task<Map> chipPage(devuduv::DEVuduv* client, Map endpoint) { co_return co_await client->browse(std::move(endpoint)); }

Task<Map> nextChipPage(devuduv::DEVuduv* client, QString continuation) {
    co_return co_await client->browseContinuation(std::move(continuation));
}

}  // namespace

ChipCubit::ChipCubit(QObject* parent) : SectionsCubit("ChipCubit", parent) {}

ChipCubit::~ChipCubit() = default;

bool ChipCubit::readExtra(const QVariant& extra) {
    readChip(fromVariant(extra));
    return true;
}

void ChipCubit::setChip(const Value& chip) {
    // Both fields are replaced before the signal, so a binding that reads the title again gets the
    // new one.
    readChip(chip);
    Q_EMIT extraChanged();
}

void ChipCubit::readChip(const Value& chip) {
    title_ = chip.isMap() ? chip[u"title"_s].textOr() : QString();
    // A copy: the request must not share the home feed's chip.
    endpoint_ = chip.isMap() && chip[u"endpoint"_s].isMap() ? chip[u"endpoint"_s].toMap().deepCopy() : Map();
}

Task<Map> ChipCubit::firstPage() { return chipPage(&sl().get<devuduv::DEVuduv>(), endpoint_); }

Task<Map> ChipCubit::nextPage(QString continuation) {
    return nextChipPage(&sl().get<devuduv::DEVuduv>(), std::move(continuation));
}

}  // namespace tunora::app
