// Registers the program's embedded resources (pictures, catalogues), which live in a static library.
#pragma once

// Called once by the entry point and by every test program's main, before
// anything reads ":/…".
void initAppResources();
