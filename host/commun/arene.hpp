#pragma once
//! A bump allocator for JSON values read together and dropped together (a whole register). Its
//! blocks come straight from the system in large pages where the system offers them: reading
//! 100 000 records otherwise spends most of its time faulting in 4 KiB pages one by one.

#include "commun/json.hpp"

#include <cstddef>
#include <utility>
#include <vector>

namespace tavrin {

class AreneGrandesPages final : public json::memory_resource {
 public:
  AreneGrandesPages() = default;
  ~AreneGrandesPages() override;
  AreneGrandesPages(const AreneGrandesPages&) = delete;
  AreneGrandesPages& operator=(const AreneGrandesPages&) = delete;

 private:
  void* do_allocate(std::size_t taille, std::size_t alignement) override;
  void do_deallocate(void*, std::size_t, std::size_t) override {}
  bool do_is_equal(const json::memory_resource& autre) const noexcept override { return this == &autre; }

  std::vector<std::pair<void*, std::size_t>> blocs_;
  char* libre_ = nullptr;
  std::size_t reste_ = 0;
};

}  // namespace tavrin

// Nothing is ever freed one by one in the arena: values stored in it skip their destructors' walk.
template <>
struct boost::json::is_deallocate_trivial<tavrin::AreneGrandesPages> : std::true_type {};

namespace tavrin {

//! A storage for one read of a register.
inline json::storage_ptr nouvelleArene() { return json::make_shared_resource<AreneGrandesPages>(); }

}  // namespace tavrin
