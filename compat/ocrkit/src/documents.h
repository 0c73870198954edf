// Recognising a list of image files into one output document of a kit kind.
#ifndef QUORBIT_DOCUMENTS_H
#define QUORBIT_DOCUMENTS_H

#include <string>
#include <vector>

#include "kit_session.h"

namespace quorbit {

// 0 or a QUORBIT_ERR_* code; the output is replaced only on success.
int recognise_into_document(kit_session& session, const std::vector<std::string>& inputs,
                            const std::string& output, int kind);

}  // namespace quorbit

#endif
