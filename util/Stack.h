// A stack over a List, bottom first.
#pragma once

#include "util/List.h"

/// A stack of plain values (or pointers it does not own).
template <typename T> class Stack {
public:
    virtual ~Stack() = default;

    void Push(T value) { list.Add(value); }

    T Pop() {
        if (list.GetCount() == 0)
            throw new EmptyStackException(wxString());
        return list.RemoveAt(list.GetCount() - 1);
    }

    T Peek() const {
        if (list.GetCount() == 0)
            throw new EmptyStackException(wxString());
        return list.Get(list.GetCount() - 1);
    }

    uint32_t GetCount() const { return list.GetCount(); }
    bool IsEmpty() const { return list.GetCount() == 0; }
    void Clear() { list.Clear(); }

    /// The element at depth from the top (0 is the top), for instructions that reach below it.
    T PeekAt(uint32_t depth) const {
        if (depth >= list.GetCount())
            throw new EmptyStackException(wxString());
        return list.Get(list.GetCount() - 1 - depth);
    }

    /// The elements, bottom first.
    const List<T>& GetList() const { return list; }

private:
    List<T> list; ///< The elements, bottom first
};
