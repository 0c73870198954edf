// The process-lived copies of texts the catalogue lacks.
#include "intern_pool.h"

namespace kx::lang {

intern_pool& intern_pool::instance() {
    // Never destroyed: texts handed out must outlive static destructors of
    // the libraries that hold them.
    static intern_pool* pool = new intern_pool;
    return *pool;
}

const char* intern_pool::intern(std::string_view text) {
    std::lock_guard<std::mutex> hold(lock_);
    return texts_.emplace(text).first->c_str();
}

}  // namespace kx::lang
