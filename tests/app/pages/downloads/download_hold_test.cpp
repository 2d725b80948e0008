// The download pages' holders in a window that runs without a download
// manager: each shows its error and asks nothing.
#include "app/pages/download_playlist/download_playlist_cubit.h"
#include "app/pages/downloading/downloading_cubit.h"
#include "app/pages/downloads/downloads_cubit.h"
#include "app/registry/service_locator.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace tunora::app {
namespace {

using namespace Qt::Literals::StringLiterals;

// The holder is made by a function, not stored ready-made: the cases are built when the tests are
// registered, while the holder must be constructed after SetUp has emptied sl().
struct HolderCase {
    const char* name;
    std::function<std::unique_ptr<PageCubit>()> make;
    QString error;
};

class WithoutAManager : public testing::TestWithParam<HolderCase> {
  protected:
    // Another test in the same program may have registered a manager, so the locator is emptied
    // before each case.
    void SetUp() override { sl().clear(); }
};

TEST_P(WithoutAManager, AHolderShowsItsErrorOnEveryPublish) {
    const std::unique_ptr<PageCubit> holder = GetParam().make();
    // The second round shows that publishing again keeps the same error rather than clearing or
    // changing it.
    for (int publish = 0; publish < 2; ++publish) {
        // The holder is known only as a PageCubit here, so emitState is called by name through the
        // meta-object and reaches the concrete class.
        QMetaObject::invokeMethod(holder.get(), "emitState");
        EXPECT_EQ(holder->state(), PageCubit::State::Error);
        EXPECT_EQ(holder->errorText(), GetParam().error);
    }
    holder->close();
}

// The case name becomes part of the test's name, so it must be unique and made of letters, digits
// or underscores. The two list pages share one text; the collection page has its own.
INSTANTIATE_TEST_SUITE_P(Table, WithoutAManager,
                         testing::Values(HolderCase{"Downloads", [] { return std::make_unique<DownloadsCubit>(); },
                                                    u"Downloads are not available"_s},
                                         HolderCase{"Downloading", [] { return std::make_unique<DownloadingCubit>(); },
                                                    u"Downloads are not available"_s},
                                         HolderCase{"DownloadedCollection",
                                                    [] { return std::make_unique<DownloadPlaylistCubit>(); },
                                                    u"Playlist not available"_s}),
                         [](const testing::TestParamInfo<HolderCase>& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace tunora::app
