// Loopback model: what the host writes on bulk OUT comes back on bulk IN.
// The interrupt IN endpoint carries packets that a test queues with
// kxsim::send(). Entry fields: "interrupt_packet" (packet size, 64),
// "endpoints" (false: a device without endpoints).
#include "model_registry.h"

namespace kxsim {

namespace {

class loopback final : public model {
 public:
  loopback(uint16_t interrupt_packet, bool endpoints)
      : interrupt_packet_(interrupt_packet), endpoints_(endpoints) {}

  std::vector<interface_spec> interfaces() const override {
    interface_spec itf;
    if (endpoints_) {
      itf.endpoints = {{0x05, 2, 512, 0}, {0x86, 2, 512, 0}, {0x83, 3, interrupt_packet_, 1}};
    }
    return {itf};
  }

  answer on_control(const setup_packet& setup, std::vector<uint8_t>& data) override {
    (void)setup;
    (void)data;
    return answer::stall;
  }

  answer on_bulk_out(uint8_t endpoint, const std::vector<uint8_t>& data) override {
    (void)endpoint;
    if (port_) port_->send(0x86, data);
    return answer::ok;
  }

  void on_attach(device_port& port) override { port_ = &port; }
  void on_detach() override { port_ = nullptr; }

 private:
  uint16_t interrupt_packet_;
  bool endpoints_;
  device_port* port_ = nullptr;
};

std::unique_ptr<model> make_loopback(const nlohmann::json& entry, std::string* error) {
  try {
    return std::make_unique<loopback>(entry.value("interrupt_packet", uint16_t(64)),
                                      entry.value("endpoints", true));
  } catch (const std::exception& e) {
    if (error) *error = std::string("loopback: ") + e.what();
    return nullptr;
  }
}

model_registration registration("loopback", &make_loopback);

}  // namespace

}  // namespace kxsim
