// Damaged copies of the embedded assets, and an allocator that refuses large blocks once armed.
#include "failing_assets.h"

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

namespace {

// Set once by the memory fault; read by every allocation of the test program.
std::atomic<bool> largeAllocationsFail{false};
constexpr std::size_t kLarge = 64 * 1024;

void* Allocate(std::size_t size) {
  if (largeAllocationsFail.load(std::memory_order_relaxed) && size >= kLarge) throw std::bad_alloc();
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace vorlix::testing {

AssetSource FailingSource(const std::string& fault) {
  if (fault == "memory") largeAllocationsFail = true;
  return [fault](Asset asset) -> std::span<const uint8_t> {
    const auto real = AssetBytes(asset);
    if (fault == "glyphs" && asset == Asset::Glyphs) {
      static const uint8_t kStray[] = {0, 1, 0, 0, 0, 9, 'v', 'o', 'r'};
      return kStray;
    }
    if (fault != AssetName(asset)) return real;
    // A copy that claims 257 palette colours; it lives as long as the program.
    static std::vector<uint8_t> damaged;
    damaged.assign(real.begin(), real.end());
    damaged[46] = 1;
    damaged[47] = 1;
    damaged[48] = damaged[49] = 0;
    return damaged;
  };
}

}  // namespace vorlix::testing
