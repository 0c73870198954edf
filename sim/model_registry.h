// Device models by name, so that a scenario file or a control command can
// plug a device of any family: {"model": "loopback", ...}.
#pragma once

#include "kxsim_api.h"

#include <functional>
#include <memory>
#include <string>

#include "model.h"

namespace kxsim {

// Makes a model from its scenario entry; null (with *error set) when the
// entry does not suit it.
using model_factory =
    std::function<std::unique_ptr<model>(const nlohmann::json& entry, std::string* error)>;

KXSIM_API void register_model(const std::string& name, model_factory factory);
// Null with *error set when the name is unknown or the factory refuses.
KXSIM_API std::unique_ptr<model> make_model(const std::string& name, const nlohmann::json& entry,
                                  std::string* error);

// Registers a factory while the library loads:
//   static kxsim::model_registration reg("loopback", &make_loopback);
struct model_registration {
  model_registration(const std::string& name, model_factory factory) {
    register_model(name, std::move(factory));
  }
};

}  // namespace kxsim
