// The chip page's holder against a loopback fake of the music service's
// browse endpoint through a real client: the request body, paging and the
// title taken from the chip map.

#include "app/pages/chip/chip_cubit.h"
#include "app/views/value_variant.h"
#include "fake_browse_service.h"
#include "page_services.h"
#include "platform/json/json.h"
#include "support/event_loop.h"
#include "support/fixtures.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tunora::app {
namespace {

using test::run;

// Loads a chip's page through ChipCubit and checks both the sections shown and the requests sent.
// setExtra takes the chip's map, fetch loads the first page and follows one continuation, and
// fetchNext asks for the next one at the end of the scroll. The fake service looks its answers up
// by browse id or continuation token, so a test registers them before it fetches. The answers are
// members of one fixture file, which is parsed on first use and then shared.
QByteArray homeFixture(const char* member) {
    static const Value all = parseJson(QByteArrayView(test::readFixture(test::testData(u"home/home.json"_s))));
    return writeJson(all[QString::fromUtf8(member)]);
}

const Map kEndpoint{{u"browseId"_s, u"FEmusic_moods_and_genres_category"_s}, {u"params"_s, u"ggMPOg1uX1JPR3ZsR2pt"_s}};

class ChipCubitTest : public testing::Test {
  protected:
    // The body of the first request, as sent.
    Map firstBody() const {
        const auto& requests = service.server().requests();
        // Gives an empty map when nothing was sent, so a test fails on its comparison instead of
        // reading the front of an empty log.
        return requests.empty() ? Map() : parseJson(QByteArrayView(requests.front().body)).toMap();
    }

    test::FakeBrowseService service;
    // Must be declared after `service`, whose client it takes while being built.
    test::PageServices registered{service.client(), services::ServiceAddresses()};
    ChipCubit holder;
};

TEST_F(ChipCubitTest, TheFirstRequestSendsTheChipsEndpointAndTheContextAlone) {
    service.answer(u"FEmusic_moods_and_genres_category"_s, homeFixture("chipFirst"));
    // CHIP2 and CHIP3 are continuation tokens: the page before each one leads to it, and it is
    // sent as ctoken.
    service.answer(u"CHIP2"_s, homeFixture("chipSecond"));
    service.answer(u"CHIP3"_s, homeFixture("chipThird"));
    holder.setExtra(toVariant(Map{{u"title"_s, u"Relax"_s}, {u"selected"_s, false}, {u"endpoint"_s, kEndpoint}}));
    EXPECT_EQ(holder.title(), u"Relax"_s);
    run(holder.fetch());
    ASSERT_EQ(holder.state(), PageCubit::State::Success) << holder.errorText().toStdString();

    Map body = firstBody();
    EXPECT_TRUE(body.value(u"context"_s).isMap());
    // With the context taken out, the rest must equal the endpoint exactly, so one extra member
    // would fail the test.
    body.remove(u"context"_s);
    EXPECT_EQ(Value(body), Value(kEndpoint));
    // Two pages at first; the third waits for the end of the scroll, which
    // asks for it alone.
    EXPECT_EQ(holder.sections()->rowCount(), 2);
    EXPECT_EQ(service.asked(), (QStringList{u"FEmusic_moods_and_genres_category"_s, u"CHIP2"_s}));
    // The size of the log before the call is the index of the request that fetchNext sends.
    const std::size_t pages = service.server().requests().size();
    run(holder.fetchNext());
    EXPECT_EQ(holder.sections()->rowCount(), 3);
    EXPECT_FALSE(holder.hasContinuation());
    EXPECT_EQ(service.server().requests().at(pages).query.contains("ctoken=CHIP3"), true);
    // No continuation is left, so this call sends nothing and the list of requests stays at three.
    run(holder.fetchNext());
    EXPECT_EQ(service.asked(), (QStringList{u"FEmusic_moods_and_genres_category"_s, u"CHIP2"_s, u"CHIP3"_s}));
}

TEST_F(ChipCubitTest, AChipWithoutEndpointOrTitleSendsAnEmptyBody) {
    struct Case {
        const char* name;
        Value extra;
    };
    const Case cases[] = {
        {"no endpoint", Map{{u"title"_s, u"Mood"_s}}},
        {"an endpoint that is no map", Map{{u"title"_s, u"Mood"_s}, {u"endpoint"_s, u"FEmusic_home"_s}}},
        {"no chip at all", Value()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChipCubit chip;
        chip.setExtra(toVariant(c.extra));
        // The title is read from the map even when the endpoint is missing or unusable; without a
        // map it is empty.
        EXPECT_EQ(chip.title(), c.extra.isMap() ? u"Mood"_s : QString());
        const std::size_t before = service.server().requests().size();
        run(chip.fetch());
        // This test registers no answers, so only the request is checked and not the state that
        // follows it.
        ASSERT_EQ(service.server().requests().size(), before + 1);
        Map body = parseJson(QByteArrayView(service.server().requests().back().body)).toMap();
        body.remove(u"context"_s);
        // Never the home feed's browse id, which a null body would become.
        EXPECT_TRUE(body.isEmpty()) << writeJson(Value(body)).toStdString();
    }
}

TEST_F(ChipCubitTest, ARefusedChipPageIsTheErrorStateAndRetryLoadsIt) {
    service.fail(u"FEmusic_moods_and_genres_category"_s, 500);
    holder.setExtra(toVariant(Map{{u"title"_s, u"Relax"_s}, {u"endpoint"_s, kEndpoint}}));
    run(holder.fetch());
    EXPECT_EQ(holder.state(), PageCubit::State::Error);
    EXPECT_EQ(holder.errorText(), u"This page could not be loaded."_s);

    service.answer(u"FEmusic_moods_and_genres_category"_s, homeFixture("chipFirst"));
    service.answer(u"CHIP2"_s, homeFixture("chipSecond"));
    // After an error a plain fetch loads again, whereas after a success it is fetchNext that goes
    // on.
    run(holder.fetch());
    EXPECT_EQ(holder.state(), PageCubit::State::Success);
    EXPECT_EQ(holder.sections()->rowCount(), 2);
}

}  // namespace
}  // namespace tunora::app
