#pragma once
//! Memory the program no longer uses, given back to the system.

namespace tavrin {

//! After a large piece of work (a package of hundreds of Mio read and applied), the allocator keeps
//! the freed memory for later; this hands it back, so that the PC's other programs have it again.
void rendreMemoireLibre();

}  // namespace tavrin
