#pragma once

// sl: the process-wide registry of the long-lived services, looked up by
// type; one text entry is also looked up by name ("audioStreamUrl").
// Start-up registers each service once, in a fixed order that later
// constructors rely on (a service may look up one registered before it).
// Looking up a type that was never registered (a service the program or
// the test did not set up), or registering one twice, is a ProgramError
// naming the type.

#include "platform/core/error.h"

#include <QString>
#include <QStringList>

#include <any>
#include <map>
#include <memory>
#include <typeindex>
#include <typeinfo>

namespace tunora::app {

class ServiceLocator {
  public:
    template <typename T>
    void registerSingleton(std::shared_ptr<T> service, const QString& label) {
        const std::type_index type(typeid(T));
        if (services_.count(type) != 0) {
            throw ProgramError(QStringLiteral("Registered twice: ") + label);
        }
        services_.emplace(type, std::move(service));
        order_.append(label);
    }

    void registerNamed(const QString& name, QString value) {
        if (named_.count(name) != 0) {
            throw ProgramError(QStringLiteral("Registered twice: ") + name);
        }
        named_.emplace(name, std::move(value));
        order_.append(name);
    }

    template <typename T>
    T& get() const {
        const auto it = services_.find(std::type_index(typeid(T)));
        if (it == services_.end()) {
            throw ProgramError(QStringLiteral("No service is registered as ") + typeName(typeid(T)));
        }
        return *std::any_cast<const std::shared_ptr<T>&>(it->second);
    }

    template <typename T>
    bool has() const {
        return services_.count(std::type_index(typeid(T))) != 0;
    }

    const QString& named(const QString& name) const {
        const auto it = named_.find(name);
        if (it == named_.end()) {
            throw ProgramError(QStringLiteral("No entry named ") + name);
        }
        return it->second;
    }

    // The labels of the entries in the order they were registered.
    const QStringList& order() const { return order_; }

    // Drops every entry: the program that registered them is going, and its
    // services must go with it, in its own order, while the event loop is
    // still there (not with the registry at the process's exit).
    void clear() {
        services_.clear();
        named_.clear();
        order_.clear();
    }

  private:
    // The readable name of a type, for the error that it is missing.
    static QString typeName(const std::type_info& type);

    std::map<std::type_index, std::any> services_;
    std::map<QString, QString> named_;
    QStringList order_;
};

// The one registry of the process. Start-up fills it and empties it when the
// program goes; the pages' holders and the views look their services up in it,
// and a test registers its fakes in it (and clears it afterwards).
ServiceLocator& sl();

}  // namespace tunora::app
