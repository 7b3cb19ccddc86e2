// STUB: placeholder until the Linux devices are built.
namespace vela::platform::linux_dev {
void placeholder() {}
}  // namespace vela::platform::linux_dev
