// Model "cindra": the Cindra family (the Cindra and Dulvar product groups).
#include "cindra_model.h"
#include "model_registry.h"

namespace kxsim::cindra {

namespace {

std::unique_ptr<model> make_cindra(const nlohmann::json& entry, std::string* error) {
  settings s;
  if (!s.load(entry, error)) return nullptr;
  return std::make_unique<cindra_model>(std::move(s));
}

model_registration registration("cindra", &make_cindra);

}  // namespace

}  // namespace kxsim::cindra
