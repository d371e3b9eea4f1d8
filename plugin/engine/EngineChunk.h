#pragma once

// The engine runs a block in chunks of at most this many samples, each stage over the whole
// chunk before the next, so that its scratch arrays stay small and in the cache. Only a block's
// first chunk has its detection run alone (each later one runs inside the chunk before it), so
// shorter chunks hide more of it, until the stages' fixed cost per chunk takes over.
constexpr int engineChunk = 128;

// Scratch arrays are declared a little longer than a chunk, so that arrays declared side by
// side never start exactly 4 KiB apart. A load from one of them would otherwise look, to the
// processor, like a load from a pending store to the other at the same index, and wait for it
// (4K aliasing).
constexpr int chunkStride = engineChunk + 16;
