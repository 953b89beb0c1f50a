/*
 * Replaces the global operator new and delete so tests can count heap allocations: an
 * AllocationCounter zeroes the shared atomic count and turns counting on, its destructor turns it
 * off, and count reads the total.
 */
#include "allocation_counter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<bool> counting { false };
std::atomic<uint64_t> allocations { 0 };

}

// The replacement forwards to malloc; it only counts.
void* operator new(std::size_t size)
{
    if (counting)
        ++allocations;
    if (void* block = std::malloc(size ? size : 1))
        return block;
    throw std::bad_alloc();
}

void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }

namespace vorla::test {

AllocationCounter::AllocationCounter()
{
    allocations = 0;
    counting = true;
}

AllocationCounter::~AllocationCounter() { counting = false; }

uint64_t AllocationCounter::count() const { return allocations; }

}
