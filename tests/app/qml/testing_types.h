#pragma once

// The QML module "Tunora.Testing": fakes and probes the Qt Quick Test cases
// use. Each fake is registered in testing_types.cpp.

namespace tunora::app::test {

void registerTestingTypes();

}  // namespace tunora::app::test
