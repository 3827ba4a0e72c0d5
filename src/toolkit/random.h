#pragma once

#include <random>

// The run-time's pseudo-random generator. It is never seeded, so every run
// draws the same sequence; a standard engine and an exact mapping make that
// sequence the same on every compiler and system.
extern std::mt19937 RandomState;

// A whole number from 0 to range - 1, each equally likely; 0 when range < 1.
int Random(int range);
