#pragma once

// SettingsSystemCubit: the holder of the Settings tab's root page. The page
// shows the same rows in every state; the holder holds no data and watches
// nothing. States (PageCubit's): Loading until load() has run (the initial
// state), Success once it has (loaded).

#include "app/holders/page_cubit.h"

namespace tunora::app {

class SettingsSystemCubit : public tunora::app::PageCubit {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool loaded READ loaded NOTIFY stateChanged)

  public:
    explicit SettingsSystemCubit(QObject* parent = nullptr);

    bool loaded() const { return state() == State::Success; }

    Q_INVOKABLE void load();

  protected:
    void begin() override { load(); }
};

}  // namespace tunora::app
