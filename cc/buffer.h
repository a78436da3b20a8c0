// Zero-filled buffers owned by the engine context. Allocation failure is a
// result, never an exception, so that MCC4Init can return null.
#pragma once

#include <cstddef>
#include <memory>
#include <new>

namespace ktr::cc {

template <class T>
class Buffer {
public:
    bool Allocate(std::size_t count) {
        data_.reset(new (std::nothrow) T[count == 0 ? 1 : count]());
        size_ = data_ ? count : 0;
        return data_ != nullptr;
    }
    void Release() {
        data_.reset();
        size_ = 0;
    }
    T* data() { return data_.get(); }
    const T* data() const { return data_.get(); }
    std::size_t size() const { return size_; }
    explicit operator bool() const { return data_ != nullptr; }

private:
    std::unique_ptr<T[]> data_;
    std::size_t size_ = 0;
};

} // namespace ktr::cc
