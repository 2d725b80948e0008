#include "demo_faults.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tunora::demo {
namespace {

TEST(DemoFaults, NamesThatAreSwitchesAndNamesThatAreNot) {
    struct Case {
        QString name;
        bool valid;
    };
    const Case cases[] = {
        {u"media-403"_s, true},
        {u"music-500"_s, true},
        {u"lyrics-stall"_s, true},
        {u"charts-slow=3"_s, true},
        {u"images-empty"_s, true},
        {u"catalogue-garbled"_s, true},
        {u"all-500"_s, true},
        {u"hostile"_s, true},
        {u"media-404"_s, false},
        {u"radio-500"_s, false},
        {u"music-slow=0"_s, false},
        {u"music-slow=601"_s, false},
        {u"music-slow=x"_s, false},
        {u"music-slow"_s, false},
        {u"-500"_s, false},
        {u"media"_s, false},
        {u""_s, false},
    };
    for (const Case& c : cases) {
        Faults faults;
        EXPECT_EQ(faults.set(c.name), c.valid) << c.name.toStdString();
        EXPECT_EQ(faults.describe() != u"none"_s, c.valid) << c.name.toStdString();
    }
}

TEST(DemoFaults, EachServiceServesItsLatestSwitch) {
    Faults faults;
    ASSERT_TRUE(faults.set(u"music-slow=3"_s));
    ASSERT_TRUE(faults.set(u"media-403"_s));
    ASSERT_TRUE(faults.of(u"music"_s));
    EXPECT_EQ(faults.of(u"music"_s)->kind, FaultKind::Slow);
    EXPECT_EQ(faults.of(u"music"_s)->slowBy, std::chrono::seconds(3));
    EXPECT_EQ(faults.of(u"media"_s)->kind, FaultKind::Refused);
    EXPECT_FALSE(faults.of(u"lyrics"_s));

    ASSERT_TRUE(faults.set(u"music-500"_s));
    EXPECT_EQ(faults.of(u"music"_s)->kind, FaultKind::ServerError);
    EXPECT_EQ(faults.describe(), u"media-403 music-500"_s);
    EXPECT_FALSE(faults.clear(u"music-slow=3"_s)) << "a switch taken over is no longer set";
}

TEST(DemoFaults, AllReachesEveryServiceAndClearsAsOne) {
    Faults faults;
    ASSERT_TRUE(faults.set(u"all-stall"_s));
    for (const QString& service : kServices) {
        ASSERT_TRUE(faults.of(service)) << service.toStdString();
        EXPECT_EQ(faults.of(service)->kind, FaultKind::Stall);
    }
    EXPECT_EQ(faults.describe(), u"all-stall"_s);
    ASSERT_TRUE(faults.set(u"hostile"_s));
    EXPECT_TRUE(faults.clear(u"all-stall"_s));
    EXPECT_FALSE(faults.of(u"media"_s));
    EXPECT_TRUE(faults.hostile());
    EXPECT_TRUE(faults.clear(u"all"_s));
    EXPECT_FALSE(faults.hostile());
    EXPECT_EQ(faults.describe(), u"none"_s);
}

TEST(DemoFaults, TheSignalsCycleHoldsOnlySwitches) {
    for (const QString& name : Faults::cycle()) {
        Faults faults;
        EXPECT_TRUE(faults.set(name)) << name.toStdString();
    }
    EXPECT_TRUE(Faults::cycle().contains(u"media-403"_s));
}

}  // namespace
}  // namespace tunora::demo
