#pragma once

// RegisteredServices: services a test owns, registered in the process's
// registry (sl()) for as long as the object lives. The registry is emptied
// when it goes, so no case leaves a service behind for the next one.

#include "app/registry/service_locator.h"

#include <QString>

#include <memory>

namespace tunora::app {

class RegisteredServices {
  public:
    RegisteredServices() = default;
    RegisteredServices(const RegisteredServices&) = delete;
    RegisteredServices& operator=(const RegisteredServices&) = delete;
    ~RegisteredServices() { sl().clear(); }

    // Registers `service` as a T; the caller keeps it alive meanwhile.
    template <typename T>
    RegisteredServices& add(T& service, const QString& label) {
        sl().registerSingleton(std::shared_ptr<T>(&service, [](T*) {}), label);
        return *this;
    }
};

}  // namespace tunora::app
