/*
 * Checks the switches' rules on plain Faults objects, without a server: which names are accepted,
 * which switch wins for a service, and how clearing, setting and describing fit together. The last
 * test turns to offLoopbackEnd, which reads the address fields of the kernel's socket tables. Both
 * are driven by tables of cases where many inputs share one check.
 */
#include "demo_faults.h"
#include "socket_table.h"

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
        // A new object for each name, so that describe() can tell whether this name alone set
        // something: a refused name must leave it at "none".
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

    // Takes the place of music-slow=3, so that name can no longer be cleared. describe() lists by
    // service, which puts media before music although both orders of setting are possible.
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
    // Clearing by name removes just the entries that carry "all-stall". The hostile flag outlives
    // that and goes only with "all".
    EXPECT_TRUE(faults.clear(u"all-stall"_s));
    EXPECT_FALSE(faults.of(u"media"_s));
    EXPECT_TRUE(faults.hostile());
    EXPECT_TRUE(faults.clear(u"all"_s));
    EXPECT_FALSE(faults.hostile());
    EXPECT_EQ(faults.describe(), u"none"_s);
}

TEST(DemoFaults, AControlRequestClearsBeforeItSets) {
    Faults faults;
    ASSERT_TRUE(faults.set(u"media-403"_s));
    EXPECT_TRUE(faults.apply({u"all"_s}, {u"music-500"_s}).isEmpty());
    EXPECT_EQ(faults.describe(), u"music-500"_s);
    // A name that cannot be handled does not stop the rest: the last check finds hostile set
    // although two names before it were reported, and music-500 untouched.
    EXPECT_EQ(faults.apply({u"lyrics-empty"_s}, {u"bogus"_s, u"hostile"_s}),
              (QStringList{u"not set: lyrics-empty"_s, u"no such switch: bogus"_s}));
    EXPECT_EQ(faults.describe(), u"music-500 hostile"_s);
}

TEST(DemoFaults, TheSignalsCycleHoldsOnlySwitches) {
    for (const QString& name : Faults::cycle()) {
        Faults faults;
        EXPECT_TRUE(faults.set(name)) << name.toStdString();
    }
    EXPECT_TRUE(Faults::cycle().contains(u"media-403"_s));
}

TEST(DemoSocketTable, FarEndsOffTheLoopbackAreNamed) {
    struct Case {
        QByteArray field;
        QString end;  // empty: not reported
    };
    const Case cases[] = {
        {"0100007F:1F90", u""_s},                                        // 127.0.0.1:8080
        {"00000000:0000", u""_s},                                        // not connected
        {"0101A8C0:01BB", u"192.168.1.1:443"_s},                         // IPv4
        {"08080808:0035", u"8.8.8.8:53"_s},                              // a name server
        {"00000000000000000000000001000000:1F90", u""_s},                // ::1
        {"0000000000000000FFFF00000100007F:1F90", u""_s},                // ::ffff:127.0.0.1
        {"0000000000000000FFFF00000101A8C0:0050", u"192.168.1.1:80"_s},  // mapped IPv4
        {"B80D0120000000000000000001000000:01BB", u"2001:db8::1:443"_s},
        {"00000000000000000000000000000000:0000", u""_s},  // :: unconnected
        {"nonsense", u""_s},
        {"0100007G:1F90", u""_s},
        {"0100007F", u""_s},
    };
    // An empty answer covers loopback ends, unconnected sockets and fields that cannot be read,
    // such as one with a G among its digits or one without a port.
    for (const Case& c : cases) {
        EXPECT_EQ(offLoopbackEnd(c.field), c.end) << c.field.constData();
    }
}

}  // namespace
}  // namespace tunora::demo
