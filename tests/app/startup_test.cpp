// The visitor-id callback: a write that fails is logged, never thrown into
// the client that called it. Which devices count as a GPU for the choice of
// the scene graph.
#include "app/startup/scene_graph.h"
#include "app/startup/startup.h"
#include "support/event_loop.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tunora::app {
namespace {

TEST(Startup, AVisitorIdThatCannotBeStoredIsLogged) {
    // No store is open in this process: the write fails.
    test::LogCapture log("Startup");
    EXPECT_NO_THROW(test::run(storeVisitorId(u"CgtWaXNpdG9y"_s)));
    ASSERT_EQ(log.messages().size(), 1);
    EXPECT_TRUE(log.messages()[0].startsWith(u"Could not store the visitor id: "_s)) << log.messages()[0].toStdString();
}

TEST(Startup, AGraphicsDeviceIsADriNodeOrNvidiasControlDevice) {
    const struct {
        QStringList files;
        bool device;
    } cases[] = {
        {{}, false},
        {{u"dri/by-path/pci-0000:00:02.0-card"_s}, false},
        {{u"null"_s, u"nvidia-modeset"_s}, false},
        {{u"dri/card0"_s}, true},
        {{u"dri/renderD128"_s}, true},
        {{u"nvidiactl"_s}, true},
    };
    for (const auto& c : cases) {
        test::TempDir devices;
        for (const QString& file : c.files) {
            QDir().mkpath(QFileInfo(devices.file(file)).path());
            test::writeFile(devices.file(file), "");
        }
        EXPECT_EQ(hasGraphicsDevice(devices.path()), c.device) << c.files.join(u", "_s).toStdString();
    }
}

}  // namespace
}  // namespace tunora::app
