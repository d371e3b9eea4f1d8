#pragma once

// The engine runs a block in chunks of at most this many samples, each stage over the whole
// chunk before the next, so that its scratch arrays stay small and in the cache.
constexpr int engineChunk = 256;
