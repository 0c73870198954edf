// Fails a test when a slot named like a by-name connection (on_<object>_<signal>) finds no signal.
#pragma once

namespace apptest {

// Installs a Qt message handler: Qt's "connectSlotsByName: No matching signal
// for on_…" warning fails the running test, except for the slots the program
// connects by hand (the allow-list in the source). A misspelt by-name slot
// would otherwise never run, silently. Every message still reaches Qt's
// default handler.
void installSlotNameWatch();

}  // namespace apptest
