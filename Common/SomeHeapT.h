#pragma once

#include <boost/shared_ptr.hpp>

#include <cstddef>
#include <map>

namespace Common {

// The ownership registry of an object that hands out plain pointers to parts it owns
// through shared pointers (styles their field definitions, databases their rows, forms
// their elements): a part can turn its own "this" back into the shared pointer that owns
// it. Copies share the registered objects. Single-threaded.
template <typename T> class SomeHeapT {
public:
    using Pointer = boost::shared_ptr<T>;

    // Inserts the entry of the object, or replaces it; an empty pointer is ignored.
    void Add(const Pointer& object) {
        if (object) m_heap[object.get()] = object;
    }
    // The owning pointer; empty for an object that is not registered.
    Pointer Find(const T* object) const {
        const auto found = m_heap.find(object);
        return found == m_heap.end() ? Pointer() : found->second;
    }
    void Remove(const T* object) { m_heap.erase(object); }
    void Remove(const Pointer& object) { Remove(object.get()); }
    void Clear() { m_heap.clear(); }
    std::size_t GetHeapSize() const { return m_heap.size(); }

private:
    std::map<const T*, Pointer> m_heap;
};

} // namespace Common
