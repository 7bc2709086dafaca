#pragma once
// TDestroyObjectsList: a list that owns its objects. Clearing frees them from
// the last to the first when the reverse flag is set (so a later object never
// outlives an earlier one it may point to), else from the first to the last.
#include <memory>
#include <utility>
#include <vector>

template <class T> class TDestroyObjectsList {
public:
    explicit TDestroyObjectsList(bool reverse = true) : reverse_(reverse) {}
    ~TDestroyObjectsList() { Clear(); }
    TDestroyObjectsList(const TDestroyObjectsList&) = delete;
    TDestroyObjectsList& operator=(const TDestroyObjectsList&) = delete;

    T* Add(std::unique_ptr<T> item) {
        items_.push_back(std::move(item));
        return items_.back().get();
    }
    // Frees one object now.
    void Remove(const T* item) {
        for (auto it = items_.begin(); it != items_.end(); ++it)
            if (it->get() == item) {
                std::unique_ptr<T> doomed = std::move(*it);
                items_.erase(it);
                return;
            }
    }
    void Clear() {
        // Taken out first, so an object whose destructor looks at the list finds it empty.
        std::vector<std::unique_ptr<T>> doomed = std::move(items_);
        items_.clear();
        if (reverse_)
            while (!doomed.empty()) doomed.pop_back();
        else
            for (auto& item : doomed) item.reset();
    }
    int Count() const { return static_cast<int>(items_.size()); }
    bool Empty() const { return items_.empty(); }
    T* operator[](int index) const { return items_[std::size_t(index)].get(); }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

private:
    std::vector<std::unique_ptr<T>> items_;
    bool reverse_;
};
