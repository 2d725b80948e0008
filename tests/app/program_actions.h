#pragma once

// ProgramActions: the program's own item actions (AppItemActions) given for
// as long as the object lives, as start-up gives them, without window
// openers unless given.

#include "app/startup/app_item_actions.h"
#include "app/views/item_actions.h"

#include <utility>

namespace tunora::app {

class ProgramActions {
  public:
    explicit ProgramActions(WindowOpeners openers = {}) : actions_(std::move(openers)) {
        setProgramItemActions(&actions_);
    }
    ~ProgramActions() { setProgramItemActions(nullptr); }
    ProgramActions(const ProgramActions&) = delete;
    ProgramActions& operator=(const ProgramActions&) = delete;

  private:
    AppItemActions actions_;
};

}  // namespace tunora::app
