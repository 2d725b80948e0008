/*
 * Ties a callback to the change listener of an open box: the constructor registers it, and stop(),
 * which the destructor calls too, removes it and drops the listenable.
 */
#include "services/core/box_follower.h"

#include "larder/larder.h"

namespace tunora::services {

BoxFollower::BoxFollower(const QString& boxName, std::function<void()> changed,
                         std::optional<std::vector<QString>> keys) {
    const std::shared_ptr<larder::Box> box = larder::Larder().box(boxName);
    std::optional<std::vector<larder::Key>> followed;
    // Stays empty when no keys are given, which is not the same as an empty list of keys.
    if (keys) {
        followed.emplace();
        for (const QString& key : *keys) {
            followed->emplace_back(key);
        }
    }
    listenable_ = box->listenable(std::move(followed));
    token_ = listenable_->addListener(std::move(changed));
}

BoxFollower::~BoxFollower() { stop(); }

void BoxFollower::stop() {
    if (listenable_) {
        listenable_->removeListener(token_);
        listenable_.reset();
    }
}

}  // namespace tunora::services
