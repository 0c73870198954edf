// The command language of the control socket and of scenario steps.
#include <sstream>

#include "sim.h"
#include "usb_codes.h"

namespace kxsim {

namespace {

// Base 0 takes the base from the prefix: "0x81" is 129, "12" is 12 and "010" is 8. The whole text
// must be used up, so "12x" fails, and a value too large for long fails through the exception.
// `out` counts only when the result is true.
bool parse_number(const std::string& text, long& out) {
  if (text.empty()) return false;
  try {
    size_t used = 0;
    out = std::stol(text, &used, 0);
    return used == text.size();
  } catch (const std::exception&) {
    return false;
  }
}

// An empty text means that the word was left out and selects nodev.
bool parse_how(const std::string& text, disconnect& how) {
  if (text.empty() || text == "nodev") how = disconnect::nodev;
  else if (text == "io") how = disconnect::io;
  else if (text == "pipe") how = disconnect::pipe;
  else return false;
  return true;
}

// "0x81", "2", "ctl" or "ctl:0x63" (a control request).
bool parse_endpoint(const std::string& text, fault& f) {
  // Leaves the endpoint of the fault at its default.
  if (text == "any") return true;
  if (text.rfind("ctl", 0) == 0) {
    f.endpoint = 0;
    if (text.size() == 3) return true;
    long req;
    // The colon is checked before the rest is cut out, and an empty rest, as in "ctl:", is refused
    // by parse_number. "ctl:0x63" gives endpoint 0 and request 99.
    if (text[3] != ':' || !parse_number(text.substr(4), req) || req < 0 || req > 255) return false;
    f.request = int(req);
    return true;
  }
  long ep;
  // Endpoint 0 cannot be given as a number; it is reached through "ctl".
  if (!parse_number(text, ep) || ep <= 0 || ep > 255) return false;
  f.endpoint = int(ep);
  return true;
}

// A missing word means once. -1 stands for no limit and comes only from "always", since numbers
// below 1 are refused.
bool parse_count(const std::string& text, int& count) {
  if (text.empty() || text == "once") count = 1;
  else if (text == "always") count = -1;
  else {
    long n;
    if (!parse_number(text, n) || n < 1) return false;
    count = int(n);
  }
  return true;
}

// "<bus>-<port>.<port>..." as the device path writes it.
bool parse_port(const std::string& text, uint8_t& bus, std::vector<uint8_t>& ports) {
  // "4-1.2" gives bus 4 and ports {1, 2}. On failure `bus` and `ports` may already be changed, so
  // callers must drop them.
  size_t dash = text.find('-');
  long b;
  if (dash == std::string::npos || !parse_number(text.substr(0, dash), b) || b < 1 || b > 255)
    return false;
  bus = uint8_t(b);
  ports.clear();
  std::stringstream chain(text.substr(dash + 1));
  std::string part;
  while (std::getline(chain, part, '.')) {
    long p;
    if (!parse_number(part, p) || p < 1 || p > 255) return false;
    ports.push_back(uint8_t(p));
  }
  // USB allows at most seven ports in a chain below the root.
  return !ports.empty() && ports.size() <= 7;
}

// Handles the verbs that inject a transfer fault: verb, id, endpoint, then an amount for the kinds
// that take one, then an optional count. An empty string means that the verb is not in the table,
// so that execute can report it as unknown.
std::string fault_command(const std::string& verb, const std::vector<std::string>& w) {
  static const struct {
    const char* verb;
    fault_kind kind;
    bool takes_bytes;
    bool takes_ms;
  } kinds[] = {{"stall", fault_kind::stall, false, false},
               {"timeout", fault_kind::timeout, false, false},
               {"timeout_real", fault_kind::timeout_real, false, false},
               {"short", fault_kind::short_read, true, false},
               {"partial", fault_kind::partial_timeout, true, false},
               {"busy", fault_kind::busy, true, false},
               {"delay", fault_kind::delay, false, true},
               {"disconnect", fault_kind::disconnect, false, true}};
  for (const auto& k : kinds) {
    if (verb != k.verb) continue;
    fault f;
    f.kind = k.kind;
    if (w.size() < 3 || !parse_endpoint(w[2], f)) return "error usage: " + verb + " <id> <endpoint>";
    // Index of the next unread word; it moves on only when the kind takes an amount, so the last
    // word is found at the right place either way.
    size_t next = 3;
    if (k.takes_bytes || k.takes_ms) {
      long v;
      if (w.size() <= next || !parse_number(w[next], v) || v < 0) return "error missing amount";
      if (k.takes_bytes) f.bytes = size_t(v);
      else f.delay = std::chrono::milliseconds(v);
      ++next;
    }
    // A disconnect happens once, so its last word is the error code and not a count: "disconnect
    // cam 0x81 50 io" waits 50 ms and then leaves with io.
    if (f.kind == fault_kind::disconnect) {
      if (!parse_how(w.size() > next ? w[next] : "", f.how)) return "error bad code";
      f.count = 1;
    } else if (!parse_count(w.size() > next ? w[next] : "", f.count)) {
      return "error bad count";
    }
    return inject(w[1], f) ? "ok" : "error unknown device " + w[1];
  }
  return "";
}

}  // namespace

// Splits the line at white space and answers with text that starts with "ok" or "error". A verb
// with too few words does not match its branch and falls through to the end, so "plug" alone is
// answered as an unknown command.
std::string execute(const std::string& line) {
  std::vector<std::string> w;
  std::stringstream in(line);
  for (std::string word; in >> word;) w.push_back(word);
  if (w.empty()) return "error empty command";
  const std::string& verb = w[0];
  auto need = [&](size_t n) { return w.size() >= n; };

  if (verb == "reset") {
    reset();
    return "ok";
  }
  if (verb == "hotplug" && need(2)) {
    if (w[1] != "on" && w[1] != "off") return "error hotplug on|off";
    set_hotplug(w[1] == "on");
    return "ok";
  }
  if (verb == "plug" && need(2)) {
    // Without a port the device comes back through plug_again; with one it is moved by the steps
    // below.
    if (w.size() == 2) return plug_again(w[1]) ? "ok" : "error cannot plug " + w[1];
    uint8_t bus;
    std::vector<uint8_t> ports;
    if (!parse_port(w[2], bus, ports)) return "error bad port " + w[2];
    // A known device at another port: take it off the old one first.
    unplug(w[1], disconnect::nodev);
    // The result of the unplug is ignored on purpose, so a device that is already off can be
    // plugged at the new port as well.
    return replug(w[1], ports, bus) ? "ok" : "error cannot plug " + w[1];
  }
  if (verb == "unplug" && need(2)) {
    disconnect how;
    // w[2] exists when this error is built, because a missing word is parsed as nodev and cannot
    // fail.
    if (!parse_how(w.size() > 2 ? w[2] : "", how)) return "error bad code " + w[2];
    return unplug(w[1], how) ? "ok" : "error not plugged " + w[1];
  }
  if (verb == "replug" && need(2)) {
    // Bus 0 and an empty list reach replug only when no port was named; parse_port yields neither
    // when it succeeds.
    uint8_t bus = 0;
    std::vector<uint8_t> ports;
    if (w.size() > 2 && !parse_port(w[2], bus, ports)) return "error bad port " + w[2];
    return replug(w[1], ports, bus) ? "ok" : "error cannot replug " + w[1];
  }
  if (verb == "remove" && need(2)) {
    remove(w[1]);
    return "ok";
  }
  if (verb == "arrive" && need(2)) {
    return notify_arrival(w[1]) ? "ok" : "error not plugged " + w[1];
  }
  if (verb == "leave_unknown" && need(2)) {
    // Answers ok whatever the call returns.
    return notify_departure(w[1], 0, 0), "ok";
  }
  if (verb == "open_error" && need(3)) {
    fault f;
    f.kind = fault_kind::open_error;
    if (w[2] == "access") f.code = usbscan::LIBUSB_ERROR_ACCESS;
    else if (w[2] == "busy") f.code = usbscan::LIBUSB_ERROR_BUSY;
    else if (w[2] == "io") f.code = usbscan::LIBUSB_ERROR_IO;
    else return "error open_error access|busy|io";
    if (!parse_count(w.size() > 3 ? w[3] : "", f.count)) return "error bad count";
    return inject(w[1], f) ? "ok" : "error unknown device " + w[1];
  }
  if (verb == "clear" && need(2)) {
    clear_faults(w[1]);
    return "ok";
  }
  if (verb == "strict" && need(3)) {
    set_strict(w[1], w[2] == "on");
    return "ok";
  }
  if (verb == "violations" && need(2)) {
    return "ok " + std::to_string(violations(w[1]).size());
  }
  if (verb == "send" && need(4)) {
    // The fault serves only as a place for parse_endpoint to write to. "ctl" parses but gives
    // endpoint 0, which is refused here because data can be sent only on a numbered endpoint.
    fault ep;
    if (!parse_endpoint(w[2], ep) || ep.endpoint <= 0) return "error bad endpoint";
    std::vector<uint8_t> bytes;
    const std::string& hex = w[3];
    // Each byte takes exactly two digits and the word has no spaces: "d304" becomes d3 and 04.
    if (hex.size() % 2) return "error odd hex";
    for (size_t i = 0; i < hex.size(); i += 2) {
      long b;
      if (!parse_number("0x" + hex.substr(i, 2), b)) return "error bad hex";
      bytes.push_back(uint8_t(b));
    }
    return send(w[1], uint8_t(ep.endpoint), bytes) ? "ok" : "error not plugged " + w[1];
  }
  // Tried after all the other verbs, so an empty answer here means that no branch knows the word.
  if (need(2)) {
    std::string answer = fault_command(verb, w);
    if (!answer.empty()) return answer;
  }
  return "error unknown command: " + line;
}

}  // namespace kxsim
