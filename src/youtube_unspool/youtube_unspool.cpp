// Placeholder translation unit: this subsystem's code has not been written yet.
namespace tunora::youtube_unspool {
[[maybe_unused]] static constexpr int kReserved = 0;
}  // namespace tunora::youtube_unspool
