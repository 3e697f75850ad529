#pragma once
// A fixed-capacity ring for one producer thread and one consumer thread. Neither side
// ever blocks, locks or allocates, so the consumer may be an audio callback.

#include <array>
#include <atomic>
#include <cstddef>
#include <type_traits>

namespace pc {

template <typename T, std::size_t Capacity>
class SpscQueue {
  static_assert(Capacity >= 2 && (Capacity & (Capacity - 1)) == 0, "capacity: a power of two");
  static_assert(std::is_trivially_copyable_v<T>);
  static_assert(std::atomic<std::size_t>::is_always_lock_free);

 public:
  // Producer side. False when the ring is full; the item is then not stored.
  bool push(const T& item) noexcept {
    std::size_t tail = tail_.load(std::memory_order_relaxed);
    if (tail - head_.load(std::memory_order_acquire) == Capacity) return false;
    slots_[tail & (Capacity - 1)] = item;
    tail_.store(tail + 1, std::memory_order_release);
    return true;
  }

  // Consumer side. The oldest item, left in the ring; nullptr when empty.
  const T* front() noexcept {
    std::size_t head = head_.load(std::memory_order_relaxed);
    if (head == tail_.load(std::memory_order_acquire)) return nullptr;
    return &slots_[head & (Capacity - 1)];
  }
  // Consumer side, after front() gave an item: drops it.
  void pop() noexcept {
    head_.store(head_.load(std::memory_order_relaxed) + 1, std::memory_order_release);
  }

  bool tryPop(T& item) noexcept {
    const T* oldest = front();
    if (oldest == nullptr) return false;
    item = *oldest;
    pop();
    return true;
  }

 private:
  std::array<T, Capacity> slots_{};
  // Counters run freely and wrap; their difference is the fill level.
  alignas(64) std::atomic<std::size_t> head_{0};  // written by the consumer only
  alignas(64) std::atomic<std::size_t> tail_{0};  // written by the producer only
};

}  // namespace pc
