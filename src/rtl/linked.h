// rtl/linked.h: a doubly linked list threaded through the objects on it, for
// objects that list themselves for their lifetime (scopes on request
// threads, calls into the database engine) so another thread can walk them.
// The list is only its head pointer, owned with its mutex by the caller;
// every function here runs under that mutex.
//
//   class Call : public rtl::Linked<Call> { ... };
//   Call::Call()  { std::lock_guard l(mutex); LinkAtFront(head); }
//   Call::~Call() { std::lock_guard l(mutex); Unlink(head); }
//   for (Call* c = head; c; c = c->NextLinked()) ...
#pragma once

namespace rtl {

template <class T>
class Linked {
 public:
  T* NextLinked() const { return next_; }

 protected:
  Linked() = default;
  ~Linked() = default;

  void LinkAtFront(T*& head) {
    next_ = head;
    if (head) head->Linked<T>::prev_ = Self();
    head = Self();
  }

  void Unlink(T*& head) {
    if (prev_)
      prev_->Linked<T>::next_ = next_;
    else
      head = next_;
    if (next_) next_->Linked<T>::prev_ = prev_;
  }

 private:
  T* Self() { return static_cast<T*>(this); }
  T* prev_ = nullptr;  // guarded by the list owner's mutex
  T* next_ = nullptr;  // guarded by the list owner's mutex
};

}  // namespace rtl
