// The holders' common start and extra: a holder begins once, when its
// component is complete and its extra is set; a holder may refuse a new
// extra once it has begun, and then keeps the one it began with.

#include "app/holders/page_cubit.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace tunora::app {
namespace {

// Checks that PageCubit starts once, through a subclass that counts its begin() calls and keeps
// the extra begin() found. The first two tests call setExtra() and componentComplete() by hand and
// so choose their order; the third leaves both to the QML engine. The counter and the kept extra
// are public members, read once the start is over.
class CountingHolder : public PageCubit {
    Q_OBJECT

  public:
    explicit CountingHolder(QObject* parent = nullptr) : PageCubit("PageCubitTest", parent) {}

    int begins = 0;
    // The extra as begin() found it.
    QVariant begunWith;
    bool refusesOnceBegun = true;

  protected:
    void begin() override {
        ++begins;
        begunWith = extra();
        publishSuccess();
    }
    // The first extra passes with either setting, since begun() is still false then; the flag
    // matters for an extra set after the start.
    bool readExtra(const QVariant&) override { return !(refusesOnceBegun && begun()); }
};

TEST(PageCubit, BeginsOnceWhenItsComponentIsComplete) {
    CountingHolder holder;
    holder.setExtra(u"first"_s);
    EXPECT_EQ(holder.begins, 0) << "nothing starts before the component is complete";
    EXPECT_EQ(holder.state(), PageCubit::State::Loading);
    holder.componentComplete();
    // The repeated completion must not reach begin() again, or the count below would be 2.
    holder.componentComplete();
    EXPECT_EQ(holder.begins, 1);
    EXPECT_EQ(holder.begunWith, QVariant(u"first"_s));
    EXPECT_EQ(holder.state(), PageCubit::State::Success);
}

TEST(PageCubit, AnExtraIsKeptOrRefusedAsTheHolderSays) {
    struct Case {
        const char* name;
        bool refuses;
        QVariant after;
        // Emissions of extraChanged: 1 if "second" is refused, 2 if it replaces "first".
        int changes;
    };
    const Case cases[] = {
        {"refused once begun", true, u"first"_s, 1},
        {"read again", false, u"second"_s, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CountingHolder holder;
        holder.refusesOnceBegun = c.refuses;
        QSignalSpy changed(&holder, &PageCubit::extraChanged);
        holder.setExtra(u"first"_s);
        holder.componentComplete();
        holder.setExtra(u"second"_s);
        EXPECT_EQ(holder.extra(), c.after);
        EXPECT_EQ(changed.count(), c.changes);
    }
}

TEST(PageCubit, AHolderInQmlBeginsWithTheExtraItsPageHandsIt) {
    qmlRegisterType<CountingHolder>("PageCubitTest", 1, 0, "CountingHolder");
    QQmlEngine engine;
    QQmlComponent component(&engine);
    // The extra comes through a binding, which has to be evaluated before begin() runs; otherwise
    // begunWith would hold no id 7.
    component.setData(
        "import QtQml\nimport PageCubitTest\nQtObject { id: page; property var extra: ({ id: 7 })\n"
        "property CountingHolder holder: CountingHolder { extra: page.extra } }",
        QUrl(u"qrc:/page.qml"_s));
    const std::unique_ptr<QObject> page(component.create());
    ASSERT_NE(page, nullptr) << component.errorString().toStdString();
    auto* holder = page->property("holder").value<CountingHolder*>();
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->begins, 1);
    EXPECT_EQ(holder->begunWith.toMap().value(u"id"_s).toInt(), 7);
}

}  // namespace
}  // namespace tunora::app

#include "page_cubit_test.moc"
