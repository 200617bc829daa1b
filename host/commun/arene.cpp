/*
 * Hands out memory for JSON values from large blocks mapped from the system, bumping a pointer
 * forward and never freeing single allocations; the destructor releases all the blocks together.
 * Block sizes start at 2 MiB and double up to 64 MiB, and a larger request gets a block of its
 * own.
 */
#include "commun/arene.hpp"

#include <algorithm>
#include <cstdint>
#include <new>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mman.h>
#endif

namespace tavrin {

namespace {

constexpr std::size_t grandePage = std::size_t{2} << 20;
constexpr std::size_t premierBloc = grandePage;
constexpr std::size_t plusGrandBloc = std::size_t{64} << 20;

void* reserver(std::size_t taille) {
#ifdef _WIN32
  void* bloc = VirtualAlloc(nullptr, taille, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  if (bloc == nullptr) throw std::bad_alloc();
#else
  void* bloc = mmap(nullptr, taille, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (bloc == MAP_FAILED) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
  madvise(bloc, taille, MADV_HUGEPAGE);  // a hint: without large pages the block works all the same
#endif
#endif
  return bloc;
}

void liberer(void* bloc, [[maybe_unused]] std::size_t taille) {
#ifdef _WIN32
  VirtualFree(bloc, 0, MEM_RELEASE);
#else
  munmap(bloc, taille);
#endif
}

}  // namespace

AreneGrandesPages::~AreneGrandesPages() {
  for (const auto& [bloc, taille] : blocs_) liberer(bloc, taille);
}

void* AreneGrandesPages::do_allocate(std::size_t taille, std::size_t alignement) {
  // The padding that brings libre_ up to the alignment: at an address ending in 3 with alignment 8
  // it is 5, and 0 when the address is already aligned.
  std::size_t decalage = (alignement - reinterpret_cast<std::uintptr_t>(libre_) % alignement) % alignement;
  if (taille + decalage > reste_) {
    // Blocks double up to 64 MiB, and are always whole large pages.
    const std::size_t suivant = blocs_.empty() ? premierBloc : std::min(blocs_.back().second * 2, plusGrandBloc);
    // A request larger than the next block size gets enough whole 2 MiB pages for itself and its
    // alignment: a first request of 3 MiB with alignment 8 gives a block of 4 MiB instead of 2
    // MiB.
    const std::size_t voulu = std::max(suivant, (taille + alignement + grandePage - 1) / grandePage * grandePage);
    void* bloc = reserver(voulu);
    blocs_.emplace_back(bloc, voulu);
    libre_ = static_cast<char*>(bloc);
    reste_ = voulu;
    // A fresh block from the system starts on a page boundary, so it needs no padding for any
    // alignment up to the page size.
    decalage = 0;
  }
  libre_ += decalage;
  void* resultat = libre_;
  libre_ += taille;
  reste_ -= taille + decalage;
  return resultat;
}

}  // namespace tavrin
