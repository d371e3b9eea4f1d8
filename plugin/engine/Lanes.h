#pragma once

// Left and right side by side in one vector register, for the recursions that run a sample at
// a time: the same operations, with the same roundings, on each channel, in half the
// instructions and registers. Unused lanes hold zeros.
using FloatLanes = float __attribute__ ((vector_size (16)));
using DoubleLanes = double __attribute__ ((vector_size (16)));

// The same value in both channels' lanes.
inline FloatLanes bothLanes (float v) noexcept  { return FloatLanes { v, v, 0.0f, 0.0f }; }
