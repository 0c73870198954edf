// The state tables of the Brelo and Cindra status answers, row for row in
// the same order, so that where the two families differ shows at a glance.
#include "models/device_states.h"

#include "driver_statuses.h"
#include "kx_scanner.h"
#include "models/brelo_wire.h"
#include "models/cindra_wire.h"

namespace {

struct state_status {
  int32_t state;
  int status;
};

template <size_t N>
int find_status(const state_status (&rows)[N], int32_t state, int other) {
  for (const state_status& row : rows)
    if (row.state == state) return row.status;
  return other;
}

namespace bs = brelo::state;
namespace cs = cindra::state;
constexpr int32_t cindra_row(uint32_t state) { return static_cast<int32_t>(state); }

// Brelo: any other state (0 among them) is nothing to report.
constexpr int brelo_other = SCANNER_ERR_OK;
const state_status brelo_states[] = {
    {bs::cover_open, SCANNER_ERR_DEVICE_COVER_OPENNED},
    {bs::no_paper, SCANNER_ERR_DEVICE_NO_PAPER},
    {bs::feeding, SCANNER_ERR_DEVICE_FEEDING_PAPER},
    {bs::jammed, SCANNER_ERR_DEVICE_PAPER_JAMMED},
    {bs::double_feed, SCANNER_ERR_DEVICE_DOUBLE_FEEDING},
    {bs::staple, SCANNER_ERR_DEVICE_STAPLE_ON},
    {bs::skew, SCANNER_ERR_DEVICE_PAPER_SKEW},
    {bs::count_mode, SCANNER_ERR_DEVICE_COUNT_MODE},
    {bs::not_support, SCANNER_ERR_DEVICE_NOT_SUPPORT},
    {bs::stopped, SCANNER_ERR_DEVICE_STOPPED},
    {bs::image_ready, SCANNER_ERR_OK},
    {bs::pc_busy, SCANNER_ERR_DEVICE_PC_BUSY},
    {bs::size_check, SCANNER_ERR_DEVICE_SIZE_CHECK},
    // no hole state
    {bs::calibration_message, status_calibration_message},
    {bs::calibration_done, status_calibration_done},
    {bs::stopped_too, SCANNER_ERR_DEVICE_STOPPED},
    {bs::stopped_broken, SCANNER_ERR_DEVICE_STOPPED},
};

// Cindra: any other state (0 and 99 among them) is nothing to report.
constexpr int cindra_other = SCANNER_ERR_NO_DATA;
const state_status cindra_states[] = {
    {cindra_row(cs::cover_open), SCANNER_ERR_DEVICE_COVER_OPENNED},
    {cindra_row(cs::no_paper), SCANNER_ERR_DEVICE_NO_PAPER},
    {cindra_row(cs::feeding), SCANNER_ERR_DEVICE_FEEDING_PAPER},
    {cindra_row(cs::jammed), SCANNER_ERR_DEVICE_PAPER_JAMMED},
    {cindra_row(cs::double_feed), SCANNER_ERR_DEVICE_DOUBLE_FEEDING},
    {cindra_row(cs::staple), SCANNER_ERR_DEVICE_STAPLE_ON},
    {cindra_row(cs::skew), SCANNER_ERR_DEVICE_PAPER_SKEW},
    {cindra_row(cs::count_mode), SCANNER_ERR_DEVICE_COUNT_MODE},
    {cindra_row(cs::not_support), SCANNER_ERR_DEVICE_NOT_SUPPORT},
    {cindra_row(cs::stopped), SCANNER_ERR_DEVICE_STOPPED},
    {cindra_row(cs::image_ready), SCANNER_ERR_OK},
    {cindra_row(cs::pc_busy), SCANNER_ERR_DEVICE_PC_BUSY},
    {cindra_row(cs::size_check), SCANNER_ERR_DEVICE_SIZE_CHECK},
    {cindra_row(cs::maybe_hole), SCANNER_ERR_DEVICE_MAYBE_IS_HOLE},
    {cindra_row(cs::calibration_message), status_calibration_message},
    {cindra_row(cs::calibration_done), status_calibration_done},
    // no second and third stopped state
};

}  // namespace

int brelo::status_of_state(int32_t state) { return find_status(brelo_states, state, brelo_other); }

int cindra::status_of_state(uint32_t state) {
  return find_status(cindra_states, static_cast<int32_t>(state), cindra_other);
}
