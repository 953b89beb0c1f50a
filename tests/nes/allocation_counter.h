#pragma once

// Counts the heap allocations made through operator new while an AllocationCounter lives.

#include <cstdint>

namespace vorla::test {

class AllocationCounter {
public:
    AllocationCounter();
    ~AllocationCounter();
    uint64_t count() const;
};

}
