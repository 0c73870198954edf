// Register-file model: vendor control requests read and write 32-bit
// little-endian registers. Write: bmRequestType 0x40, bRequest 0x01;
// read: 0xC0, bRequest 0x02; wValue is the register, wIndex 0, wLength 4.
// Anything else stalls and counts as a violation. Entry field "registers":
// {"<number>": value} sets values at attach.
#include "model_registry.h"

#include <map>

namespace kxsim {

namespace {

class register_file final : public model {
 public:
  explicit register_file(std::map<uint16_t, uint32_t> initial) : initial_(std::move(initial)) {}

  std::vector<interface_spec> interfaces() const override {
    interface_spec itf;
    itf.endpoints = {{0x05, 2, 512, 0}, {0x86, 2, 512, 0}, {0x83, 3, 64, 1}};
    return {itf};
  }

  answer on_control(const setup_packet& s, std::vector<uint8_t>& data) override {
    const bool write = s.bmRequestType == 0x40 && s.bRequest == 0x01;
    const bool read = s.bmRequestType == 0xC0 && s.bRequest == 0x02;
    if ((!write && !read) || s.wIndex != 0 || s.wLength != 4 || (write && data.size() != 4)) {
      if (port_) port_->violation("register request not understood");
      return answer::stall;
    }
    if (write) {
      registers_[s.wValue] =
          uint32_t(data[0]) | uint32_t(data[1]) << 8 | uint32_t(data[2]) << 16 | uint32_t(data[3]) << 24;
      return answer::ok;
    }
    uint32_t v = registers_[s.wValue];
    data = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    return answer::ok;
  }

  void on_attach(device_port& port) override {
    port_ = &port;
    registers_ = initial_;
  }
  void on_detach() override { port_ = nullptr; }

  uint32_t value(uint16_t reg) const {
    auto it = registers_.find(reg);
    return it == registers_.end() ? 0 : it->second;
  }

 private:
  std::map<uint16_t, uint32_t> initial_;
  std::map<uint16_t, uint32_t> registers_;
  device_port* port_ = nullptr;
};

std::unique_ptr<model> make_register_file(const nlohmann::json& entry, std::string* error) {
  std::map<uint16_t, uint32_t> initial;
  try {
    if (entry.contains("registers")) {
      for (const auto& item : entry.at("registers").items())
        initial[uint16_t(std::stoul(item.key(), nullptr, 0))] = item.value().get<uint32_t>();
    }
  } catch (const std::exception& e) {
    if (error) *error = std::string("registers: ") + e.what();
    return nullptr;
  }
  return std::make_unique<register_file>(std::move(initial));
}

model_registration registration("registers", &make_register_file);

}  // namespace

}  // namespace kxsim
