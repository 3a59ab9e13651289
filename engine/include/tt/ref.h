// Intrusive reference counting and its RAII handle.
//
// Every node, action and boxed value derives from Ref. Ownership is expressed
// only through Ptr<T>: the scene tree holds its children, a node holds its
// actions, a retaining list holds its entries. Game code never calls delete.
#pragma once

#include <cassert>
#include <cstddef>
#include <utility>

namespace tt {

class Ref {
public:
    Ref() = default;
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    virtual ~Ref() = default;

    void retain() const { ++refCount_; }
    void release() const {
        assert(refCount_ > 0);
        if (--refCount_ == 0) delete this;
    }
    int referenceCount() const { return refCount_; }

private:
    mutable int refCount_ = 0;
};

template <typename T>
class Ptr {
public:
    Ptr() = default;
    Ptr(std::nullptr_t) {}
    Ptr(T* raw) : p_(raw) {
        if (p_) p_->retain();
    }
    Ptr(const Ptr& other) : Ptr(other.p_) {}
    Ptr(Ptr&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
    template <typename U>
    Ptr(const Ptr<U>& other) : Ptr(other.get()) {}
    ~Ptr() {
        if (p_) p_->release();
    }
    Ptr& operator=(Ptr other) noexcept {
        std::swap(p_, other.p_);
        return *this;
    }

    T* get() const { return p_; }
    T* operator->() const { return p_; }
    T& operator*() const { return *p_; }
    explicit operator bool() const { return p_ != nullptr; }
    void reset() { Ptr().swap(*this); }
    void swap(Ptr& other) noexcept { std::swap(p_, other.p_); }

    friend bool operator==(const Ptr& a, const Ptr& b) { return a.p_ == b.p_; }
    friend bool operator!=(const Ptr& a, const Ptr& b) { return a.p_ != b.p_; }
    friend bool operator==(const Ptr& a, std::nullptr_t) { return a.p_ == nullptr; }
    friend bool operator!=(const Ptr& a, std::nullptr_t) { return a.p_ != nullptr; }

private:
    T* p_ = nullptr;
};

template <typename T, typename... Args>
Ptr<T> make(Args&&... args) {
    return Ptr<T>(new T(std::forward<Args>(args)...));
}

template <typename T, typename U>
Ptr<T> dynamicPtrCast(const Ptr<U>& p) {
    return Ptr<T>(dynamic_cast<T*>(p.get()));
}

// A boxed integer, for the lists of reference-counted objects some scenes keep.
class Integer : public Ref {
public:
    explicit Integer(int v) : value_(v) {}
    static Ptr<Integer> create(int v) { return make<Integer>(v); }
    int getValue() const { return value_; }

private:
    int value_;
};

}  // namespace tt
