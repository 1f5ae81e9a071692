#pragma once
// curl copies what it is given (addresses, header lines, the request it writes out) and frees its copies itself.
// useWipingAllocator() has it allocate through functions that wipe every block it frees, so that no credential or
// key outlives a request or a parsed address in freed memory. Call it before any use of curl (any thread; the first
// call takes effect, the rest do nothing).

namespace drovane::CurlMemory {

void useWipingAllocator();

}  // namespace drovane::CurlMemory
