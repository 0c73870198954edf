// Marks what libkxsim.so exports; everything else stays inside it.
#pragma once

#define KXSIM_API __attribute__((visibility("default")))
