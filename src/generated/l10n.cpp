// Placeholder translation unit: this subsystem's code has not been written yet.
namespace tunora::l10n {
[[maybe_unused]] static constexpr int kReserved = 0;
}  // namespace tunora::l10n
