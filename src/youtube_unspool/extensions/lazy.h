#pragma once

#include <optional>
#include <utility>

namespace tunora::unspool {

// A value computed on first use and kept. A computation that throws keeps
// nothing, so the next use computes (and may throw) again.
template <typename T>
class Lazy {
  public:
    template <typename Compute>
    const T& get(Compute&& compute) const {
        if (!value_) {
            value_.emplace(std::forward<Compute>(compute)());
        }
        return *value_;
    }

  private:
    mutable std::optional<T> value_;
};

}  // namespace tunora::unspool
